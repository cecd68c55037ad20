/*
 * Keeps the tray availability the test chooses and passes the owner on to TrayIcon.
 */
#include "toolkit/FakeTrayIcon.h"

namespace vistrel::ui {

FakeTrayIcon::FakeTrayIcon(bool available, QObject* owner)
    : TrayIcon(owner)
    , available_(available)
{
}

} // namespace vistrel::ui
