// The windows created as the program creates them, with the settings file in
// a folder of the test's own: start-up, the splash's hand-over, and the ways
// the program ends.
#include "ModalWait.h"
#include "WindowTestBase.h"
#include "forms/AboutWindow.h"
#include "forms/AutomaticExportDialog.h"
#include "forms/CreditsWindow.h"
#include "forms/FormCreation.h"
#include "forms/FullView.h"
#include "forms/HalfLifeFolderDialog.h"
#include "forms/HelpViewer.h"
#include "forms/MainWindow.h"
#include "forms/NewFolderDialog.h"
#include "forms/OutputFolderDialog.h"
#include "forms/ProgramServices.h"
#include "forms/SplashWindow.h"
#include "toolkit/Application.h"
#include "toolkit/FakeMessageService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <csignal>

using namespace vistrel::ui;
using vistrel::test::whenModal;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Calls `hidden` whenever a watched window is hidden.
class HideWatch : public QObject {
public:
    explicit HideWatch(std::function<void()> hidden)
        : hidden_(std::move(hidden))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            hidden_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> hidden_;
};

} // namespace

class FormsTest : public vistrel::test::WindowTestBase {
    Q_OBJECT

private slots:
    void init() { startWindowTest(); }
    void cleanup() { endWindowTest(); }

    void startUpCreatesTheSettingsFile()
    {
        createForms();
        QCOMPARE(readFile(settingsPath_), QByteArray("\r\n"));
        QVERIFY(messages_.calls().empty());
        QVERIFY(!Form1->stopAutomaticExportButton->isEnabled());
        QCOMPARE(app_->mainForm(), Form8);
        QCOMPARE(app_->workingForm(), Form1);
        for (const Form* form : app_->forms())
            QVERIFY2(!form->isVisible(), qPrintable(form->objectName()));
    }

    void everyWindowCanBeShownOnTheHeadlessPlatform()
    {
        // Tool windows and stay-on-top windows make Qt raise them, which the
        // headless platform answers with a (here fatal) warning.
        createForms();
        useExistingFolders();
        for (Form* form : app_->forms()) {
            form->showForm();
            QVERIFY2(form->isVisible(), qPrintable(form->objectName()));
            form->hideForm();
        }
    }

    void startUpGoesOnWhenTheSettingsFileCannotBeCreated()
    {
        // A folder replaced by a file: no permission bits involved, so this
        // holds for root too.
        writeFile(dir_->filePath(QStringLiteral("folder")), "not a folder");
        settingsPath_ = dir_->filePath(QStringLiteral("folder/Vistrel.ini"));
        createForms();
        QCOMPARE(messages_.calls().size(), size_t(1));
        const auto& box = messages_.calls().front();
        QCOMPARE(box.text, QStringLiteral("Datei %1 kann nicht erstellt werden.").arg(settingsPath_));
        QCOMPARE(box.title, Application::title());
        QCOMPARE(box.icon, MessageIcon::Error);
        QCOMPARE(box.buttons, MessageButtons::Ok);
        QVERIFY(!Form1->stopAutomaticExportButton->isEnabled());
        QCOMPARE(Form1->state->settingsText().text(), std::string("\r\n"));
        QVERIFY(Form10 != nullptr);
    }

    void splashHandsOverToTheMainWindowOnce()
    {
        createForms();
        useExistingFolders();
        Form8->handOverTimer->setInterval(20);
        std::vector<Form*> activated;
        bool splashUpDuringActivation = false;
        connect(app_.get(), &Application::formActivated, this, [&](Form* form) {
            activated.push_back(form);
            splashUpDuringActivation = Form8->isVisible();
        });

        // Let the loop run well past the hand-over, then end it.
        bool splashShownByRun = false;
        QTimer::singleShot(0, [&] { splashShownByRun = Form8->isVisible(); });
        QTimer::singleShot(300, [&] { app_->terminate(); });
        app_->run();

        QVERIFY(splashShownByRun);
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form8->isVisible());
        QVERIFY(!Form8->handOverTimer->isActive());
        QCOMPARE(activated, std::vector<Form*>{Form1});
        QVERIFY(splashUpDuringActivation);
    }

    void closingTheSplashEndsWithoutSaving()
    {
        createForms();
        writeFile(settingsPath_, "kept");
        Form8->handOverTimer->setInterval(20);
        QTimer::singleShot(0, [] { Form8->close(); });
        app_->run();
        QVERIFY(app_->terminated());
        QTest::qWait(60);
        QVERIFY(!Form1->isVisible());
        QCOMPARE(readFile(settingsPath_), QByteArray("kept"));
    }

    void exitSavesAndEndsTheProgram()
    {
        createForms();
        useExistingFolders();
        Form1->showForm();
        Form2->showForm();
        Form1->exitButton->click();
        QCOMPARE(readFile(settingsPath_), QFile::encodeName(outputDir_ + QStringLiteral("\r\n") + halfLifeDir_));
        QVERIFY(app_->terminated());
        QVERIFY(!Form1->isVisible());
        QVERIFY(!Form2->isVisible());
        QVERIFY(messages_.calls().empty());
    }

    void aFailedSaveKeepsTheProgramRunning()
    {
        createForms();
        useExistingFolders();
        Form1->showForm();
        writeFile(dir_->filePath(QStringLiteral("folder")), "not a folder");
        settingsPath_ = dir_->filePath(QStringLiteral("folder/Vistrel.ini"));
        const QString expected = QStringLiteral("Datei %1 kann nicht erstellt werden.").arg(settingsPath_);

        // The Exit button, the window's close box and the session manager's
        // question all save, and all stop at the failure.
        Form1->exitButton->click();
        Form1->close();
        app_->queryEndSession();
        QCOMPARE(messages_.calls().size(), size_t(3));
        for (const auto& box : messages_.calls()) {
            QCOMPARE(box.text, expected);
            QCOMPARE(box.icon, MessageIcon::Error);
        }
        QVERIFY(Form1->isVisible());
        QVERIFY(!app_->terminated());

        // Once the file can be written, the close box ends the program.
        settingsPath_ = dir_->filePath(QStringLiteral("Vistrel.ini"));
        Form1->state->setOutputFolder("/out");
        Form1->close();
        QCOMPARE(readFile(settingsPath_), QByteArray("/out\r\n") + QFile::encodeName(halfLifeDir_));
        QVERIFY(app_->terminated());
    }

    // The desktop session ends while the main window is up or a window runs
    // modally over it: the program saves and its loop ends with 0, as it
    // does with the main window alone. A session manager first has the
    // program save (commitDataRequest), then tells it to go, which Qt hands
    // to the application as a Quit event sent to it; Wayland sessions and
    // systemd-logind send SIGTERM. The rows open Help (F1), About (F2), and
    // the credits over About, as the user does, and end the session from
    // inside the innermost modal run.
    void theSessionEndsWhateverWindowIsOpen_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("bySignal");
        for (const char* opened : {"", "Help", "About", "About, Credits"}) {
            const QString name = *opened != '\0' ? QString::fromLatin1(opened) : QStringLiteral("main window");
            QTest::newRow(qPrintable(name + QStringLiteral(": session manager"))) << QString::fromLatin1(opened) << false;
            QTest::newRow(qPrintable(name + QStringLiteral(": SIGTERM"))) << QString::fromLatin1(opened) << true;
        }
    }
    void theSessionEndsWhateverWindowIsOpen()
    {
        QFETCH(QString, opened);
        QFETCH(bool, bySignal);
        writeFile(dir_->filePath(QStringLiteral("ReadMe.txt")), "Help");
        programServices().helpFolders = [this] { return QStringList{dir_->path()}; };
        createForms();
        useExistingFolders();
        Form8->handOverTimer->setInterval(20);

        std::vector<Form*> modals;
        if (opened.contains(QStringLiteral("Help")))
            modals.push_back(Form9);
        if (opened.contains(QStringLiteral("About")))
            modals.push_back(Form6);
        if (opened.contains(QStringLiteral("Credits")))
            modals.push_back(Form10);

        // A modal window that goes while the program goes on means the end
        // of the session was lost: the program would stay until the session
        // manager gave up on it. Say so and end the run, rather than leave
        // the test waiting.
        bool modalClosedWhileRunning = false;
        HideWatch watch([&] {
            if (!app_->terminated() && !modalClosedWhileRunning) {
                modalClosedWhileRunning = true;
                app_->terminate();
            }
        });
        for (Form* form : modals)
            form->installEventFilter(&watch);

        const auto endSession = [&] {
            // Only a save from here on leaves the settings as they should be.
            writeFile(settingsPath_, "STALE");
            if (bySignal) {
                QCOMPARE(::raise(SIGTERM), 0);
                return;
            }
            app_->queryEndSession();
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quit);
        };
        // Each window opens from the one before it once that one runs.
        std::function<void(size_t)> openFrom = [&](size_t next) {
            if (next == modals.size()) {
                endSession();
                return;
            }
            Form* form = modals[next];
            whenModal(form, [&, next] { openFrom(next + 1); });
            if (form == Form9)
                Form1->onHelpMenu();
            else if (form == Form6)
                Form1->onAboutMenu();
            else
                Form6->onCredits();
        };
        bool started = false;
        connect(app_.get(), &Application::formActivated, this, [&](Form* form) {
            if (form != Form1 || started)
                return;
            started = true;
            QTimer::singleShot(0, this, [&] { openFrom(0); });
        });

        QCOMPARE(app_->run(), 0);

        QVERIFY(started);
        QVERIFY2(!modalClosedWhileRunning, "the program went on after the session ended");
        QVERIFY(app_->terminated());
        QCOMPARE(readFile(settingsPath_), QFile::encodeName(outputDir_ + QStringLiteral("\r\n") + halfLifeDir_));
        for (Form* form : modals)
            QVERIFY2(!form->isVisible(), qPrintable(form->objectName()));
        QVERIFY(messages_.calls().empty());
    }

private:
    // Settings that name two folders that exist, so that showing the main
    // window asks for nothing.
    void useExistingFolders()
    {
        outputDir_ = dir_->filePath(QStringLiteral("shots"));
        halfLifeDir_ = dir_->filePath(QStringLiteral("Half-Life"));
        QVERIFY(QDir().mkpath(outputDir_));
        QVERIFY(QDir().mkpath(halfLifeDir_));
        Form1->state->setOutputFolder(QFile::encodeName(outputDir_).toStdString());
        Form1->state->setHalfLifeFolder(QFile::encodeName(halfLifeDir_).toStdString());
    }

    void createForms()
    {
        app_ = std::make_unique<Application>();
        createAllForms(*app_);
    }

    QString outputDir_;
    QString halfLifeDir_;
};

int runFormsTest(int argc, char** argv)
{
    FormsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FormsTest.moc"
