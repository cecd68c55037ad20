#include "toolkit/Application.h"

#include "core/SettingsText.h"
#include "toolkit/Fonts.h"
#include "toolkit/Form.h"
#include "toolkit/ShownText.h"
#include "toolkit/TerminationSignals.h"
#include "toolkit/ToolTips.h"
#include "toolkit/platform/WindowSystem.h"

#include <QApplication>
#include <QFile>
#include <QWindow>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <algorithm>

namespace vistrel::ui {

Application* Application::instance_ = nullptr;

namespace {

// The working form's window, made now if the form has never been shown.
QWindow* ownerWindow(Form* workingForm)
{
    if (workingForm == nullptr)
        return nullptr;
    workingForm->winId();
    return workingForm->windowHandle();
}

} // namespace

Application::Application()
{
    instance_ = this;
    QGuiApplication::setQuitOnLastWindowClosed(false);
    installFonts();
    installToolTipWrapping();
    connect(qApp, &QGuiApplication::focusWindowChanged, &tracker_, &ActivationTracker::focusWindowChanged);
    connect(&tracker_, &ActivationTracker::activated, this, &Application::onActivated);
#if QT_CONFIG(sessionmanager)
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { queryEndSession(); });
    connect(qApp, &QGuiApplication::saveStateRequest, this, [](QSessionManager& manager) {
        QString executable;
        try {
            executable = QFile::decodeName(QByteArray::fromStdString(executablePath()));
        } catch (const std::exception&) {
            executable = QCoreApplication::applicationFilePath();
        }
        manager.setRestartCommand(restartCommand(manager.restartCommand(), executable));
    });
#endif
    qApp->installEventFilter(this);
}

Application::~Application()
{
    destroying_ = true;
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(qApp, nullptr, &tracker_, nullptr);
    disconnect(&tracker_, nullptr, this, nullptr);
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
        delete *it;
    if (instance_ == this)
        instance_ = nullptr;
}

QString Application::title()
{
    static const QString cached = [] {
        try {
            return shownText(applicationTitle(executablePath()));
        } catch (const std::exception&) {
            return QCoreApplication::applicationName();
        }
    }();
    return cached;
}

QStringList Application::restartCommand(QStringList command, const QString& executable)
{
    if (executable.isEmpty())
        return command;
    if (command.isEmpty())
        command.append(executable);
    else
        command.front() = executable;
    return command;
}

void Application::adopt(Form* form)
{
    forms_.push_back(form);
    if (mainForm_ == nullptr)
        mainForm_ = form;
}

void Application::created(Form* form)
{
    guarded([&] { form->FormCreate(); });
}

int Application::run()
{
    if (!terminated_ && showMainForm_ && mainForm_ != nullptr)
        guarded([&] { mainForm_->showForm(); });
    if (terminated_)
        return 0;
    TerminationSignals endSignals;
    connect(&endSignals, &TerminationSignals::received, this, &Application::endBySignal);
    running_ = true;
    QApplication::exec();
    running_ = false;
    return 0;
}

void Application::endBySignal()
{
    whenIdle([this] {
        if (terminated_)
            return;
        // What the close box does (Form::closeEvent), also while the window
        // is hidden in the tray.
        Form* form = workingForm_ != nullptr ? workingForm_ : mainForm_;
        if (form != nullptr)
            guarded([&] { form->closeForm(); });
        // The close button leaves the program running when the settings
        // cannot be saved; a session that ends does not wait for the user,
        // and neither does the program (the error box has been answered by
        // now).
        terminate();
    });
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    // The session manager's order to go (and any other request to quit the
    // application) reaches us as this event. Left to Qt, it would close the
    // windows one by one, stop at a modal dialog, which only ends its run
    // when asked to close, and then be dropped because windows are still
    // up: the program would stay until the session manager gave up on it
    // and cut the connection, which kills it.
    if (watched == qApp && event->type() == QEvent::Quit) {
        endBySignal();
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void Application::terminate()
{
    terminated_ = true;
    // Outside run() there is no loop of ours to end; asking Qt to quit then
    // would only make the next event loop return at once.
    if (running_)
        QCoreApplication::exit(0);
}

void Application::bringForward(Form* form, bool requestFocus)
{
    // A window behind a modal dialog stays there: showing it again (as a
    // dialog's "OK" does for the main window) is no activation.
    if (isBlockedByModal(form->windowHandle()))
        return;
    if (windowSystem().hasStackingOrder())
        form->raise();
    if (requestFocus)
        form->activateWindow();
    tracker_.broughtForward(form->windowHandle());
}

void Application::bringBack(Form* form)
{
    form->show();
    if (windowSystem().hasStackingOrder())
        form->raise();
    form->activateWindow();
    tracker_.broughtBack(form->windowHandle());
}

int Application::execBox(QDialog& box)
{
    box.setWindowModality(Qt::ApplicationModal);
    Application* app = instance();
    QPointer<QWindow> previous = app != nullptr ? app->tracker_.activeWindow() : nullptr;
    // Owned by the application, the box has no entry of its own in the
    // taskbar: it belongs to the window it opens over, else to the working
    // window (listed in its place while that is hidden in the tray).
    QWindow* owner = previous && previous->isVisible() ? previous.data()
                                                        : ownerWindow(app != nullptr ? app->workingForm_ : nullptr);
    if (owner != nullptr) {
        box.winId();
        if (box.windowHandle() != nullptr)
            box.windowHandle()->setTransientParent(owner);
        windowSystem().setSkipTaskbar(&box, app != nullptr && app->workingForm_ != nullptr && app->workingForm_->isVisible());
    }
    const int result = box.exec();
    if (app != nullptr && previous && previous->isVisible()) {
        previous->requestActivate();
        app->tracker_.broughtForward(previous);
    }
    return result;
}

void Application::bringToFront(const QString& activationToken)
{
    whenIdle([this, activationToken] { bringToFrontNow(activationToken); });
}

void Application::bringToFrontNow(const QString& activationToken)
{
    // A modal box has the focus while it runs, whatever window is named.
    const auto activateWith = [&activationToken](Form* form, bool justShown) {
        QWindow* window = QGuiApplication::modalWindow();
        if (window == nullptr && form != nullptr)
            window = form->windowHandle();
        if (activationToken.isEmpty() || window == nullptr)
            return;
        if (justShown)
            windowSystem().activateWithTokenWhenShown(window, activationToken);
        else
            windowSystem().activateWithToken(window, activationToken);
    };
    if (restoreFromTray_) {
        bool restored = false;
        guarded([&] { restored = restoreFromTray_(); });
        if (restored) {
            activateWith(workingForm_ != nullptr ? workingForm_ : mainForm_, true);
            emit broughtToFront();
            return;
        }
    }
    for (Form* form : forms_) {
        if (form->isVisible() && form->isMinimized())
            form->showNormal();
    }
    Form* target = formOf(tracker_.lastWindow());
    if (target == nullptr || !target->isVisible()) {
        target = nullptr;
        for (auto it = modalForms_.rbegin(); it != modalForms_.rend() && target == nullptr; ++it) {
            if (*it && (*it)->isVisible())
                target = *it;
        }
    }
    if (target == nullptr && workingForm_ != nullptr && workingForm_->isVisible())
        target = workingForm_;
    if (target == nullptr && mainForm_ != nullptr && mainForm_->isVisible())
        target = mainForm_;
    if (target != nullptr) {
        // Where the token alone asks for the focus (X11), Qt's own request,
        // made with an older time, would only be refused first.
        const bool tokenAlone = !activationToken.isEmpty() && windowSystem().activatesWithTokenAlone(activationToken);
        guarded([&] { bringForward(target, !tokenAlone); });
        activateWith(target, false);
    }
    emit broughtToFront();
}

void Application::queryEndSession()
{
    whenIdle([this] { queryEndSessionNow(); });
}

void Application::queryEndSessionNow()
{
    for (Form* form : forms_) {
        guarded([&] {
            bool canClose = true;
            form->FormCloseQuery(canClose);
        });
    }
}

void Application::formShowing(Form* form)
{
    // The program has one taskbar entry, the working window's: every other
    // window belongs to it (is transient for it) and, while the working
    // window is on screen, asks to be left out of the taskbar. Shown alone,
    // the splash keeps the entry. A window of the normal type, the full view
    // with its minimise and maximise boxes, keeps an entry of its own: it is
    // the one other window a user switches to and from. A window that
    // already belongs to another (a child of a dialog) stays with it.
    if (form == workingForm_) {
        listInTaskbar(true);
        return;
    }
    if (form->windowType() == Qt::Window || form->windowHandle() == nullptr)
        return;
    if (form->windowHandle()->transientParent() == nullptr) {
        if (QWindow* owner = ownerWindow(workingForm_))
            form->windowHandle()->setTransientParent(owner);
    }
    // Some window managers list transient windows all the same.
    windowSystem().setSkipTaskbar(form, workingForm_ != nullptr && workingForm_->isVisible());
}

void Application::listInTaskbar(bool workingFormShown)
{
    // While the working window is away (in the tray), the windows left on
    // screen need an entry of their own; when it comes, they give theirs up.
    for (Form* form : forms_) {
        if (form != workingForm_ && form->isVisible() && form->windowType() != Qt::Window)
            windowSystem().setSkipTaskbar(form, workingFormShown);
    }
}

void Application::formHidden(Form* form)
{
    if (destroying_ || terminated_)
        return;
    if (form == workingForm_)
        listInTaskbar(false);
    // Only a window that had the focus hands it on; one hidden in the
    // background leaves the focus where it is.
    if (form->windowHandle() == nullptr || tracker_.activeWindow() != form->windowHandle())
        return;
    // As Windows does for owned windows: the focus goes to the modal dialog
    // still running, else to the window the user works in.
    Form* target = nullptr;
    for (auto it = modalForms_.rbegin(); it != modalForms_.rend() && target == nullptr; ++it) {
        if (*it && *it != form && (*it)->isVisible())
            target = *it;
    }
    // A minimised window stays minimised: activating it would make the
    // window manager restore it.
    if (target == nullptr && workingForm_ != nullptr && workingForm_ != form && workingForm_->isVisible()
        && !workingForm_->isMinimized())
        target = workingForm_;
    if (target != nullptr)
        bringForward(target);
}

void Application::modalStarted(Form* form)
{
    modalForms_.emplace_back(form);
}

void Application::modalEnded(Form* form)
{
    modalForms_.erase(std::remove_if(modalForms_.begin(), modalForms_.end(),
                                     [form](const QPointer<Form>& f) { return f.isNull() || f == form; }),
                      modalForms_.end());
}

Form* Application::formOf(const QWindow* window) const
{
    if (window == nullptr)
        return nullptr;
    for (Form* form : forms_) {
        if (form->windowHandle() == window)
            return form;
    }
    return nullptr;
}

void Application::onActivated(QWindow* window)
{
    if (destroying_ || terminated_)
        return;
    Form* form = formOf(window);
    if (form == nullptr)
        return;
    if (BusyScope::active()) {
        heldActivation_ = form;
        return;
    }
    guarded([&] { form->FormActivate(); });
    emit formActivated(form);
}

void Application::whenIdle(std::function<void()> action)
{
    if (!BusyScope::active()) {
        action();
        return;
    }
    heldActions_.push_back(std::move(action));
}

void Application::runLater(std::function<void()> action)
{
    if (BusyScope::active()) {
        heldActions_.push_back(std::move(action));
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, action = std::move(action)]() mutable {
            if (destroying_)
                return;
            if (BusyScope::active()) {
                heldActions_.push_back(std::move(action));
                return;
            }
            guarded([&] { action(); });
        },
        Qt::QueuedConnection);
}

void Application::busyEnded()
{
    // After the command's handler has returned, as a request or a focus
    // change reported while the thread was busy would have been handled.
    if (!heldActions_.empty()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (destroying_ || BusyScope::active())
                    return;
                std::vector<std::function<void()>> actions;
                actions.swap(heldActions_);
                for (auto& action : actions)
                    guarded([&] { action(); });
            },
            Qt::QueuedConnection);
    }
    if (heldActivation_.isNull())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            Form* form = heldActivation_.data();
            heldActivation_ = nullptr;
            if (form == nullptr || destroying_ || terminated_ || BusyScope::active())
                return;
            if (tracker_.activeWindow() != form->windowHandle())
                return;
            guarded([&] { form->FormActivate(); });
            emit formActivated(form);
        },
        Qt::QueuedConnection);
}

} // namespace vistrel::ui
