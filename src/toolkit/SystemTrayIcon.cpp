#include "toolkit/SystemTrayIcon.h"

#include <QSystemTrayIcon>

namespace vistrel::ui {

SystemTrayIcon::SystemTrayIcon(QObject* owner)
    : TrayIcon(owner)
    , icon_(new QSystemTrayIcon(this))
{
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            emit doubleClicked();
    });
}

bool SystemTrayIcon::isAvailable() const
{
    // A panel can go away while the program runs.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QString SystemTrayIcon::hint() const
{
    return icon_->toolTip();
}

void SystemTrayIcon::setHint(const QString& hint)
{
    icon_->setToolTip(hint);
}

void SystemTrayIcon::setIcon(const QIcon& icon)
{
    icon_->setIcon(icon);
}

void SystemTrayIcon::show()
{
    icon_->show();
}

void SystemTrayIcon::hide()
{
    icon_->hide();
}

bool SystemTrayIcon::isVisible() const
{
    return icon_->isVisible();
}

} // namespace vistrel::ui
