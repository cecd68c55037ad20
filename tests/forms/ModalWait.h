// Waiting, from inside a test, for the modal window that the test is about
// to open: the wait runs in the window's own modal loop.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace vistrel::test {

// Calls `act` on the modal widget once one is open, looking for two seconds
// at most so that no timer outlives a test whose window never opened.
inline void whenModalOpens(std::function<void(QWidget*)> act, int triesLeft = 200)
{
    QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget())
            act(modal);
        else if (triesLeft > 0)
            whenModalOpens(std::move(act), triesLeft - 1);
    });
}

// Runs `act` once `form` is the modal window on top, with the same limit.
inline void whenModal(QWidget* form, std::function<void()> act, int triesLeft = 200)
{
    QTimer::singleShot(10, [form, act = std::move(act), triesLeft]() mutable {
        if (QApplication::activeModalWidget() == form)
            act();
        else if (triesLeft > 0)
            whenModal(form, std::move(act), triesLeft - 1);
    });
}

} // namespace vistrel::test
