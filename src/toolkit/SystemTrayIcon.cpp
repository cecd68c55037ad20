/*
 * Decides whether a tray icon can be shown and follows this as trays come and go, while a
 * QSystemTrayIcon does the showing. The D-Bus path is used when the window system has no X11 tray
 * or a StatusNotifier host is registered; there, availability follows the watcher's owner changes
 * and host signals through asynchronous property reads. Otherwise an X11Tray on its own xcb
 * connection follows the owner of the tray selection. Both paths end in setAvailable.
 */
#include "toolkit/SystemTrayIcon.h"

#include "toolkit/platform/WindowSystem.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QSocketNotifier>

#include <functional>

#ifdef VISTREL_HAS_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#endif

namespace vistrel::ui {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

QDBusMessage askHostRegistered()
{
    // A standard Properties.Get call: first the interface that owns the property, then the
    // property's name.
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    return get;
}

bool hostRegisteredIn(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // The Get reply wraps the value in one variant; an error reply, or one without arguments,
    // counts as no host.
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

// Whether a tray host (a panel) has registered with the session's
// StatusNotifierWatcher: the test Qt makes before it shows an icon over D-Bus.
// Asked once, when the icon is made; a watcher that hangs must not freeze
// the windows for long.
bool statusNotifierHostRegistered()
{
    constexpr int timeoutMs = 1000;
    // Block waits on this thread for at most a second; a call that times out returns an error
    // reply, which hostRegisteredIn reads as false.
    return hostRegisteredIn(QDBusConnection::sessionBus().call(askHostRegistered(), QDBus::Block, timeoutMs));
}

} // namespace

#ifdef VISTREL_HAS_XCB
// The owner of the X11 tray selection (_NET_SYSTEM_TRAY_S<screen>), followed
// on a connection of our own, whose event masks leave Qt's alone. A tray that
// starts announces itself with a MANAGER message to the root window; one
// that ends takes its window with it.
class SystemTrayIcon::X11Tray {
public:
    explicit X11Tray(std::function<void()> changed)
        : changed_(std::move(changed))
    {
        int screenNumber = 0;
        // screenNumber receives the default screen's number; a failed connection returns with
        // root_ unset, so working() is false.
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_) != 0)
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        // A screen number past the end of the list leaves rem at 0, and the tray is not followed.
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem == 0)
            return;
        root_ = screens.data->root;
        selection_ = atom("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
        manager_ = atom("MANAGER");
        const uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootEvents);
        // The root's mask is set before the first follow, so a tray that starts just after its
        // owner is read still reaches us with its MANAGER message.
        follow();
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { read(); });
        // Drains events that xcb may already hold in its own queue, which the notifier, watching
        // only the socket, would not report.
        read();
    }
    ~X11Tray()
    {
        notifier_.reset();
        xcb_disconnect(connection_);
    }
    X11Tray(const X11Tray&) = delete;
    X11Tray& operator=(const X11Tray&) = delete;

    bool working() const { return root_ != XCB_WINDOW_NONE; }
    bool available() const { return owner_ != XCB_WINDOW_NONE; }

private:
    xcb_atom_t atom(const std::string& name)
    {
        const auto cookie = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.c_str());
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
        // A name that cannot be interned gives XCB_ATOM_NONE; free accepts the null reply as well.
        const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    // Takes the selection's owner now, and asks to hear of its window's end.
    // An owner that ends in between fails the request, and is asked again.
    void follow()
    {
        // A failed try means the owner just read was gone before its mask could be set; after
        // three such tries the tray counts as absent.
        for (int tries = 0; tries < 3; ++tries) {
            xcb_get_selection_owner_reply_t* reply =
                xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr);
            owner_ = reply != nullptr ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
            std::free(reply);
            if (owner_ == XCB_WINDOW_NONE)
                return;
            const uint32_t ownerEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_generic_error_t* error = xcb_request_check(
                connection_, xcb_change_window_attributes_checked(connection_, owner_, XCB_CW_EVENT_MASK, &ownerEvents));
            if (error == nullptr)
                return;
            std::free(error);
        }
        owner_ = XCB_WINDOW_NONE;
    }

    void read()
    {
        const bool before = available();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The top bit of response_type marks events sent by another client, as a tray's
            // MANAGER message is; masking it off lets them match.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                // data32[1] holds the selection the new manager took; managers of other selections
                // are passed over.
                if (message->type == manager_ && message->format == 32 && message->data.data32[1] == selection_)
                    follow();
            } else if (type == XCB_DESTROY_NOTIFY) {
                if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == owner_)
                    follow();
            }
            std::free(event);
        }
        // A broken connection could keep the descriptor readable; disabling the notifier stops
        // read from being called again and again.
        if (xcb_connection_has_error(connection_) != 0)
            notifier_->setEnabled(false);
        // changed_ runs only when availability flips, not on every event, nor when a new owner
        // replaces an old one.
        if (available() != before)
            changed_();
    }

    std::function<void()> changed_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
    std::unique_ptr<QSocketNotifier> notifier_;
};
#else
class SystemTrayIcon::X11Tray {
public:
    explicit X11Tray(std::function<void()>) {}
    // Never working, so the constructor falls back to QSystemTrayIcon::isSystemTrayAvailable.
    bool working() const { return false; }
    bool available() const { return false; }
};
#endif

SystemTrayIcon::SystemTrayIcon(QObject* owner)
    : TrayIcon(owner)
    , icon_(new QSystemTrayIcon(this))
{
    const bool hostRegistered = statusNotifierHostRegistered();
    // A registered host selects D-Bus even where an X11 tray exists; with no X11 tray at all,
    // D-Bus is used even without a host, and the icon starts unavailable.
    overDBus_ = !windowSystem().hasX11Tray() || hostRegistered;
    if (overDBus_) {
        available_ = hostRegistered;
        QDBusConnection bus = QDBusConnection::sessionBus();
        auto* owners = new QDBusServiceWatcher(watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    // An empty new owner means the watcher left the bus and took its hosts with
                    // it; a new watcher is asked afresh.
                    if (newOwner.isEmpty())
                        setAvailable(false);
                    else
                        askWhetherAHostIsRegistered();
                });
        // A registration signal triggers a fresh property read rather than being taken as the
        // answer.
        bus.connect(watcherService, watcherPath, watcherService, QStringLiteral("StatusNotifierHostRegistered"), this,
                    SLOT(askWhetherAHostIsRegistered()));
        bus.connect(watcherService, watcherPath, watcherService, QStringLiteral("StatusNotifierHostUnregistered"),
                    this, SLOT(hostUnregistered()));
    } else {
        x11_ = std::make_unique<X11Tray>([this] { setAvailable(x11_->available()); });
        // An xcb tray that found no screen leaves the answer to Qt's own check.
        available_ = x11_->working() ? x11_->available() : QSystemTrayIcon::isSystemTrayAvailable();
    }

    // Queued: on the X11 tray the click arrives inside an event of the icon's
    // own window, which removing the icon destroys. A middle or right click
    // is no click of ours.
    connect(
        icon_, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                emit activated();
        },
        Qt::QueuedConnection);
}

SystemTrayIcon::~SystemTrayIcon() = default;

bool SystemTrayIcon::isAvailable() const
{
    return available_;
}

void SystemTrayIcon::setAvailable(bool available)
{
    if (available == available_)
        return;
    available_ = available;
    emit availabilityChanged();
}

void SystemTrayIcon::askWhetherAHostIsRegistered()
{
    // Asynchronous, unlike the first check, so a slow watcher does not hold up the windows; the
    // call watcher deletes itself later, once its answer is in.
    auto* reply = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(askHostRegistered()), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        setAvailable(hostRegisteredIn(call->reply()));
    });
}

void SystemTrayIcon::hostUnregistered()
{
    // Another host may still be there.
    askWhetherAHostIsRegistered();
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
