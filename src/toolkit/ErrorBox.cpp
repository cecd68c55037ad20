/*
 * Builds the error box's text, shows it through the message service under the application title,
 * and turns a caught failure into text.
 */
#include "toolkit/ErrorBox.h"

#include "toolkit/Application.h"
#include "toolkit/MessageService.h"

#include <new>

namespace vistrel::ui {

QString errorBoxText(const QString& errorText)
{
    // QChar compares by UTF-16 code: "!" and ")" sort before "." and get nothing added, while a
    // letter, a digit or "?" sorts after it and gets a full stop.
    if (!errorText.isEmpty() && errorText.back() > QLatin1Char('.'))
        return errorText + QLatin1Char('.');
    return errorText;
}

void showErrorBox(const QString& errorText)
{
    messageService().show(Application::title(), errorBoxText(errorText), MessageIcon::Error,
                          MessageButtons::Ok);
}

void showErrorBox(const std::exception& error)
{
    // Core texts are bytes as the file system and the C library give them.
    showErrorBox(QString::fromLocal8Bit(error.what()));
}

QString failureText(const std::exception_ptr& failure)
{
    try {
        // bad_alloc is caught before std::exception, from which it derives, so it gets the fixed
        // memory text instead of the library's what().
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("There is not enough memory left");
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

} // namespace vistrel::ui
