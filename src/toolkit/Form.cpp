#include "toolkit/Form.h"

#include "core/Errors.h"
#include "toolkit/Application.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/WindowSystem.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

namespace vistrel::ui {

Form::Form(QWidget* parent)
    : QDialog(parent)
{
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
        throw Error("Ein sichtbares Fenster kann nicht modal angezeigt werden");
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
        flags = Qt::Window | Qt::FramelessWindowHint;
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
        flags = (hasStackingOrder() ? Qt::Tool : Qt::Dialog) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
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
        if (cancelButton_ != nullptr && cancelButton_->isVisible() && cancelButton_->isEnabled())
            cancelButton_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form::showEvent(QShowEvent* event)
{
    if (!event->spontaneous() && !shownBefore_) {
        shownBefore_ = true;
        if (position_ == Position::ScreenCenter) {
            if (const QScreen* s = screen()) {
                const QRect area = s->geometry();
                move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
            }
        }
    }
    // Before the window is painted and before any input reaches it.
    followVisibility();
    QDialog::showEvent(event);
}

void Form::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    followVisibility();
    if (!event->spontaneous()) {
        if (Application* app = Application::instance())
            app->formHidden(this);
    }
}

void Form::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        followVisibility();
}

void Form::pollWhileShown(QTimer& timer, std::function<void()> poll)
{
    polls_.push_back({&timer, std::move(poll), false});
    followVisibility();
}

void Form::followVisibility()
{
    const bool seen = isVisible() && !isMinimized();
    for (Poll& p : polls_) {
        if (!seen && p.timer->isActive()) {
            p.timer->stop();
            p.paused = true;
        } else if (seen && p.paused) {
            p.paused = false;
            p.poll();
            p.timer->start();
        }
    }
}

} // namespace vistrel::ui
