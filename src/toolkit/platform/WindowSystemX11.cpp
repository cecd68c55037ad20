/*
 * Speaks EWMH to the X11 window manager over Qt's own xcb connection. Tokens are
 * startup-notification ids whose only content is the input time: requestActivationToken writes
 * "vistrel_TIME<n>", and the activate calls read n back with tokenTime and send _NET_ACTIVE_WINDOW
 * with that time, deferring through ActivateWhenExposed until the window is exposed.
 * setSkipTaskbar sends a _NET_WM_STATE message to a mapped window or rewrites the property of an
 * unmapped one. Without xcb support built in, every call does nothing or returns empty or false.
 */
#include "toolkit/platform/WindowSystemX11.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>

#ifdef VISTREL_HAS_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#endif

namespace vistrel::ui {

#ifdef VISTREL_HAS_XCB

namespace {

// The id's time: the decimal number after its last "_TIME", as startup
// notification writes it. 0 is no time (CurrentTime) and counts as none.
std::optional<quint32> tokenTime(const QString& token)
{
    // The last occurrence is taken, so the trailing number counts; in "vistrel_TIME12345" it is
    // found at 7 and the digits start at 12.
    const qsizetype at = token.lastIndexOf(QLatin1String("_TIME"));
    if (at < 0)
        return std::nullopt;
    const QStringView digits = QStringView(token).mid(at + 5);
    // Ten digits is the width of the largest 32-bit value, so the quint64 sum below cannot
    // overflow.
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    quint64 time = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        time = time * 10 + quint64(c.unicode() - '0');
    }
    // For example "_TIME4294967296" is one past the 32-bit range and yields none, as does
    // "_TIME0".
    if (time == 0 || time > 0xffffffffu)
        return std::nullopt;
    return quint32(time);
}

xcb_connection_t* qtConnection()
{
    // Null on any other platform, which makes usesActivationTokens false and turns the calls below
    // into no-ops.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // With only_if_exists 0 the server creates the atom if it lacks it; a failed reply gives
    // XCB_ATOM_NONE, which callers read as unavailable.
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// Asks the window manager to activate window (EWMH _NET_ACTIVE_WINDOW) for
// an application, as of time.
void requestActiveWindow(QWindow* window, quint32 time)
{
    xcb_connection_t* connection = qtConnection();
    const xcb_atom_t activeWindow = connection != nullptr ? atom(connection, "_NET_ACTIVE_WINDOW") : xcb_atom_t(XCB_ATOM_NONE);
    if (activeWindow == XCB_ATOM_NONE)
        return;
    // The message goes to the root of the first screen in the connection's setup, with the
    // substructure masks that EWMH window managers listen for.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    QWindow* current = QGuiApplication::focusWindow();
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window->winId());
    event.type = activeWindow;
    event.data.data32[0] = 1; // from an application
    // The user's input time from the token, which the window manager compares with the last user
    // time before it lets the focus move.
    event.data.data32[1] = time;
    // The program's focused window, when it is another one, goes along as the requestor's active
    // window; 0 otherwise.
    event.data.data32[2] = current != nullptr && current != window ? static_cast<uint32_t>(current->winId()) : 0;
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // Flushed so the message leaves xcb's output buffer now.
    xcb_flush(connection);
}

// Waits for a window to come on screen, then asks for it to be activated;
// gives up after a while or when the window goes.
class ActivateWhenExposed : public QObject {
public:
    // Parented to the window, so it goes with it; the five-second timer deletes it if no expose
    // comes first.
    ActivateWhenExposed(QWindow* window, quint32 time)
        : QObject(window)
        , window_(window)
        , time_(time)
    {
        window->installEventFilter(this);
        QTimer::singleShot(5000, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first expose with the window actually exposed counts; removing the filter keeps
        // later exposes from queuing a second request.
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            // After Qt's own request, which it sends when the window is mapped.
            QTimer::singleShot(0, this, [this] {
                // The QPointer is null if the window was destroyed meanwhile, and it may have been
                // hidden again.
                if (window_ && window_->isExposed())
                    requestActiveWindow(window_, time_);
                deleteLater();
            });
            window_->removeEventFilter(this);
        }
        // The event is never consumed, so Qt still handles the expose.
        return false;
    }

private:
    QPointer<QWindow> window_;
    quint32 time_;
};

} // namespace

bool WindowSystemX11::usesActivationTokens() const
{
    return qtConnection() != nullptr;
}

QString WindowSystemX11::requestActivationToken(QWindow* window, quint64 inputTime)
{
    Q_UNUSED(window);
    // Qt gives X11 input events the server's time; it wraps at 32 bits.
    const auto time = quint32(inputTime);
    // Time 0 is CurrentTime and shows no user input, so no token is made.
    if (!usesActivationTokens() || time == 0)
        return {};
    // Input at server time 12345 gives "vistrel_TIME12345", which tokenTime reads back as 12345.
    return QStringLiteral("vistrel_TIME%1").arg(time);
}

void WindowSystemX11::activateWithToken(QWindow* window, const QString& token)
{
    const std::optional<quint32> time = tokenTime(token);
    if (window == nullptr || !time || !usesActivationTokens())
        return;
    requestActiveWindow(window, *time);
}

void WindowSystemX11::activateWithTokenWhenShown(QWindow* window, const QString& token)
{
    const std::optional<quint32> time = tokenTime(token);
    if (window == nullptr || !time || !usesActivationTokens())
        return;
    // An exposed window is asked for at once; otherwise the request waits until Qt has mapped it.
    if (window->isExposed())
        requestActiveWindow(window, *time);
    else
        new ActivateWhenExposed(window, *time);
}

bool WindowSystemX11::activatesWithTokenAlone(const QString& token) const
{
    // Any token with a valid time suffices, so callers leave out the plain request carrying this
    // program's older event time.
    return usesActivationTokens() && tokenTime(token).has_value();
}

void WindowSystemX11::setSkipTaskbar(QWidget* window, bool skip)
{
    xcb_connection_t* connection = qtConnection();
    if (connection == nullptr)
        return;
    // winId() creates the native window if there is none yet, so the unmapped branch has a window
    // to write the property on.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = atom(connection, "_NET_WM_STATE_SKIP_PAGER");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE)
        return;

    // WA_Mapped separates a window the window manager already manages from one whose initial state
    // it will read when mapped.
    if (window->testAttribute(Qt::WA_Mapped)) {
        // A window on screen is the window manager's: ask it (EWMH).
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = state;
        event.data.data32[0] = skip ? 1 : 0; // add or remove
        event.data.data32[1] = skipTaskbar;
        // The taskbar and pager hints are always set or cleared together.
        event.data.data32[2] = skipPager;
        event.data.data32[3] = 1; // from an application
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    } else {
        // Before it is mapped the window's own property says it; Qt adds its
        // own states to what it finds there.
        std::vector<xcb_atom_t> atoms;
        // Reads up to 1024 atoms of the present state so the window's other states are kept.
        const auto cookie = xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024);
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
            if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
                const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
                // The value length is in bytes, four for each atom.
                atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
            }
            std::free(reply);
        }
        // Removing first leaves each hint in the list at most once, whatever was there before.
        std::erase_if(atoms, [&](xcb_atom_t a) { return a == skipTaskbar || a == skipPager; });
        if (skip) {
            atoms.push_back(skipTaskbar);
            atoms.push_back(skipPager);
        }
        // Replaces the whole property; when not skipping and no other state was set, the list is
        // empty and the property is cleared.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
    }
    xcb_flush(connection);
}

#else

// Without xcb support no token is made or used and the taskbar hint is not sent.
void WindowSystemX11::setSkipTaskbar(QWidget*, bool) {}
bool WindowSystemX11::usesActivationTokens() const { return false; }
QString WindowSystemX11::requestActivationToken(QWindow*, quint64) { return {}; }
void WindowSystemX11::activateWithToken(QWindow*, const QString&) {}
void WindowSystemX11::activateWithTokenWhenShown(QWindow*, const QString&) {}
bool WindowSystemX11::activatesWithTokenAlone(const QString&) const { return false; }

#endif

} // namespace vistrel::ui
