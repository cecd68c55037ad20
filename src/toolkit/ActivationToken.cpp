#include "toolkit/ActivationToken.h"

#include "toolkit/platform/WindowSystem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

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
            const QString token = windowSystem().requestActivationToken(static_cast<QWindow*>(watched));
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
