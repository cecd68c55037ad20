// The application's error box, and the guard that every event handler, timer
// handler and window creation runs under: a failure that nobody caught is
// shown in the box, the rest of its handler is skipped, and the program goes
// on with the next event. No failure ends the program.
#pragma once

#include "toolkit/BusyScope.h"

#include <QString>

#include <exception>
#include <utility>

namespace vistrel::ui {

// The box's text: the error's text, followed by a full stop when its last
// character sorts after "." ("Stream-Write-Fehler" gets one, "x!" does not).
QString errorBoxText(const QString& errorText);

// What a caught failure says, for a message that goes on after it: the
// error's own text, "Unknown error" for a thrown non-error.
QString failureText(const std::exception_ptr& failure);

// Caption the application title, error icon, OK.
void showErrorBox(const QString& errorText);
void showErrorBox(const std::exception& error);

// Runs f; a failure escaping from it is shown in the error box. Returns
// whether f ran to its end. Exceptions must not unwind through Qt's event
// dispatch, so this is the outermost frame of every handler.
//
// While a long command keeps the windows alive (BusyScope), no handler runs
// from inside it: f is not run and this returns false.
template <class F>
bool guarded(F&& f) noexcept
{
    if (BusyScope::pumping())
        return false;
    try {
        std::forward<F>(f)();
        return true;
    } catch (const std::exception& error) {
        showErrorBox(error);
    } catch (...) {
        showErrorBox(QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace vistrel::ui
