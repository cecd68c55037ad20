#include "toolkit/ErrorBox.h"

#include "toolkit/Application.h"
#include "toolkit/MessageService.h"

namespace vistrel::ui {

QString errorBoxText(const QString& errorText)
{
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

} // namespace vistrel::ui
