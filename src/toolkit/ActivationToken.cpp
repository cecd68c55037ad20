#include "toolkit/ActivationToken.h"

#include "toolkit/platform/WindowSystem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QWindow>

#include <algorithm>

namespace vistrel::ui {

namespace {

// Longer than any compositor's token seen (a UUID, 32 hex digits, a name
// with a counter), short enough for one line between copies.
constexpr qsizetype maxTokenLength = 256;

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

QString takeLaunchActivationToken()
{
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    return isPlausibleActivationToken(token) ? token : QString();
}

ActivationTokenWatch::ActivationTokenWatch()
{
    if (windowSystem().usesActivationTokens())
        QCoreApplication::instance()->installEventFilter(this);
}

ActivationTokenWatch::~ActivationTokenWatch() = default;

void ActivationTokenWatch::watchWindow(QWindow* window)
{
    if (std::find(windows_.begin(), windows_.end(), window) != windows_.end())
        return;
    windows_.emplace_back(window);
    // Emitted before the window leaves the screen.
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible || handedOver_ || !handOver_ || token_.isEmpty())
            return;
        handedOver_ = true;
        handOver_(token_);
    });
}

bool ActivationTokenWatch::eventFilter(QObject* watched, QEvent* event)
{
    quint64 inputTime = 0;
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
        if (event->type() != QEvent::Close)
            inputTime = static_cast<QInputEvent*>(event)->timestamp();
        // Each input reaches the window first, then its widgets: asked for
        // once, at the window.
        if (watched->isWindowType()) {
            auto* window = static_cast<QWindow*>(watched);
            const QString token = windowSystem().requestActivationToken(window, inputTime);
            if (!token.isEmpty()) {
                token_ = token;
                watchWindow(window);
            }
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace vistrel::ui
