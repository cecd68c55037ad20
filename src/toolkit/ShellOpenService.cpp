#include "toolkit/ShellOpenService.h"

#include "toolkit/DesktopShellOpenService.h"
#include "toolkit/ServiceSlot.h"

namespace vistrel::ui {

namespace {
ServiceSlot<ShellOpenService, DesktopShellOpenService> slot;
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
    return slot.get();
}

void setShellOpenService(ShellOpenService* service)
{
    slot.set(service);
}

} // namespace vistrel::ui
