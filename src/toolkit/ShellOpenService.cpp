#include "toolkit/ShellOpenService.h"

#include "toolkit/DesktopShellOpenService.h"

namespace vistrel::ui {

namespace {
ShellOpenService* current = nullptr;
}

QUrl shellOpenUrl(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        return url;
    return QUrl(QStringLiteral("http://") + address, QUrl::StrictMode);
}

ShellOpenService& shellOpenService()
{
    if (current != nullptr)
        return *current;
    static DesktopShellOpenService desktop;
    return desktop;
}

void setShellOpenService(ShellOpenService* service)
{
    current = service;
}

} // namespace vistrel::ui
