// The base of every window of the program. A form is created once, hidden,
// and closing it only hides it; the application's main form ends the program
// instead.
//
// Forms override the hooks FormCreate, FormActivate, FormCloseQuery and
// FormClose. The hooks are called directly, so a failure in one reaches
// whoever caused it: the guard of the handler that closed the form, or the
// guard the application puts around creation, activation and the window
// system's close requests.
//
// Shown modally (showModal) a form runs a nested event loop in which timers
// keep firing. A button given a modal result ends that run, and so does the
// close box, once the click's own handler has returned, whatever the handler
// did. The default push button (QPushButton::setDefault) is pressed by Enter,
// the cancel button (setCancelButton) by Esc: a dialog's abort-style button,
// or the button that closes an information window.
//
// A control that is disabled while it has the focus hands it to the form's
// focus fallback, or to no control at all; never to the next control in the
// tab order, as Qt would, since that is often a command button that the
// user's next Enter or Space would press unseen.
#pragma once

#include <QDialog>
#include <QMargins>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

class QAbstractButton;

namespace vistrel::ui {

enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

class Form : public QDialog {
    Q_OBJECT
public:
    enum class Border {
        None,        // no caption, no frame
        Single,      // fixed size, normal caption
        Sizeable,    // sizing frame, normal caption
        Dialog,      // fixed size, dialog frame
        ToolWindow,  // fixed size, small caption
        SizeToolWin, // sizing frame, small caption
    };
    enum BorderIcon { SystemMenu = 0x1, Minimize = 0x2, Maximize = 0x4 };
    enum class Position { Designed, ScreenCenter };

    explicit Form(QWidget* parent = nullptr);

    // The form's hooks; the defaults do nothing.
    virtual void FormCreate();
    virtual void FormActivate();
    virtual void FormCloseQuery(bool& canClose);
    virtual void FormClose();

    // Makes the form visible, brings it to the front and activates it; its
    // activation step runs here when the focus comes from another window of ours.
    void showForm();
    void hideForm() { hide(); }
    // Asks the close query, runs FormClose, then hides the form; the main form
    // requests the end of the program instead, and a modal run ends with
    // mrCancel. Returns false when the close query refused.
    bool closeForm();

    // Shows the form modally and returns its modal result when the run ends.
    // A form that is already visible cannot be made modal.
    int showModal();
    bool isModalRunning() const { return modalRunning_; }
    int modalResult() const { return modalResult_; }
    // In a modal run, a result other than mrNone ends it after the event
    // being handled.
    void setModalResult(int result);
    // Clicking the button sets this modal result (after its click handler).
    void setButtonModalResult(QAbstractButton* button, int result);
    // The button that Esc presses; without one, Esc does nothing.
    void setCancelButton(QAbstractButton* button) { cancelButton_ = button; }
    // Where the focus of a control being disabled goes, while this control
    // can take it; nullptr (the default) leaves the form without a focused control.
    void setFocusFallback(QWidget* widget) { focusFallback_ = widget; }

    // Call after the form's size is set.
    void setBorder(Border border, int icons = SystemMenu | Minimize | Maximize);
    // The frame the window manager puts around the form. Until the form has
    // been on screen long enough for Qt to hear of its own (on X11 not yet
    // when it is first activated), the frame last seen on a window of its
    // kind or of ours.
    QMargins windowFrame() const;
    void setStayOnTop(bool onTop);
    // A form centred on the screen is centred, frame included, at every
    // showing; the working form only at its first.
    void setPosition(Position position) { position_ = position; }

    // What this window derives from its state for its controls (which
    // commands can be used). It runs from the event loop once after any
    // number of requests, and only while the window can be seen: a program
    // waiting in the tray never wakes for it. When the window comes back it
    // runs at once, before the window is painted or takes any input.
    void setRefresh(std::function<void()> refresh);
    // Asks for the refresh after a change it depends on.
    void requestRefresh();

signals:
    // The refresh ran.
    void refreshed();

public:

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void endModalRun();
    void followVisibility();

    void runRefresh();

    std::function<void()> refresh_;
    QTimer refreshTimer_;
    bool refreshWanted_ = false;
    bool seen_ = false;

    QAbstractButton* cancelButton_ = nullptr;
    QPointer<QWidget> focusFallback_;
    Position position_ = Position::Designed;
    bool shownBefore_ = false;
    bool modalRunning_ = false;
    bool modalEndQueued_ = false;
    int modalResult_ = mrNone;
};

} // namespace vistrel::ui
