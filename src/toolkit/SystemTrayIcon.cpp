#include "toolkit/SystemTrayIcon.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace vistrel::ui {

namespace {

// Whether a tray host (a panel) has registered with the session's
// StatusNotifierWatcher: the test Qt makes before it shows an icon over D-Bus.
// A watcher that hangs must not freeze the windows for long.
bool statusNotifierHostRegistered()
{
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusMessage get = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    constexpr int timeoutMs = 1000;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

} // namespace

SystemTrayIcon::SystemTrayIcon(QObject* owner)
    : TrayIcon(owner)
    , overDBus_(QGuiApplication::platformName() != QLatin1String("xcb") || statusNotifierHostRegistered())
    , icon_(new QSystemTrayIcon(this))
{
    // Queued: on the X11 tray the click arrives inside an event of the icon's
    // own window, which removing the icon destroys.
    connect(
        icon_, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                emit activated();
        },
        Qt::QueuedConnection);
}

bool SystemTrayIcon::isAvailable() const
{
    // A panel can go away while the program runs.
    if (overDBus_)
        return statusNotifierHostRegistered();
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

void SystemTrayIcon::setMenu(QMenu* menu)
{
    icon_->setContextMenu(menu);
}

} // namespace vistrel::ui
