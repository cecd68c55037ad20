// The application object of the window layer: it creates the windows in their
// order, knows which of them is the application's main window (the first one
// created: closing it ends the program, and the event loop shows it when it
// starts), runs and ends the event loop, and delivers activations to forms.
//
// Windows are created once and only hidden when closed; Qt's "quit when the
// last window closes" is off.
#pragma once

#include "toolkit/ActivationTracker.h"
#include "toolkit/ErrorBox.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vistrel::ui {

class Form;

class Application : public QObject {
    Q_OBJECT
public:
    // Needs a QApplication. There is one Application at a time.
    Application();
    // Destroys the forms, the last created first. References to them are
    // left as they are, as the program ends here.
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* instance() { return instance_; }

    // The executable's file name cut at its first ".", every letter after the
    // first in lower case: the caption of the error box and of the
    // single-instance message.
    static QString title();

    // Creates a form hidden and runs its creation step, both under the guard.
    // The reference is set before the creation step runs, so that a form can
    // be reached through its global from there on.
    template <class T>
    void createForm(T*& instance)
    {
        instance = nullptr;
        guarded([&] {
            instance = new T();
            adopt(instance);
        });
        if (instance != nullptr)
            created(instance);
    }

    const std::vector<Form*>& forms() const { return forms_; }
    // The first form created.
    Form* mainForm() const { return mainForm_; }
    // The window the user works in: activated when another window of ours
    // closes, and brought forward when a second copy of the program starts.
    Form* workingForm() const { return workingForm_; }
    void setWorkingForm(Form* form) { workingForm_ = form; }

    // Whether run() shows the main form before it dispatches events.
    bool showMainForm() const { return showMainForm_; }
    void setShowMainForm(bool show) { showMainForm_ = show; }

    // Shows the main form unless told not to, then dispatches events until
    // termination is requested. Returns at once when it already was. While
    // it runs, the signals that end a session run endBySignal().
    int run();
    // Ends the event loop (and any modal run inside it) after the event being
    // handled. Requested before run(), it makes run() return at once.
    void terminate();
    bool terminated() const { return terminated_; }
    bool isRunning() const { return running_; }

    ActivationTracker& activation() { return tracker_; }

    // Brings a form to the front and activates it; its activation step runs
    // here when the focus comes from another window of ours. Without
    // requestFocus the caller asks the window system for the focus itself.
    void bringForward(Form* form, bool requestFocus = true);
    // Shows a form that the program had put away in the tray or the taskbar,
    // brings it to the front and runs its activation step: the focus comes
    // from the icon the user reached for, which is ours.
    void bringBack(Form* form);

    // Runs a box owned by the application (a message box): modal over every
    // window, and on its end the focus goes back to the window it was opened
    // over, which is no activation of that window.
    static int execBox(QDialog& box);

    // Another copy asked us to come forward: brings the program back from the
    // tray when it sits there, else restores minimised windows and activates
    // the window the user had last. On Wayland the window shows the
    // compositor activationToken, which the other copy got for the user's
    // last input; without it the compositor may leave the window behind.
    void bringToFront(const QString& activationToken = {});
    // What brings the program back from the tray: returns false when the
    // program is not in the tray, so that nothing was done.
    void setRestoreFromTray(std::function<bool()> restore) { restoreFromTray_ = std::move(restore); }

    // SIGTERM, SIGHUP or SIGINT arrived (the session or the terminal ends),
    // or the session manager told the program to go: the working window is
    // closed as by its close button, which saves the settings, and the
    // program ends whatever that close did and whatever window is open.
    void endBySignal();

    // The session manager asks whether we may end: every form's close query
    // runs (the main window saves its settings there).
    void queryEndSession();

    // The command the session manager runs to start the program again at
    // the next login: command (Qt's, whose first word is the name the
    // program was started by, "./Vistrel" as well) with that word replaced
    // by executable, the program's full path, since the session manager
    // starts it from a folder of its own.
    static QStringList restartCommand(QStringList command, const QString& executable);

    // Called by forms.
    void formShowing(Form* form);
    void formHidden(Form* form);
    // Runs action now, or, while a long command keeps the windows alive
    // (BusyScope), once that command has returned: a request that reaches the
    // program meanwhile (a signal, a second copy, a click on the tray icon)
    // is neither run inside the command nor lost. Held actions run in the
    // order they came.
    void whenIdle(std::function<void()> action);
    // Runs action from the event loop once the event being handled is done,
    // and never inside a long command: posted before one began and reached
    // inside it, or posted meanwhile, it waits for that command's end like
    // whenIdle. For work that must not run inside a window system's event
    // (a window minimised, which then goes to the tray).
    void runLater(std::function<void()> action);

    // Called when the last BusyScope ends: an activation step and the actions
    // held back during the command run once the command has returned.
    void busyEnded();
    void modalStarted(Form* form);
    void modalEnded(Form* form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // After a form's activation step has run.
    void formActivated(vistrel::ui::Form* form);
    // After bringToFront().
    void broughtToFront();

private:
    void bringToFrontNow(const QString& activationToken);
    void queryEndSessionNow();
    void adopt(Form* form);
    void created(Form* form);
    void onActivated(QWindow* window);
    void listInTaskbar(bool workingFormShown);
    Form* formOf(const QWindow* window) const;

    static Application* instance_;

    std::vector<Form*> forms_;
    Form* mainForm_ = nullptr;
    Form* workingForm_ = nullptr;
    std::vector<QPointer<Form>> modalForms_;
    std::function<bool()> restoreFromTray_;
    QPointer<Form> heldActivation_;
    std::vector<std::function<void()>> heldActions_;
    ActivationTracker tracker_;
    bool showMainForm_ = true;
    bool terminated_ = false;
    bool running_ = false;
    bool destroying_ = false;
};

} // namespace vistrel::ui
