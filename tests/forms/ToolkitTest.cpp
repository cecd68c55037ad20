// The window layer on its own, with small forms made here: creation order and
// the main form, closing and ending, modal runs, the error box and its guard,
// and when a form's activation step runs.
#include "ModalWait.h"
#include "core/Errors.h"
#include "toolkit/Application.h"
#include "toolkit/BusyScope.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/FakeMessageService.h"
#include "toolkit/Form.h"
#include "toolkit/platform/WindowSystem.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

using namespace vistrel;
using namespace vistrel::ui;

namespace {

class TestForm : public Form {
public:
    int activations = 0;
    int closeQueries = 0;
    int closes = 0;
    bool refuseClose = false;

    void FormActivate() override { ++activations; }
    void FormCloseQuery(bool& canClose) override
    {
        ++closeQueries;
        canClose = !refuseClose;
    }
    void FormClose() override { ++closes; }
};

class CreationFails : public Form {
public:
    void FormCreate() override { throw Error("Fehler beim Erzeugen"); }
};

class ConstructionFails : public Form {
public:
    ConstructionFails() { throw Error("Konstruktor-Fehler!"); }
};

using vistrel::test::whenModalOpens;

// A dialog with a field and a default OK button whose handler notes whether
// the dialog was still up, and can be told to fail.
struct ModalFixture {
    explicit ModalFixture(Application& app)
    {
        app.createForm(dialog);
        edit = new QLineEdit(dialog);
        ok = new QPushButton(QStringLiteral("OK"), dialog);
        ok->move(0, 30);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, dialog, [this] {
            guarded([this] {
                visibleInHandler = dialog->isVisible();
                if (throwInHandler)
                    throw Error("Fehler im Handler");
            });
        });
        dialog->setButtonModalResult(ok, mrOk);
    }

    TestForm* dialog = nullptr;
    QLineEdit* edit = nullptr;
    QPushButton* ok = nullptr;
    bool visibleInHandler = false;
    bool throwInHandler = false;
};

} // namespace

class ToolkitTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        setMessageService(&messages_);
        messages_.clear();
        app_ = std::make_unique<Application>();
    }
    void cleanup()
    {
        app_.reset();
        setMessageService(nullptr);
    }

    // A request from outside (a second copy, a tray click, a signal) that
    // comes while a long command keeps the windows alive runs once that
    // command's handler has returned, in the order the requests came; at
    // any other time it runs at once.
    void requestsDuringALongCommandWaitForItsEnd()
    {
        std::vector<int> ran;
        {
            BusyScope busy;
            app_->whenIdle([&] { ran.push_back(1); });
            app_->whenIdle([&] { ran.push_back(2); });
            QCoreApplication::processEvents();
            QVERIFY(ran.empty());
        }
        QVERIFY(ran.empty());
        QTRY_COMPARE(ran, (std::vector<int>{1, 2}));
        app_->whenIdle([&] { ran.push_back(3); });
        QCOMPARE(ran, (std::vector<int>{1, 2, 3}));
    }

    // What a long command does with what reaches the windows while it runs,
    // delivered as the window system delivers it, from the loop the command
    // pumps: clicks and keys on a form are dropped (nothing of them is left
    // for later), under the busy cursor; the close box is held and done once
    // the command has returned; work posted for later that falls inside the
    // command waits for its end; a window that is minimised still is.
    void theBusyRules()
    {
        TestForm* form = nullptr;
        TestForm* other = nullptr;
        app_->createForm(other); // the main form: closing it would end the program
        app_->createForm(form);
        auto* button = new QPushButton(QStringLiteral("Go"), form);
        auto* edit = new QLineEdit(form);
        edit->move(0, 40);
        form->showForm();
        QVERIFY(QTest::qWaitForWindowActive(form));
        edit->setFocus();
        int clicks = 0;
        connect(button, &QPushButton::clicked, form, [&] { ++clicks; });

        std::vector<QString> ran;
        bool busyCursor = false;
        bool visibleAfterClose = false;
        app_->runLater([&] { ran.push_back(QStringLiteral("posted before")); });
        {
            BusyScope busy;
            QMetaObject::invokeMethod(
                form,
                [&] {
                    busyCursor = QGuiApplication::overrideCursor() != nullptr
                                 && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
                    QTest::mouseClick(button, Qt::LeftButton);
                    QTest::mouseDClick(button, Qt::LeftButton);
                    QTest::keyClicks(edit, QStringLiteral("abc"));
                    QTest::keyClick(button, Qt::Key_Space);
                    form->windowHandle()->close();
                    visibleAfterClose = form->isVisible();
                    app_->runLater([&] { ran.push_back(QStringLiteral("posted meanwhile")); });
                    form->showMinimized();
                },
                Qt::QueuedConnection);
            QTest::qWait(20);
            busy.pump();
            QCOMPARE(clicks, 0);
            QCOMPARE(edit->text(), QString());
            QVERIFY(visibleAfterClose);
            QVERIFY(form->isMinimized());
            QCOMPARE(form->closes, 0);
            QVERIFY(ran.empty());
        }
        QVERIFY(busyCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QTRY_COMPARE(form->closes, 1);
        QVERIFY(!form->isVisible());
        QCOMPARE(ran, (std::vector<QString>{QStringLiteral("posted before"), QStringLiteral("posted meanwhile")}));
        QCOMPARE(clicks, 0);
        QCOMPARE(edit->text(), QString());

        // Afterwards input goes through again.
        form->showNormal();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QCOMPARE(edit->text(), QStringLiteral("abc"));
    }

    void errorBoxText_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Stream-Write-Fehler" << "Stream-Write-Fehler.";
        QTest::newRow("full stop") << "abc." << "abc.";
        QTest::newRow("'!' sorts before '.'") << "x!" << "x!";
        QTest::newRow("'-' sorts before '.'") << "Ende -" << "Ende -";
        QTest::newRow("'/' sorts after '.'") << "Pfad /tmp/" << "Pfad /tmp/.";
        QTest::newRow("digit") << "Fehler 9" << "Fehler 9.";
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("Größ") << QString::fromUtf8("Größ.");
        QTest::newRow("empty") << "" << "";
    }
    void errorBoxText()
    {
        QFETCH(QString, error);
        QFETCH(QString, shown);
        QCOMPARE(ui::errorBoxText(error), shown);
    }

    // A message that goes on after a caught failure says what it was.
    void failureTextSaysWhatFailed()
    {
        const auto textOf = [](auto&& thrower) {
            try {
                thrower();
            } catch (...) {
                return ui::failureText(std::current_exception());
            }
            return QString();
        };
        QCOMPARE(textOf([] { throw std::bad_alloc(); }), QStringLiteral("There is not enough memory left"));
        QCOMPARE(textOf([] { throw Error("The file /x cannot be opened"); }), QStringLiteral("The file /x cannot be opened"));
        QCOMPARE(textOf([] { throw 42; }), QStringLiteral("Unknown error"));
    }

    void failuresAreShownAndTheProgramGoesOn()
    {
        // Window creation: the form whose creation step fails still exists;
        // the one whose construction fails does not; creation goes on.
        TestForm* first = nullptr;
        CreationFails* second = nullptr;
        ConstructionFails* third = nullptr;
        TestForm* fourth = nullptr;
        app_->createForm(first);
        app_->createForm(second);
        app_->createForm(third);
        app_->createForm(fourth);
        QVERIFY(second != nullptr);
        QVERIFY(third == nullptr);
        QVERIFY(fourth != nullptr);
        QCOMPARE(app_->forms().size(), size_t(3));

        // An event handler and a timer handler that throw.
        auto* button = new QPushButton(first);
        connect(button, &QPushButton::clicked, first,
                [] { guarded([] { throw StreamWriteError("Stream-Write-Fehler"); }); });
        button->click();
        QTimer::singleShot(0, [] { guarded([] { throw 42; }); });
        bool laterEventRan = false;
        QTimer::singleShot(20, [&] { laterEventRan = true; });
        QTRY_VERIFY(laterEventRan);

        const auto& calls = messages_.calls();
        QCOMPARE(calls.size(), size_t(4));
        const QStringList texts{calls[0].text, calls[1].text, calls[2].text, calls[3].text};
        QCOMPARE(texts, (QStringList{"Fehler beim Erzeugen.", "Konstruktor-Fehler!", "Stream-Write-Fehler.",
                                     "Unknown error."}));
        for (const auto& call : calls) {
            QCOMPARE(call.title, Application::title());
            QCOMPARE(call.icon, MessageIcon::Error);
            QCOMPARE(call.buttons, MessageButtons::Ok);
        }
        QVERIFY(!app_->terminated());
    }

    void firstFormIsMainAndClosingItEnds()
    {
        TestForm* splash = nullptr;
        TestForm* other = nullptr;
        app_->createForm(splash);
        app_->createForm(other);
        QCOMPARE(app_->mainForm(), splash);
        QCOMPARE(app_->forms(), (std::vector<Form*>{splash, other}));
        QVERIFY(!splash->isVisible() && !other->isVisible());

        // Another form only hides, after its close query and close handler.
        other->showForm();
        other->refuseClose = true;
        QVERIFY(!other->closeForm());
        QVERIFY(other->isVisible());
        other->refuseClose = false;
        QVERIFY(other->closeForm());
        QVERIFY(!other->isVisible());
        QCOMPARE(other->closeQueries, 2);
        QCOMPARE(other->closes, 1);
        QVERIFY(!app_->terminated());

        // The window system's close box on the main form ends the loop that
        // run() started, and run() had shown the main form.
        bool shownByRun = false;
        QTimer::singleShot(0, [&] {
            shownByRun = splash->isVisible();
            splash->close();
        });
        QCOMPARE(app_->run(), 0);
        QVERIFY(shownByRun);
        QVERIFY(app_->terminated());
        QCOMPARE(splash->closes, 1);
    }

    void runReturnsAtOnceWhenTerminatedBefore()
    {
        TestForm* splash = nullptr;
        app_->createForm(splash);
        app_->setShowMainForm(false);
        app_->terminate();
        QCOMPARE(app_->run(), 0);
        QVERIFY(!splash->isVisible());
    }

    void modalRunEndsAfterTheButtonsHandler()
    {
        ModalFixture f(*app_);
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(5);

        // Enter in a field presses the default button; its handler runs with
        // the dialog still up, then the run ends through the close query,
        // and timers went on firing meanwhile.
        whenModalOpens([&](QWidget*) {
            QTest::qWait(30);
            f.edit->setFocus();
            QTest::keyClick(f.edit, Qt::Key_Return);
        });
        QCOMPARE(f.dialog->showModal(), int(mrOk));
        QVERIFY(f.visibleInHandler);
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.dialog->closeQueries, 1);
        QCOMPARE(f.dialog->closes, 1);
        QVERIFY(ticks > 0);

        // The close box ends the run with mrCancel.
        whenModalOpens([](QWidget* modal) { modal->close(); });
        QCOMPARE(f.dialog->showModal(), int(mrCancel));
        QVERIFY(!f.dialog->isVisible());

        f.dialog->show();
        QVERIFY_THROWS_EXCEPTION(Error, f.dialog->showModal());
    }

    void modalRunEndsAfterAFailingHandlerOnceTheCloseQueryAgrees()
    {
        ModalFixture f(*app_);
        f.throwInHandler = true;
        f.dialog->refuseClose = true;
        bool stayedUp = false;
        whenModalOpens([&](QWidget*) {
            f.ok->click();
            QTimer::singleShot(30, [&] {
                stayedUp = f.dialog->isVisible();
                f.dialog->refuseClose = false;
                f.ok->click();
            });
        });
        QCOMPARE(f.dialog->showModal(), int(mrOk));
        QVERIFY(stayedUp);
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.dialog->closeQueries, 2);
        QCOMPARE(messages_.calls().size(), size_t(2));
        QCOMPARE(messages_.calls()[0].text, QStringLiteral("Fehler im Handler."));
    }

    void activationComesFromOurNonModalWindows()
    {
        TestForm* working = nullptr;
        TestForm* other = nullptr;
        TestForm* dialog = nullptr;
        app_->createForm(working);
        app_->createForm(other);
        app_->createForm(dialog);
        app_->setWorkingForm(working);

        working->showForm();
        QVERIFY(QTest::qWaitForWindowActive(working));
        QCOMPARE(working->activations, 0);

        // A non-modal window opens, and closes: the working window gains
        // activation when the focus comes back from it.
        other->showForm();
        QCOMPARE(other->activations, 1);
        QVERIFY(QTest::qWaitForWindowActive(other));
        other->closeForm();
        QCOMPARE(working->activations, 1);
        QTest::qWait(50);
        QCOMPARE(working->activations, 1);

        // The user switches between the two.
        other->showForm();
        QVERIFY(QTest::qWaitForWindowActive(other));
        working->activateWindow();
        QTRY_COMPARE(working->activations, 2);
        QCOMPARE(other->activations, 2);

        // A modal dialog is activated when it opens; its closing is no
        // activation of the window below.
        whenModalOpens([](QWidget* modal) { modal->close(); });
        dialog->showModal();
        QCOMPARE(dialog->activations, 1);
        QTest::qWait(50);
        QCOMPARE(working->activations, 2);

        // Nor is a message box closing. (QMessageBox itself warns on the
        // headless platform, so a plain box stands in for it.)
        QDialog box;
        whenModalOpens([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
        QCOMPARE(Application::execBox(box), int(QDialog::Accepted));
        QTest::qWait(50);
        QCOMPARE(working->activations, 2);

        // Focus that comes back from another program, or from a menu.
        ActivationTracker& tracker = app_->activation();
        other->showForm();
        QVERIFY(QTest::qWaitForWindowActive(other));
        const int before = working->activations;
        tracker.focusWindowChanged(nullptr);
        tracker.focusWindowChanged(working->windowHandle());
        QCOMPARE(working->activations, before);
        QWindow menu;
        menu.setFlags(Qt::Popup);
        menu.resize(50, 50);
        menu.show();
        tracker.focusWindowChanged(&menu);
        menu.hide();
        tracker.focusWindowChanged(working->windowHandle());
        QCOMPARE(working->activations, before);
    }

    void aWindowBehindAModalDialogIsNotActivatedByShowingIt()
    {
        // A dialog's "OK" shows the main window and then closes itself; while
        // it is modal that is no step of the focus to the main window.
        TestForm* working = nullptr;
        TestForm* dialog = nullptr;
        app_->createForm(working);
        app_->createForm(dialog);
        app_->setWorkingForm(working);
        working->showForm();
        QVERIFY(QTest::qWaitForWindowActive(working));

        whenModalOpens([&](QWidget*) {
            working->showForm();
            dialog->closeForm();
        });
        dialog->showModal();
        QTest::qWait(50);
        QCOMPARE(working->activations, 0);
        QCOMPARE(dialog->activations, 1);

        // Without a modal dialog the same call is an activation.
        dialog->showForm();
        working->showForm();
        QCOMPARE(working->activations, 1);
    }

    // A centred dialog comes back centred wherever it was left; the working
    // window comes back where the user had it. Every other window belongs
    // to the working window, all but a normal window such as the full view.
    void centringAndOwnership()
    {
        TestForm* working = nullptr;
        TestForm* dialog = nullptr;
        TestForm* viewer = nullptr;
        app_->createForm(working);
        app_->createForm(dialog);
        app_->createForm(viewer);
        app_->setWorkingForm(working);
        for (TestForm* form : {working, dialog}) {
            form->resize(200, 100);
            form->setPosition(Form::Position::ScreenCenter);
        }
        dialog->setBorder(Form::Border::Dialog, Form::SystemMenu);
        // The frame is centred, not the client area.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const auto centred = [&](const QWidget* form) {
            const QRect frame = form->frameGeometry();
            return frame.topLeft()
                   == QPoint(screen.x() + (screen.width() - frame.width()) / 2,
                             screen.y() + (screen.height() - frame.height()) / 2);
        };

        for (TestForm* form : {working, dialog}) {
            form->showForm();
            QVERIFY(centred(form));
            form->move(10, 20);
            form->hideForm();
            form->showForm();
        }
        QVERIFY(centred(dialog));
        QCOMPARE(working->pos(), QPoint(10, 20));

        viewer->showForm();
        QCOMPARE(dialog->windowHandle()->transientParent(), working->windowHandle());
        QCOMPARE(viewer->windowHandle()->transientParent(), nullptr);
    }

    // The window system is the one the platform's name says: only X11 has
    // an X11 tray (elsewhere icons go over D-Bus), and only the headless
    // platforms lack a stacking order and size limits, on which the tool
    // windows' flags and the full view's size depend.
    // The session manager starts the program again at the next login from a
    // folder of its own: a name relative to the folder it was first started
    // from would not be found there.
    void theRestartCommandNamesTheProgramByItsFullPath_data()
    {
        QTest::addColumn<QStringList>("qtCommand");
        QTest::addColumn<QStringList>("expected");
        const QString exe = QStringLiteral("/home/player/build/Vistrel");
        QTest::newRow("started as ./Vistrel")
            << QStringList{QStringLiteral("./Vistrel"), QStringLiteral("-session"), QStringLiteral("10a_1700")}
            << QStringList{exe, QStringLiteral("-session"), QStringLiteral("10a_1700")};
        QTest::newRow("found on the PATH, with a name of its own")
            << QStringList{QStringLiteral("Vistrel"), QStringLiteral("-session"), QStringLiteral("10a_1700"),
                           QStringLiteral("-name"), QStringLiteral("vistrel")}
            << QStringList{exe, QStringLiteral("-session"), QStringLiteral("10a_1700"), QStringLiteral("-name"),
                           QStringLiteral("vistrel")};
        QTest::newRow("none yet") << QStringList{} << QStringList{exe};
    }
    void theRestartCommandNamesTheProgramByItsFullPath()
    {
        QFETCH(QStringList, qtCommand);
        QFETCH(QStringList, expected);
        QCOMPARE(Application::restartCommand(qtCommand, QStringLiteral("/home/player/build/Vistrel")), expected);
    }

    void windowSystemFollowsThePlatformName_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("stacked");
        QTest::addColumn<bool>("x11Tray");
        QTest::newRow("X11") << QStringLiteral("xcb") << true << true;
        QTest::newRow("Wayland") << QStringLiteral("wayland") << true << false;
        QTest::newRow("offscreen") << QStringLiteral("offscreen") << false << false;
        QTest::newRow("minimal") << QStringLiteral("minimal") << false << false;
        QTest::newRow("a frame buffer") << QStringLiteral("linuxfb") << true << false;
        QTest::newRow("a name of its own") << QStringLiteral("xcb-new") << true << false;
    }
    void windowSystemFollowsThePlatformName()
    {
        QFETCH(QString, platform);
        QFETCH(bool, stacked);
        QFETCH(bool, x11Tray);
        const std::unique_ptr<WindowSystem> system = makeWindowSystem(platform);
        QCOMPARE(system->hasStackingOrder(), stacked);
        QCOMPARE(system->keepsSizeLimits(), stacked);
        QCOMPARE(system->hasX11Tray(), x11Tray);
        // Away from its own window system, none asks for anything.
        QVERIFY(!system->usesActivationTokens());
        QWidget window;
        system->setSkipTaskbar(&window, true);
        QCOMPARE(system->requestActivationToken(window.windowHandle(), 1234), QString());
        QVERIFY(!system->activatesWithTokenAlone(QStringLiteral("vistrel_TIME1234")));
    }

private:
    FakeMessageService messages_;
    std::unique_ptr<Application> app_;
};

int runToolkitTest(int argc, char** argv)
{
    ToolkitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ToolkitTest.moc"
