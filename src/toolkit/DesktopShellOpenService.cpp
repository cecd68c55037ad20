/*
 * Hands the address to shellOpenUrl and returns whether QDesktopServices accepted the resulting
 * URL.
 */
#include "toolkit/DesktopShellOpenService.h"

#include <QDesktopServices>

namespace vistrel::ui {

bool DesktopShellOpenService::open(const QString& address)
{
    return QDesktopServices::openUrl(shellOpenUrl(address));
}

} // namespace vistrel::ui
