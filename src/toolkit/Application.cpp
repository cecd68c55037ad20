#include "toolkit/Application.h"

#include "core/SettingsText.h"
#include "toolkit/Fonts.h"
#include "toolkit/Form.h"
#include "toolkit/WindowSystem.h"

#include <QApplication>
#include <QFile>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <algorithm>

namespace vistrel::ui {

Application* Application::instance_ = nullptr;

Application::Application()
{
    instance_ = this;
    QGuiApplication::setQuitOnLastWindowClosed(false);
    installFonts();
    connect(qApp, &QGuiApplication::focusWindowChanged, &tracker_, &ActivationTracker::focusWindowChanged);
    connect(&tracker_, &ActivationTracker::activated, this, &Application::onActivated);
#if QT_CONFIG(sessionmanager)
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { queryEndSession(); });
#endif
}

Application::~Application()
{
    destroying_ = true;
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
            return QFile::decodeName(QByteArray::fromStdString(applicationTitle(executablePath())));
        } catch (const std::exception&) {
            return QCoreApplication::applicationName();
        }
    }();
    return cached;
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
    running_ = true;
    QApplication::exec();
    running_ = false;
    return 0;
}

void Application::terminate()
{
    terminated_ = true;
    // Outside run() there is no loop of ours to end; asking Qt to quit then
    // would only make the next event loop return at once.
    if (running_)
        QCoreApplication::exit(0);
}

void Application::bringForward(Form* form)
{
    // A window behind a modal dialog stays there: showing it again (as a
    // dialog's "OK" does for the main window) is no activation.
    if (isBlockedByModal(form->windowHandle()))
        return;
    if (hasStackingOrder())
        form->raise();
    form->activateWindow();
    tracker_.broughtForward(form->windowHandle());
}

void Application::bringBack(Form* form)
{
    form->show();
    if (hasStackingOrder())
        form->raise();
    form->activateWindow();
    tracker_.broughtBack(form->windowHandle());
}

int Application::execBox(QDialog& box)
{
    box.setWindowModality(Qt::ApplicationModal);
    Application* app = instance();
    QPointer<QWindow> previous = app != nullptr ? app->tracker_.activeWindow() : nullptr;
    const int result = box.exec();
    if (app != nullptr && previous && previous->isVisible()) {
        previous->requestActivate();
        app->tracker_.broughtForward(previous);
    }
    return result;
}

void Application::bringToFront()
{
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
    if (target != nullptr)
        guarded([&] { bringForward(target); });
    emit broughtToFront();
}

void Application::queryEndSession()
{
    for (Form* form : forms_) {
        guarded([&] {
            bool canClose = true;
            form->FormCloseQuery(canClose);
        });
    }
}

void Application::formHidden(Form* form)
{
    if (destroying_ || terminated_)
        return;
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

void Application::busyEnded()
{
    if (heldActivation_.isNull())
        return;
    // After the command's handler has returned, as a focus change reported
    // while the thread was busy would have been handled.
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
