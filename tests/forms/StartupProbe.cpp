// The program's own start-up (src/Project1.cpp, built into this executable
// under the entry name vistrelMain) with message boxes answered by a script,
// reporting on stdout what a user would have seen. The single-instance tests
// start it as real processes.
//
// Lines written, tab-separated:
//   forms  <object names in creation order>  main=<name>   when the program's
//                                                         own loop runs
//   shown  <object name>                                   a window appeared
//   message  <title>  <text>  <icon>                       a box was shown
//   minimised                                              see below
//   output                   the output directory was changed, see below
//   front  visible=<0|1>  minimised=<0|1>   another copy asked us forward;
//                                           the state of the working window
// Environment:
//   VISTREL_PROBE_SPLASH_MS  the splash timer's interval instead of 3000 ms
//   VISTREL_PROBE_ANSWER_MS  how long a box stays open before it is answered
//   VISTREL_PROBE_MINIMISE   minimise the working window once it is shown
//   VISTREL_PROBE_OUTPUT     once the working window is shown, change the
//                            output directory to this, as its dialog would
//   VISTREL_PROBE_REAL_BOXES the program's own message boxes, answered by
//                            whoever drives the display; none is reported
#include "forms/MainWindow.h"
#include "forms/SplashWindow.h"
#include "toolkit/Application.h"
#include "toolkit/Form.h"
#include "toolkit/MessageService.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int vistrelMain(int argc, char** argv);

namespace {

void report(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

int envMs(const char* name)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : -1;
}

QString iconName(vistrel::ui::MessageIcon icon)
{
    switch (icon) {
    case vistrel::ui::MessageIcon::Warning:
        return QStringLiteral("warning");
    case vistrel::ui::MessageIcon::Error:
        return QStringLiteral("error");
    case vistrel::ui::MessageIcon::Information:
        return QStringLiteral("information");
    case vistrel::ui::MessageIcon::Question:
        return QStringLiteral("question");
    case vistrel::ui::MessageIcon::None:
        break;
    }
    return QStringLiteral("none");
}

class ScriptedMessages : public vistrel::ui::MessageService {
public:
    vistrel::ui::MessageAnswer show(const QString& title, const QString& text, vistrel::ui::MessageIcon icon,
                                    vistrel::ui::MessageButtons buttons) override
    {
        report(QStringList{QStringLiteral("message"), title, text, iconName(icon)}.join(QLatin1Char('\t')));
        // Left open for a while, the box runs the event loop as a real one does.
        if (const int ms = envMs("VISTREL_PROBE_ANSWER_MS"); ms > 0) {
            QEventLoop wait;
            QTimer::singleShot(ms, &wait, &QEventLoop::quit);
            wait.exec();
        }
        return buttons == vistrel::ui::MessageButtons::Ok ? vistrel::ui::MessageAnswer::Ok
                                                          : vistrel::ui::MessageAnswer::Yes;
    }
};

class WindowLog : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow()) {
            report(QStringLiteral("shown\t") + watched->objectName());
            if (watched == Form1 && qEnvironmentVariableIsSet("VISTREL_PROBE_OUTPUT")) {
                QTimer::singleShot(50, [] {
                    Form1->state->setOutputFolder(qgetenv("VISTREL_PROBE_OUTPUT").toStdString());
                    report(QStringLiteral("output"));
                });
            }
            if (watched == Form1 && qEnvironmentVariableIsSet("VISTREL_PROBE_MINIMISE")) {
                QTimer::singleShot(50, [] {
                    Form1->showMinimized();
                    report(QStringLiteral("minimised"));
                });
            }
        }
        return false;
    }
};

// Reports once the program's own loop runs. A message box shown during
// start-up runs a loop of its own first, which is not that loop: look again
// until it is, so that a copy which wrongly goes on past its start-up is seen.
void whenTheLoopRuns()
{
    auto* app = vistrel::ui::Application::instance();
    if (app == nullptr || !app->isRunning()) {
        QTimer::singleShot(10, qApp, &whenTheLoopRuns);
        return;
    }
    QStringList names;
    for (const vistrel::ui::Form* form : app->forms())
        names << form->objectName();
    report(QStringLiteral("forms\t") + names.join(QLatin1Char(' ')) + QStringLiteral("\tmain=")
           + (app->mainForm() != nullptr ? app->mainForm()->objectName() : QString()));
    QObject::connect(app, &vistrel::ui::Application::broughtToFront, app, [] {
        report(QStringLiteral("front\tvisible=%1\tminimised=%2")
                   .arg(int(Form1->isVisible()))
                   .arg(int(Form1->isMinimized())));
    });
}

void firstTurnOfTheLoop()
{
    if (const int ms = envMs("VISTREL_PROBE_SPLASH_MS"); ms >= 0 && Form8 != nullptr)
        Form8->handOverTimer->setInterval(ms);
    whenTheLoopRuns();
}

void observe()
{
    qApp->installEventFilter(new WindowLog(qApp));
    QTimer::singleShot(0, &firstTurnOfTheLoop);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(observe)

int main(int argc, char** argv)
{
    static ScriptedMessages messages;
    if (!qEnvironmentVariableIsSet("VISTREL_PROBE_REAL_BOXES"))
        vistrel::ui::setMessageService(&messages);
    return vistrelMain(argc, argv);
}
