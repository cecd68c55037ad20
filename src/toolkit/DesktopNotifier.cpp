#include "toolkit/DesktopNotifier.h"

#include "toolkit/ServiceSlot.h"

#include <QGuiApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace vistrel::ui {

namespace {

class SessionBusNotifier : public DesktopNotifier {
public:
    void notify(const QString& text) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                           QStringLiteral("/org/freedesktop/Notifications"),
                                           QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        // The desktop entry's name is also the installed icon's: the desktop
        // shows our icon and files the notification under the program.
        const QString id = QGuiApplication::desktopFileName();
        QVariantMap hints;
        if (!id.isEmpty())
            hints.insert(QStringLiteral("desktop-entry"), id);
        call << QCoreApplication::applicationName() << replaces_ << id
             << QStringLiteral("Vistrel") << text << QStringList() << hints << qint32(-1);
        // Never waited for: a busy or missing service must not hold a tick.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [this](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<quint32> reply = *w;
            if (reply.isValid())
                replaces_ = reply.value();
            w->deleteLater();
        });
    }

private:
    quint32 replaces_ = 0;
};

ServiceSlot<DesktopNotifier, SessionBusNotifier> slot;

} // namespace

DesktopNotifier& desktopNotifier()
{
    return slot.get();
}

void setDesktopNotifier(DesktopNotifier* notifier)
{
    slot.set(notifier);
}

} // namespace vistrel::ui
