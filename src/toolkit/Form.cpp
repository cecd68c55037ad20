#include "toolkit/Form.h"

#include "core/Errors.h"
#include "toolkit/Accessibility.h"
#include "toolkit/Application.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/platform/WindowSystem.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace vistrel::ui {

Form::Form(QWidget* parent)
    : QDialog(parent)
{
    installAccessibility();
    setSizeGripEnabled(false);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
}

void Form::FormCreate() {}
void Form::FormActivate() {}
void Form::FormCloseQuery(bool&) {}
void Form::FormClose() {}

void Form::showForm()
{
    show();
    if (Application* app = Application::instance()) {
        app->bringForward(this);
    } else {
        activateWindow();
    }
}

bool Form::closeForm()
{
    if (modalRunning_) {
        setModalResult(mrCancel);
        return true;
    }
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose)
        return false;
    FormClose();
    Application* app = Application::instance();
    if (app != nullptr && app->mainForm() == this) {
        app->terminate();
        return true;
    }
    hide();
    return true;
}

int Form::showModal()
{
    if (isVisible() || modalRunning_)
        throw Error("A visible window cannot be shown as a modal dialog");
    Application* app = Application::instance();
    modalResult_ = mrNone;
    modalRunning_ = true;
    if (app != nullptr)
        app->modalStarted(this);
    setAttribute(Qt::WA_ShowModal, true);

    showForm();
    // The activation step may already have ended the run.
    if (isVisible())
        exec();

    modalRunning_ = false;
    setAttribute(Qt::WA_ShowModal, false);
    if (app != nullptr)
        app->modalEnded(this);
    // Still visible only when the program is ending under the dialog.
    if (isVisible())
        hide();
    return modalResult_ != mrNone ? modalResult_ : mrCancel;
}

void Form::setModalResult(int result)
{
    modalResult_ = result;
    if (!modalRunning_ || result == mrNone || modalEndQueued_)
        return;
    modalEndQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            modalEndQueued_ = false;
            guarded([this] { endModalRun(); });
        },
        Qt::QueuedConnection);
}

void Form::endModalRun()
{
    if (!modalRunning_ || modalResult_ == mrNone)
        return;
    bool canClose = true;
    try {
        FormCloseQuery(canClose);
    } catch (...) {
        modalResult_ = mrNone;
        throw;
    }
    if (!canClose) {
        modalResult_ = mrNone;
        return;
    }
    FormClose();
    hide();
}

void Form::setButtonModalResult(QAbstractButton* button, int result)
{
    connect(button, &QAbstractButton::clicked, this, [this, result] { setModalResult(result); });
}

void Form::setBorder(Border border, int icons)
{
    const Qt::WindowFlags onTop = windowFlags() & Qt::WindowStaysOnTopHint;
    Qt::WindowFlags flags;
    switch (border) {
    case Border::None:
        // A dialog in the window system's sense, so that it can belong to
        // the working window (see Application::formShowing).
        flags = Qt::Dialog | Qt::FramelessWindowHint;
        break;
    case Border::Single:
    case Border::Sizeable:
        flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (icons & Minimize)
            flags |= Qt::WindowMinimizeButtonHint;
        if (icons & Maximize)
            flags |= Qt::WindowMaximizeButtonHint;
        break;
    case Border::Dialog:
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    case Border::ToolWindow:
    case Border::SizeToolWin:
        // Without a stacking order a small caption means nothing, and Qt
        // would raise the tool window on every show.
        flags = (windowSystem().hasStackingOrder() ? Qt::Tool : Qt::Dialog) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    }
    if (border != Border::None && (icons & SystemMenu))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags | onTop);

    const bool sizeable = border == Border::Sizeable || border == Border::SizeToolWin;
    if (sizeable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(size());
    }
}

void Form::setStayOnTop(bool onTop)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
}

void Form::closeEvent(QCloseEvent* event)
{
    // The form hides itself (or ends the program); Qt must not.
    event->ignore();
    guarded([this] { closeForm(); });
}

void Form::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        // Never QDialog's reject(), which would hide the form behind the
        // back of its close query and its handlers.
        if (cancelButton_ != nullptr && cancelButton_->isVisible() && cancelButton_->isEnabled())
            cancelButton_->click();
        event->accept();
        return;
    }
    if (pressFocusedButton(this, event->key())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {

// The frames the window manager has drawn around our windows, by window
// type: a window learns its own only once it is on screen, and the first
// showing of a dialog is centred with the frame its kind had elsewhere.
QMargins& knownFrame(Qt::WindowType type)
{
    static QMargins frames[3];
    switch (type) {
    case Qt::Tool:
        return frames[1];
    case Qt::Dialog:
        return frames[2];
    default:
        return frames[0];
    }
}

QMargins frameOf(const QWidget* window)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    const QMargins frame = window->windowHandle() != nullptr ? window->windowHandle()->frameMargins() : QMargins();
    if (!frame.isNull())
        return frame;
    const QMargins seen = knownFrame(window->windowType());
    if (!seen.isNull())
        return seen;
    // None of its kind seen yet: the frame of a window of ours on screen.
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && other->windowHandle() != nullptr
            && !(other->windowFlags() & Qt::FramelessWindowHint) && !other->windowHandle()->frameMargins().isNull())
            return other->windowHandle()->frameMargins();
    }
    return knownFrame(Qt::Window);
}

void rememberFrame(const QWidget* window)
{
    if (window->windowHandle() == nullptr || (window->windowFlags() & Qt::FramelessWindowHint))
        return;
    const QMargins frame = window->windowHandle()->frameMargins();
    if (!frame.isNull())
        knownFrame(window->windowType()) = frame;
}

} // namespace

void Form::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        Application* app = Application::instance();
        // A dialog comes back centred however it was left; the working window
        // comes back from the tray where the user had it.
        const bool centre = position_ == Position::ScreenCenter
                            && (!shownBefore_ || app == nullptr || app->workingForm() != this);
        shownBefore_ = true;
        if (centre) {
            if (const QScreen* s = screen()) {
                // The frame is centred, so the client area goes where the
                // frame leaves it. (move() would take the frame's offset from
                // Qt, which forgets it while the window is hidden.)
                const QMargins frame = frameOf(this);
                const QSize outer = size().grownBy(frame);
                const QRect area = s->geometry();
                const QPoint client(area.x() + (area.width() - outer.width()) / 2 + frame.left(),
                                    area.y() + (area.height() - outer.height()) / 2 + frame.top());
                setGeometry(QRect(client, size()));
            }
        }
        if (app != nullptr)
            app->formShowing(this);
    }
    // Before the window is painted and before any input reaches it.
    followVisibility();
    QDialog::showEvent(event);
}

QMargins Form::windowFrame() const
{
    return frameOf(this);
}

void Form::moveEvent(QMoveEvent* event)
{
    rememberFrame(this);
    QDialog::moveEvent(event);
}

void Form::hideEvent(QHideEvent* event)
{
    rememberFrame(this);
    QDialog::hideEvent(event);
    followVisibility();
    if (!event->spontaneous()) {
        if (Application* app = Application::instance())
            app->formHidden(this);
    }
}

bool Form::focusNextPrevChild(bool next)
{
    // Qt moves the focus on from a control it is disabling through here; the
    // Tab key comes here from enabled controls only.
    QWidget* current = focusWidget();
    if (current == nullptr || current->isEnabled())
        return QDialog::focusNextPrevChild(next);
    QWidget* fallback = focusFallback_;
    if (fallback != nullptr && fallback != current && fallback->isEnabled() && fallback->isVisibleTo(this)
        && fallback->focusPolicy() != Qt::NoFocus) {
        fallback->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // Qt then clears the focus.
    return false;
}

void Form::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        followVisibility();
}

void Form::setRefresh(std::function<void()> refresh)
{
    refresh_ = std::move(refresh);
    if (!refreshTimer_.isSingleShot()) {
        refreshTimer_.setSingleShot(true);
        refreshTimer_.setInterval(0);
        connect(&refreshTimer_, &QTimer::timeout, this, [this] {
            if (refreshWanted_ && isVisible() && !isMinimized())
                runRefresh();
        });
    }
    requestRefresh();
}

void Form::requestRefresh()
{
    refreshWanted_ = true;
    if (!refresh_ || refreshTimer_.isActive())
        return;
    // A timer of no delay rather than a posted call: a long batch lets the
    // window repaint but holds back timers, and the refresh must not run
    // halfway through a command.
    refreshTimer_.start();
}

void Form::runRefresh()
{
    refreshWanted_ = false;
    refresh_();
    emit refreshed();
}

void Form::followVisibility()
{
    const bool seen = isVisible() && !isMinimized();
    const bool comingBack = seen && !seen_;
    seen_ = seen;
    // Whatever changed while the window could not be seen shows now.
    if (comingBack && refresh_)
        runRefresh();
}

} // namespace vistrel::ui
