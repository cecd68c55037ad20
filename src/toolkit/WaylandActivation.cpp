#include "toolkit/WaylandActivation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#ifdef VISTREL_HAS_WAYLAND
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>
#include "xdg-activation-v1-client.h"

#include <cstring>
#endif

namespace vistrel::ui {

namespace {

// Longer than any compositor's token seen (a UUID, 32 hex digits, a name
// with a counter), short enough for one line between copies.
constexpr qsizetype maxTokenLength = 256;
// A window that does not come on screen within this time is not waited for:
// compositors let tokens expire after some seconds anyway.
constexpr int exposeWaitMs = 5000;

#ifdef VISTREL_HAS_WAYLAND

void* nativeResource(const char* name)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native != nullptr ? native->nativeResourceForIntegration(name) : nullptr;
}

wl_surface* surfaceOf(QWindow* window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr || window == nullptr || window->handle() == nullptr)
        return nullptr;
    return static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
}

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
        && nativeResource("wl_display") != nullptr;
}

// The activation global, bound on an event queue of our own on Qt's
// connection: our requests and their answers never mix with Qt's events,
// and waiting for an answer dispatches nothing of Qt's. Bound once for the
// program's life (the protocol has no way to give a registry back), and
// never torn down, so that nothing of it runs after Qt has disconnected.
class Activation {
public:
    Activation()
    {
        display_ = static_cast<wl_display*>(nativeResource("wl_display"));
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

    void activate(const QString& token, wl_surface* surface)
    {
        if (!available() || surface == nullptr)
            return;
        xdg_activation_v1_activate(activation_, token.toUtf8().constData(), surface);
        wl_display_flush(display_);
    }

private:
    bool wait() { return wl_display_roundtrip_queue(display_, queue_) >= 0; }

    wl_display* display_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    wl_display* wrapper_ = nullptr;
    wl_registry* registry_ = nullptr;
    xdg_activation_v1* activation_ = nullptr;
};

#endif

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
                    activateWithToken(window_, token_);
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

} // namespace

bool isPlausibleActivationToken(const QString& text)
{
    if (text.isEmpty() || text.size() > maxTokenLength)
        return false;
    for (QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    return true;
}

QString requestActivationToken(QWindow* window)
{
#ifdef VISTREL_HAS_WAYLAND
    if (!onWayland())
        return {};
    // The serial of the last key press, click or touch the compositor sent
    // us: the proof that the user is working with this program now. Asked
    // for after input has come, when Qt has an input device to answer from.
    const auto serial = static_cast<uint32_t>(reinterpret_cast<quintptr>(nativeResource("serial")));
    auto* seat = static_cast<wl_seat*>(nativeResource("wl_seat"));
    if (serial == 0 || seat == nullptr)
        return {};
    return Activation::instance().requestToken(surfaceOf(window), seat, serial);
#else
    Q_UNUSED(window);
    return {};
#endif
}

QString takeLaunchActivationToken()
{
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    return isPlausibleActivationToken(token) ? token : QString();
}

void activateWithToken(QWindow* window, const QString& token)
{
#ifdef VISTREL_HAS_WAYLAND
    if (window == nullptr || !isPlausibleActivationToken(token) || !onWayland())
        return;
    // A window on a workspace out of sight is not exposed, yet it is the
    // very case the token is for.
    if (wl_surface* surface = surfaceOf(window))
        Activation::instance().activate(token, surface);
#else
    Q_UNUSED(window);
    Q_UNUSED(token);
#endif
}

void activateWithTokenWhenShown(QWindow* window, const QString& token)
{
#ifdef VISTREL_HAS_WAYLAND
    if (window == nullptr || !isPlausibleActivationToken(token) || !onWayland())
        return;
    if (window->isExposed())
        activateWithToken(window, token);
    else
        new ActivateWhenExposed(window, token);
#else
    Q_UNUSED(window);
    Q_UNUSED(token);
#endif
}

ActivationTokenWatch::ActivationTokenWatch()
{
#ifdef VISTREL_HAS_WAYLAND
    if (onWayland())
        QCoreApplication::instance()->installEventFilter(this);
#endif
}

ActivationTokenWatch::~ActivationTokenWatch() = default;

bool ActivationTokenWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Close:
        // The close button of a frame Qt draws itself is clicked without a
        // mouse event reaching the window; the close comes while the window
        // is still there.
        if (!event->spontaneous())
            break;
        [[fallthrough]];
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        // Each input reaches the window first, then its widgets: asked for
        // once, at the window.
        if (watched->isWindowType()) {
            const QString token = requestActivationToken(static_cast<QWindow*>(watched));
            if (!token.isEmpty())
                token_ = token;
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace vistrel::ui
