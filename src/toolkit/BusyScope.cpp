#include "toolkit/BusyScope.h"

#include "toolkit/Application.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace vistrel::ui {

namespace {

int scopes = 0;
bool inPump = false;
// Whether the command under the outermost scope has pumped yet.
bool pumped = false;

// A frame at 60 Hz: often enough for a window to look alive, rare enough to
// cost the command nothing worth measuring.
constexpr qint64 kPumpIntervalMs = 16;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The top-level widget an event goes to, whether it is sent to a widget or
// to the window that holds it; null for anything else.
QWidget* windowOf(QObject* receiver)
{
    if (receiver->isWidgetType())
        return static_cast<QWidget*>(receiver)->window();
    if (auto* window = qobject_cast<QWindow*>(receiver)) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == window)
                return top;
        }
    }
    return nullptr;
}

// Every form and box of the program is a dialog. What else may get input
// meanwhile is the tray icon's own window on an X11 tray and a menu popped
// up from it: a click there comes back through whenIdle.
bool takesCommands(QObject* receiver)
{
    return qobject_cast<QDialog*>(windowOf(receiver)) != nullptr;
}

class BusyRules : public QObject {
public:
    BusyRules()
    {
        qApp->installEventFilter(this);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyRules() override
    {
        QGuiApplication::restoreOverrideCursor();
        qApp->removeEventFilter(this);
    }
    BusyRules(const BusyRules&) = delete;
    BusyRules& operator=(const BusyRules&) = delete;

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::ShortcutOverride) {
            // Taken as the focused widget's own key: no shortcut is looked
            // for, and the key itself is dropped below.
            event->accept();
            return true;
        }
        if (type == QEvent::Shortcut)
            return true;
        if (isUserInput(type))
            return takesCommands(receiver);
        // The window system's close comes to the window before its widget.
        if (type == QEvent::Close && event->spontaneous() && receiver->isWindowType() && takesCommands(receiver))
            return holdClose(static_cast<QWindow*>(receiver), event);
        return false;
    }

private:
    // The close box does not depend on what the window showed: it is done
    // once the command has returned, as the window system would have
    // delivered it then.
    static bool holdClose(QWindow* window, QEvent* event)
    {
        Application* app = Application::instance();
        if (app == nullptr)
            return false;
        event->ignore();
        app->whenIdle([window = QPointer<QWindow>(window)] {
            if (window)
                window->close();
        });
        return true;
    }
};

void handleEvents()
{
    if (inPump)
        return;
    inPump = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
    inPump = false;
}

std::unique_ptr<BusyRules>& rules()
{
    static std::unique_ptr<BusyRules> instance;
    return instance;
}

} // namespace

BusyScope::BusyScope()
{
    if (scopes++ == 0) {
        pumped = false;
        if (qApp != nullptr)
            rules() = std::make_unique<BusyRules>();
    }
    sincePump_.start();
}

BusyScope::~BusyScope()
{
    if (scopes == 1) {
        // What came in since the last pump was aimed at the command's
        // picture too: dropped now rather than replayed on the new one. A
        // command too short to pump had no picture a user could aim at.
        if (pumped)
            handleEvents();
        rules().reset();
    }
    if (--scopes == 0) {
        if (Application* app = Application::instance())
            app->busyEnded();
    }
}

void BusyScope::pump()
{
    if (inPump || sincePump_.elapsed() < kPumpIntervalMs)
        return;
    handleEvents();
    pumped = true;
    sincePump_.restart();
}

bool BusyScope::active()
{
    return scopes > 0;
}

bool BusyScope::pumping()
{
    return inPump;
}

} // namespace vistrel::ui
