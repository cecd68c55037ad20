// Decides when a window of ours gains activation, the moment at which a form's
// activation step runs.
//
// A step of the input focus from one window of ours to another is an
// activation, except when it comes back from a modal dialog or message box
// that has closed: the code that opened the box carries on instead. Focus that
// comes from another program (the window system reports no focus window in
// between) is not an activation either. Menus and tooltips take the focus
// without counting as windows.
//
// When our own code brings a window forward (showing a form, a form closing
// and handing the focus back), the step is taken at once rather than when the
// window system gets round to reporting it, so that an activation step runs
// inside the code that caused it; the later report is then no change.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace vistrel::ui {

// Whether a modal window that is neither this window nor one it belongs to
// (its parent or transient parent, all the way up) is open: such a window
// can neither take the focus nor come forward. A form not yet shown has no
// window and is not blocked.
bool isBlockedByModal(const QWindow* window);

class ActivationTracker : public QObject {
    Q_OBJECT
public:
    explicit ActivationTracker(QObject* parent = nullptr);

    // What the window system reports (QGuiApplication::focusWindowChanged).
    void focusWindowChanged(QWindow* window);
    // Our own code has brought this window to the front.
    void broughtForward(QWindow* window);
    // Our own code has brought this window back from where the user had put
    // the program away (the tray, the taskbar). The user reached for us
    // there, so this is an activation whatever had the focus before.
    void broughtBack(QWindow* window);

    // The window of ours that has the focus; null while another program has it.
    QWindow* activeWindow() const { return active_; }
    // The last window of ours that had the focus, also while another program has it.
    QWindow* lastWindow() const { return last_; }

signals:
    void activated(QWindow* window);

private:
    void step(QWindow* from, bool fromModal, QWindow* to);

    QPointer<QWindow> active_;
    QPointer<QWindow> last_;
    // Whether last_ was modal when it took the focus: a dialog's modality is
    // gone again by the time it has closed.
    bool lastModal_ = false;
};

} // namespace vistrel::ui
