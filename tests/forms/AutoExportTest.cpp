// The automatic export with the program's ten windows and a fake tray: the
// dialog, going into the tray and back, the lock on the delete box, the tick
// timer's countdown, and ticks behind a failure box left open. The desktop
// either has a tray or not; without one the main window is minimised instead
// of hidden.
#include "WindowTestBase.h"
#include "forms/AboutWindow.h"
#include "forms/AutomaticExportDialog.h"
#include "forms/CreditsWindow.h"
#include "forms/FormCreation.h"
#include "forms/FullView.h"
#include "forms/HalfLifeFolderDialog.h"
#include "forms/HelpViewer.h"
#include "forms/MainWindow.h"
#include "forms/MainWindowTray.h"
#include "forms/NewFolderDialog.h"
#include "forms/OutputFolderDialog.h"
#include "forms/ProgramServices.h"
#include "forms/SplashWindow.h"
#include "toolkit/Application.h"
#include "toolkit/FakeDesktopNotifier.h"
#include "toolkit/FakeMessageService.h"
#include "toolkit/FakeTrayIcon.h"

#include "../core/BmpWriter.h"
#include "../core/ThreadPriority.h"
#include "ModalWait.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace vistrel::ui;

namespace {

using vistrel::test::designerWidget;
using vistrel::test::whenModalOpens;

QColor textColour(const QWidget* w)
{
    return w->palette().color(QPalette::WindowText);
}

const QColor blue(0, 0, 255);
const QColor navy(0, 0, 128);

// What "Back" and the close box must leave as it was.
struct Snapshot {
    bool timerOn;
    int interval;
    bool automaticExport;
    bool stop;
    bool goToTaskbar;
    bool deleteBox;
    bool trayShown;
    bool mainVisible;

    static Snapshot take(const TrayIcon* tray)
    {
        return {Form1->automaticExport->clock().isActive(), Form1->automaticExport->clock().interval(),
                Form1->automaticExportButton->isEnabled(), Form1->stopAutomaticExportButton->isEnabled(),
                Form1->goToTaskbarButton->isEnabled(), Form1->deleteAfterExportBox->isChecked(),
                tray->isVisible(), Form1->isVisible()};
    }
    bool operator==(const Snapshot&) const = default;
};

} // namespace

class AutoExportTest : public vistrel::test::WindowTestBase {
    Q_OBJECT

private slots:
    void init()
    {
        startWindowTest();
        setDesktopNotifier(&notifier_);
        notifier_.lines.clear();
        // A hook of an earlier test would reach into its finished frame.
        messages_.setWhileOpen({});
        QDir(dir_->path()).mkdir(QStringLiteral("out"));
        QDir(dir_->path()).mkdir(QStringLiteral("hl"));
        QFile settings(settingsPath_);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(QFile::encodeName(dir_->filePath(QStringLiteral("out")) + QStringLiteral("\r\n")
                                         + dir_->filePath(QStringLiteral("hl"))));
        settings.close();
    }
    void cleanup()
    {
        endWindowTest();
        tray_ = nullptr;
        setTrayIconFactory({});
        setDesktopNotifier(nullptr);
    }

    void dialogLayout()
    {
        start(true);
        const std::pair<QLabel*, const char*> texts[] = {
            {designerWidget<QLabel>(Form5, "Label9"), "Info"},
            {designerWidget<QLabel>(Form5, "Label3"), "The program will go to the taskbar while the"},
            {designerWidget<QLabel>(Form5, "Label5"), "automatic export is active. To prevent overwriting,"},
            {designerWidget<QLabel>(Form5, "Label7"), "the screenshots in the Half-Life directory will be "},
            {designerWidget<QLabel>(Form5, "Label8"), "deleted after they are exported."},
            {designerWidget<QLabel>(Form5, "Label10"), "Stopping the automatic export: maximize the"},
            {designerWidget<QLabel>(Form5, "Label11"), "program by clicking on the tray-icon. Then"},
            {designerWidget<QLabel>(Form5, "Label12"), "press \"Stop automatic export\". Watch the faq in"},
            {designerWidget<QLabel>(Form5, "Label13"), " the"},
            {Form5->helpFileLink, "help-file"},
            {designerWidget<QLabel>(Form5, "Label15"), "for more information."},
            {designerWidget<QLabel>(Form5, "Label1"), "Export the screenshots all"},
            {designerWidget<QLabel>(Form5, "Label4"), "minutes"},
            {designerWidget<QLabel>(Form5, "Label2"), "to the output - directory."},
        };
        for (const auto& [label, text] : texts)
            QCOMPARE(label->text(), QString::fromUtf8(text));
        QCOMPARE(Form5->windowTitle(), QStringLiteral("Automatic export"));
        QCOMPARE(Form5->pos(), QPoint(364, 208));
        QVERIFY(Form5->helpFileLink->font().underline());
        QCOMPARE(textColour(Form5->helpFileLink), blue);
        QVERIFY(Form5->minutesField->isReadOnly());
        QCOMPARE(Form5->minutesField->text(), QStringLiteral("2"));
        QVERIFY(Form5->activateButton->isDefault());
        QCOMPARE(Form5->startWithSessionBox->text(), QStringLiteral("Start with the session, in the tray"));
        QVERIFY(!Form1->automaticExport->clock().isActive());
        QCOMPARE(tray_->hint(), QStringLiteral("- I Vistrel I - Automatic export"));
        QCOMPARE(tray_->icon().actualSize(QSize(32, 32)), QSize(32, 32));
        QVERIFY(!tray_->isVisible());
    }

    void helpLink()
    {
        start(true);
        Form5->show();
        QLabel* link = Form5->helpFileLink;
        const QPoint freeArea(4, 4);
        const QPoint overText = designerWidget<QLabel>(Form5, "Label3")->geometry().center();
        QVERIFY(Form5->childAt(freeArea) == nullptr);

        // Navy while the button is down, also when the mouse moves over
        // another control; blue again over the window's free area.
        QTest::mousePress(link, Qt::LeftButton);
        QCOMPARE(textColour(link), navy);
        QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(link->width() + 20, 2));
        QCOMPARE(textColour(link), blue);
        QTest::mousePress(link, Qt::RightButton);
        QCOMPARE(textColour(link), navy);
        moveOver(Form5, overText);
        QCOMPARE(textColour(link), navy);
        moveOver(Form5, freeArea);
        QCOMPARE(textColour(link), blue);
        QTest::mouseRelease(link, Qt::RightButton);

        // A click opens the help window modally, and the link is blue again
        // once the button is up.
        Form5->hide();
        QWidget* opened = nullptr;
        QColor whileOpen;
        QColor afterwards;
        whenModalOpens([&](QWidget* dialog) {
            whenModalOpens([&](QWidget* help) {
                opened = help;
                whileOpen = textColour(link);
                help->close();
            });
            QTest::mouseClick(link, Qt::LeftButton);
            afterwards = textColour(link);
            dialog->close();
        });
        Form5->showModal();
        QCOMPARE(opened, static_cast<QWidget*>(Form9));
        QCOMPARE(whileOpen, navy);
        QCOMPARE(afterwards, blue);
        QVERIFY(!Form9->isVisible());
    }

    void intervalInMinutes_data()
    {
        QTest::addColumn<int>("ups");
        QTest::addColumn<int>("downs");
        QTest::addColumn<int>("msec");
        QTest::newRow("start value") << 0 << 0 << 120000;
        QTest::newRow("down to 1 and past it") << 0 << 5 << 60000;
        QTest::newRow("up to 60 and past it") << 70 << 0 << 3600000;
        QTest::newRow("somewhere between") << 10 << 3 << 9 * 60000;
    }

    void intervalInMinutes()
    {
        QFETCH(int, ups);
        QFETCH(int, downs);
        QFETCH(int, msec);
        start(true);
        whenModalOpens([&](QWidget*) {
            for (int i = 0; i < ups; ++i)
                Form5->minutesUpDown->upButton()->click();
            for (int i = 0; i < downs; ++i)
                Form5->minutesUpDown->downButton()->click();
            Form5->activateButton->click();
        });
        Form1->onAutomaticExport();
        QVERIFY(Form1->automaticExport->clock().isActive());
        QCOMPARE(Form1->automaticExport->clock().interval(), msec);
        QCOMPARE(Form5->minutesField->text().toInt() * 60000, msec);
    }

    void activateGoesToTheTray_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::newRow("tray") << true;
        QTest::newRow("no tray") << false;
    }

    void activateGoesToTheTray()
    {
        QFETCH(bool, tray);
        start(tray);
        Form2->showForm();
        Form3->showForm();
        Form10->showForm();
        Form1->showForm();

        activate(2);
        QVERIFY(!Form5->isModalRunning());
        verifyInTray(tray);
        QVERIFY(Form10->isVisible());
        QVERIFY(Form1->automaticExport->clock().isActive());
        QVERIFY(!Form1->automaticExportButton->isEnabled());
        QVERIFY(!Form1->stopAutomaticExportButton->isEnabled());
        QVERIFY(!Form1->goToTaskbarButton->isEnabled());

        // The box stays ticked, whether cleared by a click or by code.
        QVERIFY(Form1->deleteAfterExportBox->isChecked());
        Form1->deleteAfterExportBox->click();
        QVERIFY(Form1->deleteAfterExportBox->isChecked());
        Form1->deleteAfterExportBox->setChecked(false);
        QVERIFY(Form1->deleteAfterExportBox->isChecked());
        QVERIFY(messages_.calls().empty());
    }

    void restoreGoToTaskbarAndStop()
    {
        start(true);
        Form1->deleteAfterExportBox->setChecked(true);
        activate(2);
        verifyInTray(true);

        int activations = 0;
        connect(app_.get(), &Application::formActivated, this, [&](Form* f) { activations += f == Form1; });
        tray_->doubleClick();
        verifyActiveInView();
        QCOMPARE(activations, 1);

        Form1->goToTaskbarButton->click();
        verifyInTray(true);
        QVERIFY(Form1->automaticExport->clock().isActive());
        QVERIFY(Form1->stopAutomaticExportButton->isEnabled());
        QVERIFY(Form1->goToTaskbarButton->isEnabled());
        QVERIFY(!Form1->automaticExportButton->isEnabled());
        QVERIFY(Form1->deleteAfterExportBox->isChecked());

        tray_->doubleClick();
        verifyActiveInView();
        QCOMPARE(activations, 2);

        Form1->stopAutomaticExportButton->click();
        QVERIFY(!Form1->automaticExport->clock().isActive());
        QVERIFY(!Form1->stopAutomaticExportButton->isEnabled());
        QVERIFY(!Form1->goToTaskbarButton->isEnabled());
        QVERIFY(Form1->automaticExportButton->isEnabled());
        QVERIFY(!Form1->deleteAfterExportBox->isChecked());
        QVERIFY(Form1->isVisible());
        QVERIFY(!tray_->isVisible());
        QVERIFY(!Form8->isVisible());

        // Free again.
        Form1->deleteAfterExportBox->click();
        QVERIFY(Form1->deleteAfterExportBox->isChecked());
        Form1->deleteAfterExportBox->click();
        QVERIFY(!Form1->deleteAfterExportBox->isChecked());
        QVERIFY(messages_.calls().empty());
    }

    // Trays on D-Bus report every click as a single one; the X11 tray
    // reports a double click as a click and a double click. Either way the
    // program comes back once.
    void aClickOnTheIconRestoresOnce_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("single click") << false;
        QTest::newRow("double click") << true;
    }

    void aClickOnTheIconRestoresOnce()
    {
        QFETCH(bool, doubleClick);
        start(true);
        activate(2);
        verifyInTray(true);
        int activations = 0;
        connect(app_.get(), &Application::formActivated, this, [&](Form* f) { activations += f == Form1; });

        if (doubleClick)
            tray_->doubleClick();
        else
            tray_->click();
        verifyActiveInView();
        QCOMPARE(activations, 1);
        // A click that arrives after the icon has gone changes nothing.
        tray_->click();
        QCOMPARE(activations, 1);
        QVERIFY(!tray_->isVisible());
    }

    // The icon's menu: "Stop automatic export" runs the stop button's
    // command and leaves the program in the tray; "Restore" brings it back.
    void theIconsMenuStopsAndRestores()
    {
        start(true);
        activate(2);
        QMenu* menu = tray_->menu();
        QVERIFY(menu != nullptr);
        const QList<QAction*> entries = menu->actions();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0]->text(), QStringLiteral("Restore"));
        QCOMPARE(entries[1]->text(), QStringLiteral("Stop automatic export"));
        QVERIFY(entries[1]->isEnabled());

        entries[1]->trigger();
        QVERIFY(!Form1->automaticExport->clock().isActive());
        QVERIFY(Form1->automaticExportButton->isEnabled());
        QVERIFY(!Form1->deleteAfterExportBox->isChecked());
        QVERIFY(!entries[1]->isEnabled());
        verifyInTray(true);

        entries[0]->trigger();
        QVERIFY(Form1->isVisible());
        QVERIFY(!tray_->isVisible());
        // Stopped in the tray: nothing to stop in view either.
        QVERIFY(!Form1->stopAutomaticExportButton->isEnabled());
        QVERIFY(Form1->automaticExportButton->isEnabled());
        QVERIFY(Form1->goToTaskbarButton->isEnabled());

        // Gone to the tray while idle, there is nothing to stop.
        Form1->goToTaskbarButton->click();
        QVERIFY(!entries[1]->isEnabled());
        QVERIFY(messages_.calls().empty());
    }

    // A second start of the program asks the running copy to come forward;
    // from the tray that is the restore.
    void aSecondStartRestoresFromTheTray_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::newRow("tray") << true;
        QTest::newRow("no tray") << false;
    }

    void aSecondStartRestoresFromTheTray()
    {
        QFETCH(bool, tray);
        start(tray);
        activate(2);
        verifyInTray(tray);
        QTest::qWait(20);
        int activations = 0;
        connect(app_.get(), &Application::formActivated, this, [&](Form* f) { activations += f == Form1; });

        app_->bringToFront();
        QTRY_VERIFY(Form1->stopAutomaticExportButton->isEnabled());
        verifyActiveInView();
        QTest::qWait(20);
        QCOMPARE(activations, 1);
    }

    // The panel goes while the windows are hidden, then the player goes to
    // the taskbar, and the panel comes back: the icon stays out of the tray
    // until the windows go there, and restoring from the taskbar is the way
    // back.
    void theTrayGoingAwayBringsTheWindowsBackAndLeavesNoIconBehind()
    {
        start(true);
        activate(2);
        verifyInTray(true);

        // At once: the tray says so, nobody asks it.
        tray_->setAvailable(false);
        QVERIFY(Form1->isVisible());
        verifyActiveInView();

        QTest::qWait(20);
        Form1->goToTaskbarButton->click();
        QVERIFY(Form1->isMinimized());
        QVERIFY(!tray_->isVisible());
        QTest::qWait(20);
        tray_->setAvailable(true);
        QTest::qWait(20);
        QVERIFY(!tray_->isVisible());
        QVERIFY(Form1->isMinimized());

        Form1->showNormal();
        QTRY_VERIFY(!Form1->isMinimized());
        verifyActiveInView();

        // With the panel back, the tray is the way again.
        QTest::qWait(20);
        Form1->goToTaskbarButton->click();
        verifyInTray(true);
        tray_->click();
        verifyActiveInView();
        QVERIFY(messages_.calls().empty());
    }

    void withoutATrayTheTaskbarIsTheWayBack()
    {
        start(false);
        int activations = 0;
        connect(app_.get(), &Application::formActivated, this, [&](Form* f) { activations += f == Form1; });
        activate(2);
        verifyInTray(false);

        // Restoring the main window from its taskbar entry is the restore.
        // (Each step lets the window system report the state it was given
        // before the next one changes it.)
        QTest::qWait(20);
        Form1->showNormal();
        QTRY_VERIFY(Form1->stopAutomaticExportButton->isEnabled());
        verifyActiveInView();
        QCOMPARE(activations, 1);

        QTest::qWait(20);
        Form1->goToTaskbarButton->click();
        verifyInTray(false);
        QTest::qWait(20);
        Form1->showNormal();
        QTRY_COMPARE(activations, 2);
        verifyActiveInView();

        // Minimising while idle, and coming back, is a restore too: "Go to
        // taskbar" is enabled, and Stop stays disabled with no timer running.
        Form1->stopAutomaticExportButton->click();
        QTest::qWait(20);
        Form1->showMinimized();
        QTest::qWait(20);
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form1->goToTaskbarButton->isEnabled());
        Form1->showNormal();
        QTRY_VERIFY(Form1->goToTaskbarButton->isEnabled());
        QVERIFY(!Form1->stopAutomaticExportButton->isEnabled());
        QVERIFY(!Form1->automaticExport->clock().isActive());
        QTest::qWait(20);
        QCOMPARE(activations, 3);
    }

    void minimisingGoesToTheTray()
    {
        start(true);
        Form1->deleteAfterExportBox->setChecked(true);
        Form2->showForm();
        Form1->showForm();
        Form1->showMinimized();
        QTRY_VERIFY(!Form1->isVisible());
        verifyInTray(true);

        tray_->doubleClick();
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form1->isMinimized());
        QVERIFY(Form1->goToTaskbarButton->isEnabled());
        QVERIFY(!Form1->automaticExport->clock().isActive());
        QVERIFY(!tray_->isVisible());
        // Nothing runs, so there is nothing to stop: Esc opens the automatic
        // export dialog instead of pressing a dead Stop button.
        QVERIFY(!Form1->stopAutomaticExportButton->isEnabled());
        QWidget* opened = nullptr;
        whenModalOpens([&](QWidget* modal) {
            opened = modal;
            modal->close();
        });
        QTest::keyClick(Form1, Qt::Key_Escape);
        QTRY_VERIFY(opened != nullptr);
        QCOMPARE(opened, static_cast<QWidget*>(Form5));
        QVERIFY(Form1->deleteAfterExportBox->isChecked());

        // Active in view, minimised: active in the tray.
        activate(2);
        tray_->doubleClick();
        Form1->showMinimized();
        QTRY_VERIFY(!Form1->isVisible());
        verifyInTray(true);
        QVERIFY(Form1->automaticExport->clock().isActive());
    }

    // The window manager minimises the main window in the middle of a long
    // tick: the window is minimised then, but the program goes into the tray
    // only once the batch has ended, and the batch goes on to its end. A
    // click on the tray icon during the next long tick brings the window
    // back once that batch has ended.
    void aMinimiseOrATrayClickDuringALongTickComesAfterIt()
    {
        constexpr int kShots = 30;
        const std::string big = vistrel::test::makeBmp24(800, 600, std::vector<std::uint8_t>(800 * 600 * 3, 0x40));
        const auto writeShots = [&] {
            for (int i = 0; i < kShots; ++i)
                vistrel::test::writeFile(
                    QFile::encodeName(dir_->filePath(QStringLiteral("hl/s%1.bmp").arg(i, 2, 10, QLatin1Char('0'))))
                        .toStdString(),
                    big);
        };
        writeShots();
        start(true);
        activate(60);
        tray_->doubleClick();
        verifyActiveInView();

        // `input` runs from the loop that the batch pumps, as the window
        // system's events come; `atEnd` when the batch has written its last.
        std::function<void()> input;
        std::function<void()> atEnd;
        bool posted = false;
        bool inBatch = false;
        struct OnPaint : QObject {
            std::function<void()> f;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    f();
                return false;
            }
        } gauge;
        bool arrived = false;
        gauge.f = [&] {
            if (Form1->progressGauge->maximum() == 0) {
                if (posted && atEnd)
                    atEnd();
                return;
            }
            // A fast machine writes the rest of these plain pictures before
            // the batch's next turn of the loop: each one waits a little
            // until the input has come.
            if (posted && !arrived)
                QThread::msleep(5);
            if (posted || Form1->progressGauge->progress() < kShots / 3)
                return;
            posted = true;
            QMetaObject::invokeMethod(
                Form1,
                [&] {
                    arrived = true;
                    inBatch = Form1->progressGauge->maximum() > 0;
                    input();
                },
                Qt::QueuedConnection);
        };
        Form1->progressGauge->installEventFilter(&gauge);
        const auto removeHook = qScopeGuard([&] { Form1->progressGauge->removeEventFilter(&gauge); });

        bool minimisedInBatch = false;
        bool shownAtBatchEnd = false;
        input = [&] {
            Form1->showMinimized();
            minimisedInBatch = Form1->isMinimized();
        };
        atEnd = [&] { shownAtBatchEnd = Form1->isVisible() && !tray_->isVisible(); };
        Form1->automaticExport->runTick();
        QVERIFY(inBatch);
        QVERIFY(minimisedInBatch);
        QVERIFY(shownAtBatchEnd);
        QCOMPARE(QDir(dir_->filePath(QStringLiteral("out"))).entryList(QDir::Files).size(), kShots);
        QTRY_VERIFY(!Form1->isVisible());
        verifyInTray(true);
        QVERIFY(Form1->automaticExport->clock().isActive());

        // Hidden, the gauge does not paint: the click is posted before the
        // tick, and reaches the program at the batch's first pump.
        writeShots();
        bool clickedInBatch = false;
        QMetaObject::invokeMethod(
            Form1,
            [&] {
                clickedInBatch = Form1->progressGauge->maximum() > 0;
                tray_->click();
            },
            Qt::QueuedConnection);
        Form1->automaticExport->runTick();
        QVERIFY(clickedInBatch);
        QVERIFY(!Form1->isVisible());
        QVERIFY(tray_->isVisible());
        QTRY_VERIFY(Form1->isVisible());
        verifyActiveInView();
        QVERIFY(QDir(dir_->filePath(QStringLiteral("hl"))).entryList(QDir::Files).isEmpty());
    }

    void backAndTheCloseBoxChangeNothing_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("idle, Back") << false << false;
        QTest::newRow("idle, close box") << false << true;
        QTest::newRow("active, Back") << true << false;
        QTest::newRow("active, close box") << true << true;
    }

    void backAndTheCloseBoxChangeNothing()
    {
        QFETCH(bool, active);
        QFETCH(bool, closeBox);
        start(true);
        if (active) {
            activate(5);
            tray_->doubleClick();
        }
        const Snapshot before = Snapshot::take(tray_);

        whenModalOpens([&](QWidget* modal) {
            Form5->minutesUpDown->upButton()->click();
            if (closeBox)
                modal->close();
            else
                Form5->backButton->click();
        });
        Form1->onAutomaticExportMenu();
        QVERIFY(!Form5->isVisible());
        QVERIFY(Snapshot::take(tray_) == before);
        // The field keeps what was chosen, for the next opening.
        QCOMPARE(Form5->minutesField->text(), QString::number(active ? 6 : 3));
        QVERIFY(messages_.calls().empty());
    }

    void activatingAgainKeepsOrRestartsTheCountdown()
    {
        start(true);
        Form1->automaticExport->clock().setTimerType(Qt::PreciseTimer);
        activate(2);
        QVERIFY(Form1->automaticExport->clock().remainingTime() > 120000 - 100);
        tray_->doubleClick();
        QTest::qWait(300);

        // From the menu, while the button is disabled; the same interval.
        const int before = Form1->automaticExport->clock().remainingTime();
        QVERIFY(before < 120000 - 250);
        activate(2);
        QVERIFY(Form1->automaticExport->clock().remainingTime() <= before);
        QCOMPARE(Form1->automaticExport->clock().interval(), 120000);

        tray_->doubleClick();
        activate(3);
        QCOMPARE(Form1->automaticExport->clock().interval(), 180000);
        QVERIFY(Form1->automaticExport->clock().remainingTime() > 180000 - 100);
    }

    void aTickExportsAndDeletesBehindHiddenWindows()
    {
        writeScreenshot(QStringLiteral("crossfire0001.bmp"));
        start(true);
        QCOMPARE(Form1->screenshotList->files().count(), 1);
        activate(1);
        verifyInTray(true);
        Form1->automaticExport->clock().setInterval(20);

        QTRY_VERIFY(!QFile::exists(dir_->filePath(QStringLiteral("hl/crossfire0001.bmp"))));
        const QStringList written = QDir(dir_->filePath(QStringLiteral("out"))).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        QVERIFY(written.front().startsWith(QStringLiteral("crossfire0001(")));
        QCOMPARE(Form1->screenshotList->files().count(), 0);

        // Ticks over the empty list go on.
        QSignalSpy ticks(&Form1->automaticExport->clock(), &QTimer::timeout);
        QTRY_VERIFY(ticks.count() >= 2);

        // A screenshot written after a tick's re-read goes at the very next
        // tick: each tick reads the folder before it exports. The ticks are
        // run by hand from here so that none comes in between.
        Form1->automaticExport->clock().setInterval(3600000);
        const QString second = dir_->filePath(QStringLiteral("hl/crossfire0002.bmp"));
        writeScreenshot(QStringLiteral("crossfire0002.bmp"));
        QCOMPARE(Form1->screenshotList->files().count(), 0);
        Form1->automaticExport->runTick();
        QVERIFY(!QFile::exists(second));
        const QStringList both = QDir(dir_->filePath(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name);
        QCOMPARE(both.size(), 2);
        QVERIFY(both.back().startsWith(QStringLiteral("crossfire0002(")));
        QCOMPARE(Form1->screenshotList->files().count(), 0);

        QVERIFY(Form1->automaticExport->clock().isActive());
        QVERIFY(messages_.calls().empty());
        QVERIFY(notifier_.lines.empty());
        QVERIFY2(tray_->hint().startsWith(QStringLiteral("- I Vistrel I - Automatic export\nLast export ")),
                 qPrintable(tray_->hint()));
        QVERIFY2(tray_->hint().endsWith(QStringLiteral(": 1 JPEG file written")), qPrintable(tray_->hint()));
        verifyInTray(true);

        // Back in view, the window shows the emptied list's buttons at once,
        // not the ones it had when it went.
        tray_->click();
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form1->exportAllButton->isEnabled());
        QVERIFY(!Form1->deleteSelectedButton->isEnabled());
    }

    void aTickTakesAScreenshotWrittenIntoAGameFolder()
    {
        // Steam's layout: the game writes into valve, nothing into Half-Life.
        QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("hl/valve")));
        vistrel::test::writeFile(QFile::encodeName(dir_->filePath(QStringLiteral("hl/valve/liblist.gam"))).toStdString(),
                                 "game \"Half-Life\"\n");
        start(true);
        QCOMPARE(Form1->screenshotList->files().count(), 0);
        activate(1);
        Form1->automaticExport->clock().setInterval(20);

        // Written after the list was read: the next tick reads it and
        // exports and deletes it.
        writeScreenshot(QStringLiteral("valve/c1a00035.bmp"));
        QTRY_VERIFY(!QFile::exists(dir_->filePath(QStringLiteral("hl/valve/c1a00035.bmp"))));
        const QStringList written = QDir(dir_->filePath(QStringLiteral("out"))).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        QVERIFY(written.front().startsWith(QStringLiteral("c1a00035(")));
        QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("hl/valve/liblist.gam"))));
        QVERIFY(messages_.calls().empty());
        verifyInTray(true);
    }

    // An Export all pressed by hand runs at normal priority. A tick's batch
    // runs idle: its workers, and the window's thread at idle I/O priority,
    // at idle CPU priority too where it may come back from it; after the
    // tick that thread runs exactly as before.
    void aTickRunsAtIdlePriorityAndTheWindowComesBack()
    {
        using vistrel::test::ThreadPriority;
        const auto self = [] { return vistrel::test::priorityOf(::getpid(), ::getpid()); };
        if (!self().normal())
            QSKIP("the test runs niced");
        const std::string shot = vistrel::test::busyScreenshot(640, 480);
        const auto writeShots = [&] {
            for (int i = 0; i < 4; ++i)
                vistrel::test::writeFile(
                    QFile::encodeName(dir_->filePath(QStringLiteral("hl/busy%1.bmp").arg(i))).toStdString(), shot);
        };
        writeShots();
        start(true);
        const ThreadPriority before = self();

        vistrel::test::PrioritySampler byHand(::getpid());
        Form1->onExportAll();
        byHand.stop();
        QCOMPARE(QDir(dir_->filePath(QStringLiteral("out"))).entryList(QDir::Files).size(), 4);
        QVERIFY(!byHand.workers().empty());
        const auto normal = [](const ThreadPriority& t) { return t.normal(); };
        for (const auto* looks : {&byHand.workers(), &byHand.mainThread()}) {
            const std::string bad = vistrel::test::firstNotHolding(*looks, normal);
            QVERIFY2(bad.empty(), bad.c_str());
        }

        activate(1);
        Form1->automaticExport->clock().setInterval(3600000);
        const bool cpuToo = vistrel::test::mayRaiseAThread();
        vistrel::test::PrioritySampler tick(::getpid());
        Form1->automaticExport->runTick();
        tick.stop();
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("hl/busy0.bmp"))));
        QVERIFY(!tick.workers().empty());
        const std::string worker =
            vistrel::test::firstNotHolding(tick.workers(), [](const ThreadPriority& t) { return t.idle(); });
        QVERIFY2(worker.empty(), worker.c_str());
        const std::string window = vistrel::test::firstNotHolding(
            tick.mainThread(), [&](const ThreadPriority& t) { return t.ioIdle() && t.cpuIdle() == cpuToo; });
        QVERIFY2(window.empty(), window.c_str());
        const ThreadPriority after = self();
        QCOMPARE(after.policy, before.policy);
        QCOMPARE(after.nice, before.nice);
        QCOMPARE(after.ioClass, before.ioClass);
        QVERIFY(messages_.calls().empty());
    }

    void ticksBehindAnOpenFailureBoxDoNotExport()
    {
        writeScreenshot(QStringLiteral("crossfire0001.bmp"));
        start(true);
        // Ticks with the windows in view: the player is looking.
        activate(1);
        tray_->click();
        verifyActiveInView();
        QVERIFY(QDir(dir_->filePath(QStringLiteral("out"))).removeRecursively());

        // The first failure box stays open for many intervals, and a tick is
        // also delivered from inside it directly: Qt itself holds back a
        // timer whose handler is still running, but a tick that does get
        // through must not export. Later boxes are answered at once.
        int boxes = 0;
        bool firstOpen = false;
        int nested = 0;
        messages_.setWhileOpen([&](const FakeMessageService::Call&) {
            nested += firstOpen;
            if (++boxes > 1)
                return;
            firstOpen = true;
            QEventLoop box;
            QTimer::singleShot(300, &box, &QEventLoop::quit);
            QTimer::singleShot(100, &box, [] { Form1->automaticExport->runTick(); });
            box.exec();
            firstOpen = false;
        });

        Form1->automaticExport->clock().setInterval(20);
        QTRY_VERIFY(boxes >= 3);
        QCOMPARE(nested, 0);
        for (const auto& box : messages_.calls()) {
            QCOMPARE(box.title, QStringLiteral("Error (Invalid Output-Directory)"));
            QVERIFY2(box.text.startsWith(QStringLiteral("The Screenshot(s) could not be exported! Cannot create ")),
                     qPrintable(box.text));
        }
        Form1->automaticExport->clock().stop();
        QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("hl/crossfire0001.bmp"))));
        QVERIFY(notifier_.lines.empty());
    }

    // Behind hidden windows, in the tray or minimised without one, a tick
    // that has something to report opens no box: the player, in the game,
    // gets one line as a notification and in the icon's tooltip, the next
    // ticks go on, and the whole report waits for the windows to come back.
    void aTickBehindHiddenWindowsOpensNoBoxAndReportsOnRestore_data()
    {
        QTest::addColumn<bool>("withTray");
        QTest::newRow("tray") << true;
        QTest::newRow("no tray") << false;
    }
    void aTickBehindHiddenWindowsOpensNoBoxAndReportsOnRestore()
    {
        QFETCH(bool, withTray);
        const auto write = [&](const QString& name, const std::string& bytes) {
            vistrel::test::writeFile(QFile::encodeName(dir_->filePath(QStringLiteral("hl/") + name)).toStdString(),
                                     bytes);
        };
        write(QStringLiteral("notes.bmp"), "just some text\n");
        write(QStringLiteral("readme.bmp"), "more text\n");
        start(withTray);
        activate(1);
        verifyInTray(withTray);
        const QWidget* focusBefore = QApplication::focusWidget();

        Form1->automaticExport->runTick();
        QVERIFY(messages_.calls().empty());
        QCOMPARE(notifier_.lines, QStringList({"2 screenshots skipped: not a BMP picture"}));
        if (withTray)
            QVERIFY2(tray_->hint().endsWith(QStringLiteral(": 2 screenshots skipped: not a BMP picture")),
                     qPrintable(tray_->hint()));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(QApplication::focusWidget(), focusBefore);
        verifyInTray(withTray);

        // The next tick runs as usual: it takes a new screenshot, and says
        // nothing more of the two it has reported.
        writeScreenshot(QStringLiteral("crossfire0001.bmp"));
        Form1->automaticExport->runTick();
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("hl/crossfire0001.bmp"))));
        QCOMPARE(notifier_.lines.size(), 1);
        // The output folder goes: a second kind of report.
        writeScreenshot(QStringLiteral("crossfire0002.bmp"));
        QVERIFY(QDir(dir_->filePath(QStringLiteral("out"))).removeRecursively());
        Form1->automaticExport->runTick();
        QCOMPARE(notifier_.lines.size(), 2);
        QVERIFY2(notifier_.lines.back().startsWith(QStringLiteral("export stopped: Cannot create ")),
                 qPrintable(notifier_.lines.back()));
        QVERIFY(messages_.calls().empty());
        QVERIFY(Form1->automaticExport->clock().isActive());

        // Back in view: each report once, after the window is there.
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("out")));
        if (withTray)
            tray_->click();
        else
            Form1->showNormal();
        QTRY_COMPARE(messages_.calls().size(), size_t(2));
        QVERIFY(Form1->isVisible());
        QCOMPARE(messages_.calls()[0].title, QStringLiteral("Error (Screenshot skipped)"));
        QCOMPARE(messages_.calls()[0].text,
                 QStringLiteral("These Screenshot(s) could not be exported and were left as they are:\n"
                                "readme.bmp: not a BMP picture\n"
                                "notes.bmp: not a BMP picture\n"
                                "\n"
                                "0 JPEG files were written."));
        QCOMPARE(messages_.calls()[1].title, QStringLiteral("Error (Invalid Output-Directory)"));
        QCOMPARE(messages_.calls()[1].icon, MessageIcon::Error);

        // Shown once: going away and back again shows nothing more.
        Form1->onGoToTaskbar();
        if (withTray)
            tray_->click();
        else
            Form1->showNormal();
        QCoreApplication::processEvents();
        QTRY_VERIFY(Form1->isVisible() && !Form1->isMinimized());
        QCoreApplication::processEvents();
        QCOMPARE(messages_.calls().size(), size_t(2));
    }

    // Ticks meet a screenshot the game is writing, one it left cut short and
    // a text file named .bmp, beside good ones. The good ones go at the first
    // tick; the text file is reported at once, the one left cut short at the
    // second tick, the one still growing never; then no tick says more.
    void ticksReportEachBadScreenshotOnceAndNeverOneBeingWritten()
    {
        const std::string whole = vistrel::test::makeBmp24(4, 4, std::vector<std::uint8_t>(48, 9));
        const auto write = [&](const QString& name, const std::string& bytes) {
            vistrel::test::writeFile(QFile::encodeName(dir_->filePath(QStringLiteral("hl/") + name)).toStdString(),
                                     bytes);
        };
        writeScreenshot(QStringLiteral("crossfire0001.bmp"));
        write(QStringLiteral("crossfire0002.bmp"), whole.substr(0, 60));
        write(QStringLiteral("crossfire0003.bmp"), whole.substr(0, 54));
        write(QStringLiteral("notes.bmp"), "just some text\n");
        writeScreenshot(QStringLiteral("stopwatch0001.bmp"));
        start(true);
        activate(1);
        // In view, where a tick's report opens its box at once.
        tray_->click();

        Form1->automaticExport->runTick();
        QCOMPARE(messages_.calls().size(), size_t(1));
        QCOMPARE(messages_.calls().back().title, QStringLiteral("Error (Screenshot skipped)"));
        QCOMPARE(messages_.calls().back().text,
                 QStringLiteral("These Screenshot(s) could not be exported and were left as they are:\n"
                                "notes.bmp: not a BMP picture\n"
                                "\n"
                                "2 JPEG files were written."));
        QCOMPARE(QDir(dir_->filePath(QStringLiteral("out"))).entryList(QDir::Files).size(), 2);

        // The game writes on at crossfire0003; crossfire0002 stays as it was.
        write(QStringLiteral("crossfire0003.bmp"), whole.substr(0, 80));
        Form1->automaticExport->runTick();
        QCOMPARE(messages_.calls().size(), size_t(2));
        QCOMPARE(messages_.calls().back().text,
                 QStringLiteral("These Screenshot(s) could not be exported and were left as they are:\n"
                                "crossfire0002.bmp: cut short: it may still be being written\n"
                                "\n"
                                "0 JPEG files were written."));

        for (const std::size_t size : {90u, 100u}) {
            write(QStringLiteral("crossfire0003.bmp"), whole.substr(0, size));
            Form1->automaticExport->runTick();
        }
        QCOMPARE(messages_.calls().size(), size_t(2));
        QCOMPARE(QDir(dir_->filePath(QStringLiteral("hl"))).entryList(QDir::Files),
                 QStringList({"crossfire0002.bmp", "crossfire0003.bmp", "notes.bmp"}));

        // Finished at last: exported and deleted without a word.
        write(QStringLiteral("crossfire0003.bmp"), whole);
        Form1->automaticExport->runTick();
        QCOMPARE(messages_.calls().size(), size_t(2));
        QCOMPARE(QDir(dir_->filePath(QStringLiteral("hl"))).entryList(QDir::Files),
                 QStringList({"crossfire0002.bmp", "notes.bmp"}));
        QCOMPARE(QDir(dir_->filePath(QStringLiteral("out"))).entryList(QDir::Files).size(), 3);
        QVERIFY(Form1->automaticExport->clock().isActive());
    }

    // The interval and whether the automatic export runs outlive the program,
    // in lines after the two folders that older copies carry along unread.
    // A start with --tray goes straight into the tray with it running; a
    // plain start finds it as it was left.
    void theAutomaticExportIsRememberedAndATrayStartResumesIt()
    {
        writeScreenshot(QStringLiteral("crossfire0001.bmp"));
        start(true);
        activate(5);
        Form1->onExit();
        app_.reset();
        const QByteArray folders = QFile::encodeName(dir_->filePath(QStringLiteral("out")) + QStringLiteral("\r\n")
                                                     + dir_->filePath(QStringLiteral("hl")));
        QCOMPARE(readSettings(), folders + "\r\nAutomaticExportMinutes=5\r\nAutomaticExport=on");

        // --tray: no splash, no window, the timer at 5 minutes, and the list
        // on the Half-Life directory for the ticks.
        tray_ = nullptr;
        app_ = std::make_unique<Application>();
        createAllForms(*app_);
        startInTray(*app_);
        QVERIFY(!app_->showMainForm());
        QVERIFY(!Form8->handOverTimer->isActive());
        verifyInTray(true);
        QVERIFY(Form1->automaticExport->clock().isActive());
        QCOMPARE(Form1->automaticExport->clock().interval(), 5 * 60000);
        QVERIFY(Form1->deleteAfterExportBox->isChecked());
        QVERIFY(!Form1->automaticExportButton->isEnabled());
        QCOMPARE(Form1->screenshotList->files().count(), 1);
        Form1->automaticExport->runTick();
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("hl/crossfire0001.bmp"))));
        QVERIFY(messages_.calls().empty());

        // Stopped from the tray's menu and ended: remembered as off.
        tray_->menu()->actions().at(1)->trigger();
        QTRY_VERIFY(!Form1->automaticExport->clock().isActive());
        Form1->onExit();
        app_.reset();
        QCOMPARE(readSettings(), folders + "\r\nAutomaticExportMinutes=5\r\nAutomaticExport=off");

        // A plain start: idle in view, the interval field at 5.
        start(true);
        QVERIFY(!Form1->automaticExport->clock().isActive());
        QCOMPARE(Form5->minutesField->text(), QStringLiteral("5"));
        QVERIFY(Form1->automaticExportButton->isEnabled());
        QVERIFY(!Form1->stopAutomaticExportButton->isEnabled());
        app_.reset();

        // Left running: it runs on, in view, with its stop button.
        QFile settings(settingsPath_);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(folders + "\r\nAutomaticExportMinutes=61\r\nAutomaticExport=on");
        settings.close();
        start(true);
        verifyActiveInView();
        // 61 minutes is no interval: the start value stands.
        QCOMPARE(Form1->automaticExport->clock().interval(), 2 * 60000);
    }

    // The tick box writes the desktop's autostart entry, which starts this
    // very program with --tray, and removes it again.
    void theSessionStartBoxWritesAndRemovesTheAutostartEntry()
    {
        const vistrel::test::ScopedEnvironment config("XDG_CONFIG_HOME",
                                                      QFile::encodeName(dir_->filePath(QStringLiteral("config"))));
        const QString entry =
            dir_->filePath(QStringLiteral("config/autostart/%1.desktop")).arg(QGuiApplication::desktopFileName().isEmpty()
                                                                                   ? QStringLiteral("org.vistrel.Vistrel")
                                                                                   : QGuiApplication::desktopFileName());
        start(true);
        const auto clickTheBox = [] {
            whenModalOpens([](QWidget* modal) {
                if (modal != Form5)
                    return;
                QTest::mouseClick(Form5->startWithSessionBox, Qt::LeftButton);
                Form5->backButton->click();
            });
            Form1->onAutomaticExportMenu();
        };
        clickTheBox();
        QVERIFY(Form5->startWithSessionBox->isChecked());
        QFile file(entry);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(entry));
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        QVERIFY2(text.contains(QStringLiteral("\nExec=\"") + QCoreApplication::applicationFilePath()
                               + QStringLiteral("\" --tray\n")),
                 qPrintable(text));
        // "Back" leaves the automatic export as it was.
        QVERIFY(!Form1->automaticExport->clock().isActive());

        clickTheBox();
        QVERIFY(!Form5->startWithSessionBox->isChecked());
        QVERIFY(!QFile::exists(entry));
    }

private:
    QByteArray readSettings() const
    {
        QFile file(settingsPath_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeScreenshot(const QString& name)
    {
        vistrel::test::writeFile(QFile::encodeName(dir_->filePath(QStringLiteral("hl/") + name)).toStdString(),
                                 vistrel::test::makeBmp24(2, 1, {0, 0, 255, 255, 0, 0}));
    }

    void start(bool withTray)
    {
        setTrayIconFactory([this, withTray](QObject* owner) {
            tray_ = new FakeTrayIcon(withTray, owner);
            return tray_;
        });
        app_ = std::make_unique<Application>();
        createAllForms(*app_);
        QVERIFY(tray_ != nullptr);
        QCOMPARE(Form1->tray->icon(), static_cast<TrayIcon*>(tray_));
        QCOMPARE(tray_->parent(), static_cast<QObject*>(Form1));
        // As the splash hands over: the main window's activation step points
        // the list at the Half-Life directory.
        Form8->showForm();
        Form1->showForm();
        Form8->hideForm();
        QVERIFY(messages_.calls().empty());
    }

    // Opens the dialog from the menu, sets the interval and presses Activate.
    void activate(int minutes)
    {
        whenModalOpens([minutes](QWidget* modal) {
            if (modal != Form5)
                return;
            Form5->minutesUpDown->setPosition(minutes);
            Form5->activateButton->click();
        });
        Form1->onAutomaticExportMenu();
    }

    void verifyInTray(bool tray)
    {
        QCOMPARE(tray_->isVisible(), tray);
        if (tray) {
            QVERIFY(!Form1->isVisible());
        } else {
            QVERIFY(Form1->isVisible());
            QVERIFY(Form1->isMinimized());
        }
        for (const Form* f : {static_cast<Form*>(Form2), static_cast<Form*>(Form3), static_cast<Form*>(Form4),
                              static_cast<Form*>(Form5), static_cast<Form*>(Form8)})
            QVERIFY2(!f->isVisible(), qPrintable(f->objectName()));
    }

    void verifyActiveInView()
    {
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form1->isMinimized());
        QVERIFY(!tray_->isVisible());
        QVERIFY(!Form8->isVisible());
        QVERIFY(Form1->automaticExport->clock().isActive());
        QVERIFY(Form1->stopAutomaticExportButton->isEnabled());
        QVERIFY(Form1->goToTaskbarButton->isEnabled());
        QVERIFY(!Form1->automaticExportButton->isEnabled());
        QVERIFY(Form1->deleteAfterExportBox->isChecked());
    }

    static void moveOver(QWidget* window, QPoint pos)
    {
        QMouseEvent move(QEvent::MouseMove, pos, window->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QWidget* target = window->childAt(pos);
        if (target == nullptr) {
            QApplication::sendEvent(window, &move);
            return;
        }
        const QPoint local = target->mapFrom(window, pos);
        QMouseEvent inner(QEvent::MouseMove, local, window->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &inner);
    }

    FakeDesktopNotifier notifier_;
    FakeTrayIcon* tray_ = nullptr;
};

int runAutoExportTest(int argc, char** argv)
{
    AutoExportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AutoExportTest.moc"
