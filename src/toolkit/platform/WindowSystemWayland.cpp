#include "toolkit/platform/WindowSystemWayland.h"

#include "toolkit/ActivationToken.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

// Which Qt API each step uses. Activating a window with a token needs
// nothing of our own: Qt's Wayland plugin (from 6.4) shows the token in
// XDG_ACTIVATION_TOKEN when a window asks to be activated. Asking for a
// token does: the connection, the seat and the serial of the last input come
// from the public QWaylandApplication interface from Qt 6.5, and from Qt's
// private native interface before; the wl_surface of a window, which the
// compositor needs to tell that the request comes from the window the user
// works in, has no public call in any Qt 6 yet, so that one still comes from
// the private native interface.
#ifdef VISTREL_HAS_WAYLAND
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>
#include "xdg-activation-v1-client.h"

#include <cstring>
#include <utility>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#include <QtGui/qguiapplication_platform.h>
#if QT_CONFIG(wayland)
#define VISTREL_PUBLIC_WAYLAND_APPLICATION
#endif
#endif
#endif

namespace vistrel::ui {

namespace {

#ifdef VISTREL_HAS_WAYLAND

// A window that does not come on screen within this time is not waited for:
// compositors let tokens expire after some seconds anyway.
constexpr int exposeWaitMs = 5000;

#ifdef VISTREL_PUBLIC_WAYLAND_APPLICATION

QNativeInterface::QWaylandApplication* waylandApplication()
{
    return qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>() : nullptr;
}

wl_display* display()
{
    auto* wayland = waylandApplication();
    return wayland != nullptr ? wayland->display() : nullptr;
}

// The seat and serial of the last key press, click or touch the compositor
// sent us.
std::pair<wl_seat*, uint32_t> lastInput()
{
    auto* wayland = waylandApplication();
    if (wayland == nullptr)
        return {nullptr, 0};
    return {wayland->lastInputSeat(), wayland->lastInputSerial()};
}

#else

void* nativeResource(const char* name)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native != nullptr ? native->nativeResourceForIntegration(name) : nullptr;
}

wl_display* display()
{
    return static_cast<wl_display*>(nativeResource("wl_display"));
}

std::pair<wl_seat*, uint32_t> lastInput()
{
    return {static_cast<wl_seat*>(nativeResource("wl_seat")),
            static_cast<uint32_t>(reinterpret_cast<quintptr>(nativeResource("serial")))};
}

#endif

wl_surface* surfaceOf(QWindow* window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr || window == nullptr || window->handle() == nullptr)
        return nullptr;
    return static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
}

// The activation global, bound on an event queue of our own on Qt's
// connection: our requests and their answers never mix with Qt's events,
// and waiting for an answer dispatches nothing of Qt's. Bound once for the
// program's life (the protocol has no way to give a registry back), and
// never torn down, so that nothing of it runs after Qt has disconnected.
// Activating with a token is left to Qt, which binds the global for itself.
class Activation {
public:
    Activation()
    {
        display_ = display();
        if (display_ == nullptr)
            return;
        queue_ = wl_display_create_queue(display_);
        wrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
        if (queue_ == nullptr || wrapper_ == nullptr)
            return;
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), queue_);
        registry_ = wl_display_get_registry(wrapper_);
        if (registry_ == nullptr)
            return;
        static const wl_registry_listener listener = {
            [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
                auto* self = static_cast<Activation*>(data);
                if (self->activation_ == nullptr && std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
                    self->activation_ = static_cast<xdg_activation_v1*>(
                        wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
            },
            [](void*, wl_registry*, uint32_t) {},
        };
        wl_registry_add_listener(registry_, &listener, this);
        wait();
    }

    Activation(const Activation&) = delete;
    Activation& operator=(const Activation&) = delete;

    static Activation& instance()
    {
        static auto* activation = new Activation;
        return *activation;
    }

    bool available() const { return activation_ != nullptr; }

    // Returns once the compositor has handled every request sent so far,
    // Qt's as well as ours: one queue's round trip flushes the connection.
    void sync()
    {
        if (display_ != nullptr && queue_ != nullptr)
            wait();
    }

    QString requestToken(wl_surface* surface, wl_seat* seat, uint32_t serial)
    {
        if (!available())
            return {};
        // What came for the registry since (a screen plugged in) is let go.
        wl_display_dispatch_queue_pending(display_, queue_);
        xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation_);
        if (request == nullptr)
            return {};
        struct Answer {
            bool done = false;
            QString token;
        } answer;
        static const xdg_activation_token_v1_listener listener = {
            [](void* data, xdg_activation_token_v1*, const char* token) {
                auto* a = static_cast<Answer*>(data);
                a->done = true;
                a->token = QString::fromUtf8(token);
            },
        };
        xdg_activation_token_v1_add_listener(request, &listener, &answer);
        if (seat != nullptr && serial != 0)
            xdg_activation_token_v1_set_serial(request, serial, seat);
        if (surface != nullptr)
            xdg_activation_token_v1_set_surface(request, surface);
        const QString appId = QGuiApplication::desktopFileName();
        if (!appId.isEmpty())
            xdg_activation_token_v1_set_app_id(request, appId.toUtf8().constData());
        xdg_activation_token_v1_commit(request);
        // Compositors answer at once, before the round trip's end; a few
        // more round trips spare one that answers a little later.
        for (int round = 0; round < 4 && !answer.done; ++round) {
            if (!wait())
                break;
        }
        xdg_activation_token_v1_destroy(request);
        return isPlausibleActivationToken(answer.token) ? answer.token : QString();
    }

private:
    bool wait() { return wl_display_roundtrip_queue(display_, queue_) >= 0; }

    wl_display* display_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    wl_display* wrapper_ = nullptr;
    wl_registry* registry_ = nullptr;
    xdg_activation_v1* activation_ = nullptr;
};


// Activates window with token through Qt, which hands the token to the
// compositor when the window asks to be activated and takes it out of the
// environment again.
void activateThroughQt(QWindow* window, const QString& token)
{
    qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    window->requestActivate();
    // Not left for a window that had none to show it to.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    // Some compositors (mutter) check a token when it is used: the window
    // that asked for it must still be there and have the focus. The other
    // copy keeps its box until we answer, so the request must have been
    // handled by then, not merely written.
    Activation::instance().sync();
}

// Waits for a window to come on screen, then activates it; gives up after a
// while or when the window goes.
class ActivateWhenExposed : public QObject {
public:
    ActivateWhenExposed(QWindow* window, const QString& token)
        : QObject(window)
        , window_(window)
        , token_(token)
    {
        window->installEventFilter(this);
        QTimer::singleShot(exposeWaitMs, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            // After Qt has handled the expose, so that the surface is mapped.
            QTimer::singleShot(0, this, [this] {
                if (window_ && window_->isExposed())
                    activateThroughQt(window_, token_);
                deleteLater();
            });
            window_->removeEventFilter(this);
        }
        return false;
    }

private:
    QPointer<QWindow> window_;
    QString token_;
};

#endif

} // namespace

bool WindowSystemWayland::usesActivationTokens() const
{
#ifdef VISTREL_HAS_WAYLAND
    return display() != nullptr;
#else
    return false;
#endif
}

QString WindowSystemWayland::requestActivationToken(QWindow* window, quint64 inputTime)
{
    // The compositor goes by the input's serial, not its time.
    Q_UNUSED(inputTime);
#ifdef VISTREL_HAS_WAYLAND
    if (!usesActivationTokens())
        return {};
    // The last input is the proof that the user is working with this
    // program now. Asked for after input has come, when Qt has an input
    // device to answer from.
    const auto [seat, serial] = lastInput();
    if (serial == 0 || seat == nullptr)
        return {};
    return Activation::instance().requestToken(surfaceOf(window), seat, serial);
#else
    Q_UNUSED(window);
    return {};
#endif
}

void WindowSystemWayland::activateWithToken(QWindow* window, const QString& token)
{
#ifdef VISTREL_HAS_WAYLAND
    if (window == nullptr || !isPlausibleActivationToken(token) || !usesActivationTokens())
        return;
    // A window on a workspace out of sight is not exposed, yet it is the
    // very case the token is for.
    activateThroughQt(window, token);
#else
    Q_UNUSED(window);
    Q_UNUSED(token);
#endif
}

void WindowSystemWayland::activateWithTokenWhenShown(QWindow* window, const QString& token)
{
#ifdef VISTREL_HAS_WAYLAND
    if (window == nullptr || !isPlausibleActivationToken(token) || !usesActivationTokens())
        return;
    if (window->isExposed())
        activateThroughQt(window, token);
    else
        new ActivateWhenExposed(window, token);
#else
    Q_UNUSED(window);
    Q_UNUSED(token);
#endif
}

} // namespace vistrel::ui
