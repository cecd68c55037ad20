// Waiting, from inside a test, for the modal window that the test is about
// to open: the wait runs in the window's own modal loop.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace vistrel::test {

// Looks every 10 ms; a busy machine may take its time to open a window,
// but not this long.
inline constexpr int kModalTries = 3000;

// A window that never opened would leave the test waiting for nothing, or
// acting later on another test's window: the run ends here, saying so.
[[noreturn]] inline void modalNeverOpened(const char* what)
{
    qFatal("The modal window the test waited for (%s) did not open within %d s", what, kModalTries / 100);
}

// Calls `act` on the modal widget once one is open.
inline void whenModalOpens(std::function<void(QWidget*)> act, int triesLeft = kModalTries)
{
    QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget())
            act(modal);
        else if (triesLeft > 0)
            whenModalOpens(std::move(act), triesLeft - 1);
        else
            modalNeverOpened("any");
    });
}

// Runs `act` once `form` is the modal window on top.
inline void whenModal(QWidget* form, std::function<void()> act, int triesLeft = kModalTries)
{
    QTimer::singleShot(10, [form, act = std::move(act), triesLeft]() mutable {
        if (QApplication::activeModalWidget() == form)
            act();
        else if (triesLeft > 0)
            whenModal(form, std::move(act), triesLeft - 1);
        else
            modalNeverOpened(form != nullptr ? qPrintable(form->objectName()) : "none");
    });
}

} // namespace vistrel::test
