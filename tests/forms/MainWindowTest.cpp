// The main window over real folders of real BMP files: the activation step,
// the state refresh, the preview, the list commands, the export and deletion
// commands, the routes from menu entries and keys. Message boxes are answered
// by the fake service; modal dialogs are noted and closed as they open.
#include "../core/BmpWriter.h"
#include "../core/FakeSteam.h"
#include "WindowTestBase.h"
#include "core/Export.h"
#include "core/JpegDecoder.h"
#include "core/Picture.h"
#include "core/SteamLibrarySource.h"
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
#include "toolkit/PathDisplay.h"

#include <QAbstractEventDispatcher>
#include <QMap>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace vistrel::ui;

namespace {

// Sets a file's times to 23:59:59 UTC of a day: the longest time a
// preview shows.
bool setModified(const QString& path, int year, int month, int day)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    const utimbuf late{timegm(&t), timegm(&t)};
    return ::utime(QFile::encodeName(path).constData(), &late) == 0;
}

// 7 March 2001 09:05:03 in the test's time zone (UTC); shown as 09:05:02.
std::time_t march7()
{
    std::tm t{};
    t.tm_year = 101;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    return timegm(&t);
}

QString marks(const vistrel::FileList& list)
{
    QString s;
    for (int i = 0; i < list.count(); ++i)
        s += list.isMarked(i) ? QLatin1Char('x') : QLatin1Char('.');
    return s;
}

// Runs a function on each paint of a widget, which the gauge does
// synchronously in the middle of a batch.
class OnPaint : public QObject {
public:
    OnPaint(QWidget* widget, std::function<void()> f)
        : f_(std::move(f))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            f_();
        return false;
    }

private:
    std::function<void()> f_;
};

// Runs `input` once inside a long batch, when the gauge has reached `at`,
// from the event loop that the batch keeps turning: where the window
// system's input reaches the program meanwhile.
class DuringBatch {
public:
    DuringBatch(int at, std::function<void()> input)
        : paints_(Form1->progressGauge, [this, at, input = std::move(input)] {
            // A fast machine may write the rest of the batch before its next
            // turn of the loop: each picture waits a little until the input
            // has come.
            if (posted_ && !arrived_ && Form1->progressGauge->maximum() > 0)
                QThread::msleep(5);
            if (posted_ || Form1->progressGauge->maximum() == 0 || Form1->progressGauge->progress() < at)
                return;
            posted_ = true;
            QMetaObject::invokeMethod(
                Form1,
                [this, input] {
                    arrived_ = true;
                    ranInBatch_ = Form1->progressGauge->maximum() > 0;
                    input();
                },
                Qt::QueuedConnection);
        })
    {
    }
    bool ranInBatch() const { return ranInBatch_; }

private:
    bool posted_ = false;
    bool arrived_ = false;
    bool ranInBatch_ = false;
    OnPaint paints_;
};

// Counts the input events that reach a widget.
class InputCount : public QObject {
public:
    explicit InputCount(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
            ++count;
            break;
        default:
            break;
        }
        return false;
    }
};

// Where a label draws its text's baseline, in its parent's coordinates.
int textBaseline(const QLabel* label)
{
    const QFontMetrics metrics(label->font());
    const QRect inside = label->contentsRect();
    int top = inside.top();
    if (label->alignment() & Qt::AlignVCenter)
        top += (inside.height() - metrics.height()) / 2;
    else if (label->alignment() & Qt::AlignBottom)
        top += inside.height() - metrics.height();
    return label->y() + top + metrics.ascent();
}

std::string bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Clicks a button as a user would: once it is enabled, within two seconds.
void pressOnceEnabled(QAbstractButton* button, int triesLeft = 200)
{
    QTimer::singleShot(10, button, [button, triesLeft] {
        if (button->isEnabled())
            button->click();
        else if (triesLeft > 0)
            pressOnceEnabled(button, triesLeft - 1);
    });
}

// The first pixel of a JPEG file: blue, green, red.
std::vector<int> jpegBgr(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {0, 0, 0};
    const QByteArray data = file.readAll();
    vistrel::Picture picture;
    vistrel::decodeJpeg(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()),
                        picture);
    if (picture.pixels().size() < 3)
        return {0, 0, 0};
    return {picture.pixels()[0], picture.pixels()[1], picture.pixels()[2]};
}

} // namespace

class MainWindowTest : public vistrel::test::WindowTestBase {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // English month names, and file times that read the same everywhere.
        qputenv("LC_ALL", "C");
        qputenv("TZ", "UTC");
        tzset();
    }

    void init()
    {
        startWindowTest();
        modalRuns_.clear();
        hl_ = dir_->filePath(QStringLiteral("Half-Life"));
        out_ = dir_->filePath(QStringLiteral("shots"));
        QVERIFY(QDir().mkpath(hl_));
        QVERIFY(QDir().mkpath(out_));

        createForms();

        // Every modal run of one of our dialogs is noted and ended, by
        // default as its close box would.
        onModal_ = [](Form* form) { form->closeForm(); };
        connect(&modalWatch_, &QTimer::timeout, this, [this] {
            for (Form* form : app_->forms()) {
                if (!form->isModalRunning()) {
                    closing_.erase(form);
                } else if (closing_.insert(form).second) {
                    modalRuns_.push_back(form);
                    onModal_(form);
                }
            }
        });
        modalWatch_.start(5);
    }

    // The windows of a program start, made anew in the working directory of
    // the moment.
    void createForms()
    {
        closing_.clear();
        app_.reset();
        app_ = std::make_unique<Application>();
        createAllForms(*app_);
        Form1->state->setOutputFolder(bytes(out_));
        Form1->state->setHalfLifeFolder(bytes(hl_));
    }

    void cleanup()
    {
        modalWatch_.stop();
        modalWatch_.disconnect();
        closing_.clear();
        endWindowTest();
    }

    // The activation step

    void activationOpensTheHalfLifeDialogWhenItsDirectoryIsUnusable_data()
    {
        QTest::addColumn<QString>("halfLife");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("usable") << "Half-Life" << false;
        QTest::newRow("not set") << "" << true;
        QTest::newRow("missing") << "gone" << true;
        QTest::newRow("a file") << "Half-Life/a.bmp" << true;
    }
    void activationOpensTheHalfLifeDialogWhenItsDirectoryIsUnusable()
    {
        QFETCH(QString, halfLife);
        QFETCH(bool, dialog);
        shot("a.bmp");
        shot("b.bmp");
        const QString path = halfLife.isEmpty() ? QString() : dir_->filePath(halfLife);
        Form1->state->setHalfLifeFolder(bytes(path));
        // Unset output directory: the home folder, which exists, so no question.
        Form1->state->setOutputFolder("");

        Form1->FormActivate();

        QCOMPARE(modalRuns_, dialog ? std::vector<Form*>{Form2} : std::vector<Form*>{});
        QVERIFY(messages_.calls().empty());
        QCOMPARE(Form1->halfLifeFolderDisplay->text(), path);
        QCOMPARE(Form1->outputFolderDisplay->text(), QDir::homePath());
        QCOMPARE(Form1->screenshotList->files().count(), dialog ? 0 : 2);
        QVERIFY(Form1->preview->isHidden());
        QVERIFY(Form1->fullViewButton->isEnabled());
    }

    // The folders live in the state alone: the displays follow each change
    // at once, with no activation in between, and the settings file gets
    // what the state holds, in its two lines.
    void theDisplaysFollowTheStateAndTheFileGetsIt()
    {
        const QString other = dir_->filePath(QStringLiteral("other output"));
        Form1->state->setOutputFolder(bytes(other));
        QCOMPARE(Form1->outputFolderDisplay->text(), other);
        Form1->state->setHalfLifeFolder(bytes(dir_->filePath(QStringLiteral("hl2"))));
        QCOMPARE(Form1->halfLifeFolderDisplay->text(), dir_->filePath(QStringLiteral("hl2")));
        Form1->state->setOutputFolder("");
        QCOMPARE(Form1->outputFolderDisplay->text(), QFile::decodeName(QByteArray::fromStdString(defaultOutputFolder())));

        Form1->state->setOutputFolder(bytes(other));
        bool canClose = false;
        Form1->FormCloseQuery(canClose);
        QVERIFY(canClose);
        QFile file(settingsPath_);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QFile::encodeName(other) + "\r\n" + QFile::encodeName(dir_->filePath(QStringLiteral("hl2"))));
    }

    // An unset output folder shows the user's pictures folder where there is
    // one, so that the first Export all does not fill the home folder.
    void anUnsetOutputFolderIsThePicturesFolder()
    {
        const QString config = dir_->filePath(QStringLiteral("config"));
        const QString pictures = dir_->filePath(QStringLiteral("My Pictures"));
        QVERIFY(QDir().mkpath(config));
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"" + QFile::encodeName(pictures) + "\"\n");
        dirs.close();
        const vistrel::test::ScopedEnvironment configHome("XDG_CONFIG_HOME", QFile::encodeName(config));
        Form1->state->setOutputFolder("");

        // Named but not there: the home folder, and no question about it.
        Form1->FormActivate();
        QCOMPARE(Form1->outputFolderDisplay->text(), QDir::homePath());
        QVERIFY(QDir().mkpath(pictures));
        Form1->FormActivate();
        QCOMPARE(Form1->outputFolderDisplay->text(), pictures);
        QVERIFY(messages_.calls().empty());
    }

    // Export and delete act on the list: it must never hold another folder
    // than the Half-Life directory that the window shows.
    void withoutAUsableHalfLifeDirectoryTheListIsEmpty_data()
    {
        QTest::addColumn<QString>("halfLife");
        QTest::addColumn<bool>("listedBefore");
        QTest::newRow("first start") << "" << false;
        QTest::newRow("settings name a removed folder") << "removed" << false;
        QTest::newRow("the listed folder went away") << "Half-Life" << true;
    }
    void withoutAUsableHalfLifeDirectoryTheListIsEmpty()
    {
        QFETCH(QString, halfLife);
        QFETCH(bool, listedBefore);
        // The program is started from a folder with a picture of the user's.
        const QString work = dir_->filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(work));
        vistrel::test::writeFile(bytes(work + QStringLiteral("/wallpaper.bmp")), bmpBytes(2, 2));
        const QString startedIn = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        const auto back = qScopeGuard([&] { QDir::setCurrent(startedIn); });
        createForms();
        QCOMPARE(Form1->screenshotList->files().count(), 0);

        const QString path = halfLife.isEmpty() ? QString() : dir_->filePath(halfLife);
        Form1->state->setHalfLifeFolder(bytes(path));
        if (listedBefore) {
            shot("a.bmp");
            Form1->FormActivate();
            QCOMPARE(Form1->screenshotList->files().count(), 1);
            QVERIFY(QDir().rename(hl_, dir_->filePath(QStringLiteral("moved"))));
        }
        // The Half-Life directory dialog opens, and the user cancels it.
        onModal_ = [](Form* form) {
            if (form == Form2)
                Form2->cancelButton->click();
            else
                form->closeForm();
        };
        Form1->FormActivate();

        QCOMPARE(modalRuns_, std::vector<Form*>{Form2});
        QVERIFY(!Form2->isVisible());
        QCOMPARE(Form1->halfLifeFolderDisplay->text(), path);
        QCOMPARE(Form1->screenshotList->files().count(), 0);
        QVERIFY(!Form1->screenshotList->files().hasDirectory());
        // The dialog's own list still starts where the program was started.
        QCOMPARE(QFile::decodeName(QByteArray::fromStdString(Form2->programList->files().directory())),
                 QDir(work).canonicalPath());
        Form1->refreshCommands();
        for (QPushButton* b : {Form1->exportSelectedButton, Form1->exportAllButton, Form1->deleteSelectedButton,
                               Form1->selectAllButton, Form1->unselectAllButton})
            QVERIFY(!b->isEnabled());

        // Every command that works on the list, and an automatic export tick,
        // with delete ticked.
        Form1->deleteAfterExportBox->setChecked(true);
        Form1->onExportAll();
        Form1->onRefresh();
        Form1->onSelectAll();
        Form1->onExportSelected();
        Form1->onDeleteSelected();
        Form1->automaticExport->runTick();

        // A folder that the window names but cannot list is named by Export
        // all and by Refresh; the tick after them says nothing more.
        if (path.isEmpty()) {
            QVERIFY(messages_.calls().empty());
        } else {
            QCOMPARE(messages_.calls().size(), size_t(2));
            QCOMPARE(messages_.calls()[0].title, QStringLiteral("Error (Half-Life directory)"));
            QCOMPARE(messages_.calls()[0].text, halfLifeMissing(path));
        }
        QCOMPARE(QDir(work).entryList(QDir::Files), QStringList{QStringLiteral("wallpaper.bmp")});
        QVERIFY(QDir(out_).entryList(QDir::Files).isEmpty());
        QCOMPARE(Form1->screenshotList->files().count(), 0);
        if (listedBefore)
            QCOMPARE(QDir(dir_->filePath(QStringLiteral("moved"))).entryList(QDir::Files),
                     QStringList{QStringLiteral("a.bmp")});
    }

    // The Half-Life directory goes away while the window shows it: Refresh
    // says so as before, and the list keeps nothing of it to export or
    // delete; once the folder is back, Refresh lists it again.
    void aHalfLifeDirectoryThatGoesAwayLeavesNothingListed()
    {
        shot("a.bmp");
        shot("b.bmp");
        Form1->FormActivate();
        QCOMPARE(Form1->screenshotList->files().count(), 2);
        const QString moved = dir_->filePath(QStringLiteral("moved"));
        QVERIFY(QDir().rename(hl_, moved));

        Form1->onRefresh();
        QCOMPARE(messages_.calls().size(), std::size_t{1});
        QCOMPARE(Form1->screenshotList->files().count(), 0);
        Form1->deleteAfterExportBox->setChecked(true);
        Form1->onSelectAll();
        Form1->onExportAll();
        QVERIFY(QDir(out_).entryList(QDir::Files).isEmpty());
        QCOMPARE(QDir(moved).entryList(QDir::Files).size(), 2);

        QVERIFY(QDir().rename(moved, hl_));
        Form1->onRefresh();
        QCOMPARE(Form1->screenshotList->files().count(), 2);
    }

    void theHalfLifeDialogsOkEmptiesTheListForAnUnusableDirectory_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("message");
        QTest::newRow("no directory") << "" << "You must select a Directory in which the Screenshots should be exported!";
        QTest::newRow("a missing one") << "gone" << "You must select a valid Directory!";
    }
    void theHalfLifeDialogsOkEmptiesTheListForAnUnusableDirectory()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, message);
        shot("a.bmp");
        Form1->FormActivate();
        QCOMPARE(Form1->screenshotList->files().count(), 1);
        const QString path = chosen.isEmpty() ? QString() : dir_->filePath(chosen);

        Form2->folderField->setText(path);
        Form2->onOk();

        QVERIFY(!messages_.calls().empty());
        QCOMPARE(messages_.calls().front().text, message);
        QCOMPARE(Form1->state->halfLifeFolder(), bytes(path));
        QCOMPARE(Form1->halfLifeFolderDisplay->text(), path);
        QCOMPARE(Form1->screenshotList->files().count(), 0);
        QVERIFY(!Form1->screenshotList->files().hasDirectory());
        Form1->deleteAfterExportBox->setChecked(true);
        Form1->onExportAll();
        QCOMPARE(QDir(hl_).entryList(QDir::Files), QStringList{QStringLiteral("a.bmp")});
        QVERIFY(QDir(out_).entryList(QDir::Files).isEmpty());
    }

    void aHalfLifeDialogOpenFromTheMenuIsNotOpenedTwice()
    {
        Form1->state->setHalfLifeFolder("");
        Form1->showForm();
        Form1->halfLifeFolderAction->trigger();
        QVERIFY(Form2->isVisible());

        Form1->FormActivate();

        // No second, modal run, and no error about showing a visible window modally.
        QVERIFY(modalRuns_.empty());
        QVERIFY(messages_.calls().empty());
        QVERIFY(Form2->isVisible());
        QVERIFY(!Form2->isModalRunning());
    }

    void aMissingOutputDirectoryIsAskedAbout()
    {
        const QString gone = dir_->filePath(QStringLiteral("gone"));
        Form1->state->setOutputFolder(bytes(gone));

        messages_.queueAnswer(MessageAnswer::No);
        Form1->FormActivate();
        QCOMPARE(messages_.calls().size(), size_t(1));
        const auto& box = messages_.calls().front();
        QCOMPARE(box.title, QStringLiteral("Invalid Outputdirectory"));
        QCOMPARE(box.text, QString::fromUtf8("The Outputdirectory doesn\u00b4t exist! Do you want to change it now?"));
        QCOMPARE(box.icon, MessageIcon::None);
        QCOMPARE(box.buttons, MessageButtons::YesNo);
        QVERIFY(modalRuns_.empty());
        QCOMPARE(Form1->outputFolderDisplay->text(), gone);

        messages_.queueAnswer(MessageAnswer::Yes);
        Form1->FormActivate();
        QCOMPARE(messages_.calls().size(), size_t(2));
        QCOMPARE(modalRuns_, std::vector<Form*>{Form4});
    }

    void theQuestionComesBackAtTheNextActivationOnly()
    {
        Form1->state->setOutputFolder(bytes(dir_->filePath(QStringLiteral("gone"))));
        int activations = 0;
        connect(app_.get(), &Application::formActivated, this, [&](Form* form) { activations += form == Form1; });

        // First showing, from the splash.
        Form8->showForm();
        QVERIFY(QTest::qWaitForWindowActive(Form8));
        messages_.queueAnswer(MessageAnswer::No);
        Form1->showForm();
        QCOMPARE(activations, 1);
        QCOMPARE(messages_.calls().size(), size_t(1));
        QVERIFY(QTest::qWaitForWindowActive(Form1));

        // A modal window closing gives the focus back without an activation.
        Form1->aboutButton->click();
        QCOMPARE(modalRuns_, std::vector<Form*>{Form6});
        QTest::qWait(50);
        QCOMPARE(activations, 1);
        QCOMPARE(messages_.calls().size(), size_t(1));

        // Coming back from the full view is one.
        Form3->showForm();
        QVERIFY(QTest::qWaitForWindowActive(Form3));
        messages_.queueAnswer(MessageAnswer::No);
        Form1->showForm();
        QCOMPARE(activations, 2);
        QCOMPARE(messages_.calls().size(), size_t(2));
    }

    // The state refresh

    void stateRefreshFollowsTheList_data()
    {
        QTest::addColumn<bool>("entries");
        QTest::addColumn<bool>("exportOn");
        QTest::addColumn<bool>("pictureShown");
        QTest::newRow("list emptied") << false << true << true;
        QTest::newRow("entries, commands on, picture shown") << true << true << true;
        QTest::newRow("entries, commands off, picture hidden") << true << false << false;
    }
    void stateRefreshFollowsTheList()
    {
        QFETCH(bool, entries);
        QFETCH(bool, exportOn);
        QFETCH(bool, pictureShown);
        shot("a.bmp");
        Form1->FormActivate();
        QCOMPARE(Form1->screenshotList->files().count(), 1);

        // Everything the refresh may set, set the other way first.
        Form1->exportSelectedButton->setEnabled(exportOn);
        Form1->deleteSelectedButton->setEnabled(exportOn);
        Form1->exportAllButton->setEnabled(!entries);
        Form1->selectAllButton->setEnabled(!entries);
        Form1->unselectAllButton->setEnabled(!entries);
        Form1->preview->setVisible(pictureShown);
        Form1->fullViewButton->setEnabled(!pictureShown);
        Form1->noPictureText->hide();
        for (QLabel* value : {Form1->mapValue, Form1->sizeValue, Form1->ageValue})
            value->setText(QStringLiteral("old"));

        if (!entries) {
            // Emptied behind the window's back, as another dialog may.
            QVERIFY(QFile::remove(hl_ + QStringLiteral("/a.bmp")));
            Form1->screenshotList->files().reread();
        }
        Form1->refreshCommands();

        QCOMPARE(Form1->exportSelectedButton->isEnabled(), entries && exportOn);
        QCOMPARE(Form1->deleteSelectedButton->isEnabled(), entries && exportOn);
        QCOMPARE(Form1->exportAllButton->isEnabled(), entries);
        QCOMPARE(Form1->selectAllButton->isEnabled(), entries);
        QCOMPARE(Form1->unselectAllButton->isEnabled(), entries);
        QCOMPARE(!Form1->preview->isHidden(), entries && pictureShown);
        QCOMPARE(Form1->fullViewButton->isEnabled(), entries && pictureShown);
        for (QLabel* value : {Form1->mapValue, Form1->sizeValue, Form1->ageValue})
            QCOMPARE(value->text(), entries ? QStringLiteral("old") : QString());
        QVERIFY(Form1->noPictureText->isHidden());
    }

    // Hidden or minimised, nobody sees what the refresh sets: changes wait,
    // and it catches up in the same moment the window comes back, before it
    // is painted or takes a key.
    void stateRefreshSleepsWhileTheWindowIsOutOfSight()
    {
        shot("a.bmp");
        Form1->FormActivate();
        QSignalSpy refreshed(Form1, &Form::refreshed);

        struct Step {
            const char* what;
            std::function<void()> away;
            std::function<void()> back;
        };
        const Step steps[] = {
            {"first showing", [] {}, [] { Form1->show(); }},
            {"hidden (tray)", [] { Form1->hideForm(); }, [] { Form1->show(); }},
            {"minimised", [] { Form1->showMinimized(); }, [] { Form1->showNormal(); }},
        };
        for (const Step& step : steps) {
            step.away();
            Form1->exportAllButton->setEnabled(false);
            Form1->selectAllButton->setEnabled(false);
            const qsizetype before = refreshed.count();
            Form1->screenshotList->files().reread();
            QCoreApplication::processEvents();
            QVERIFY2(refreshed.count() == before, step.what);
            QVERIFY2(!Form1->exportAllButton->isEnabled(), step.what);
            step.back();
            // No event has been handled in between: the refresh ran in the showing itself.
            QVERIFY2(Form1->exportAllButton->isEnabled() && Form1->selectAllButton->isEnabled(), step.what);
        }
    }

    // Shown and idle, with screenshots listed, the window wakes for nothing
    // of its own: no clock drives its state. A laptop's battery pays for
    // every wake-up of a program left open beside the game.
    void anIdleWindowWakesAtMostOnceASecond()
    {
        shot("a.bmp");
        shot("b.bmp");
        Form1->FormActivate();
        Form1->showForm();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QCoreApplication::processEvents();
        // The test's own watch for modal runs would be counted too.
        modalWatch_.stop();
        int wakes = 0;
        const QMetaObject::Connection counting =
            connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakes; });
        // Who took a timer event says which clock is to blame.
        struct TimerReceivers : QObject {
            QMap<QString, int> count;
            bool eventFilter(QObject* receiver, QEvent* event) override
            {
                if (event->type() == QEvent::Timer)
                    ++count[QString::fromLatin1(receiver->metaObject()->className()) + QLatin1Char(' ')
                            + receiver->objectName()];
                return false;
            }
        } receivers;
        qApp->installEventFilter(&receivers);
        QEventLoop tenSeconds;
        QTimer::singleShot(10000, &tenSeconds, &QEventLoop::quit);
        tenSeconds.exec();
        qApp->removeEventFilter(&receivers);
        disconnect(counting);
        QStringList blamed;
        for (auto it = receivers.count.cbegin(); it != receivers.count.cend(); ++it)
            blamed << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
        // The end of the ten seconds is one of them.
        QVERIFY2(wakes <= 10, qPrintable(QStringLiteral("%1 wake-ups in 10 s; timers: %2").arg(wakes).arg(blamed.join(QStringLiteral(", ")))));
    }

    // A Steam installation: the game's screenshots are in its game folders

    void aFirstStartFindsTheGamesOfASteamInstallation()
    {
        const vistrel::test::FakeSteam steam(bytes(dir_->filePath(QStringLiteral("steam"))));
        const std::string home = bytes(dir_->filePath(QStringLiteral("home")));
        steam.libraryList(home);
        programServices().installPathSource = [home] { return std::make_unique<vistrel::SteamLibrarySource>(home); };
        steam.game("valve");
        steam.game("cstrike");
        steam.shot("valve/c1a00035.bmp", 255, 0, 0);
        steam.shot("valve/de_dust20000.bmp", 0, 255, 0);
        steam.shot("cstrike/de_dust20000.bmp", 0, 0, 255);
        // The dialog finds Half-Life by itself; the user only says OK.
        Form1->state->setHalfLifeFolder("");
        onModal_ = [](Form* form) {
            if (form == Form2)
                pressOnceEnabled(Form2->okButton);
            else
                form->closeForm();
        };

        // As the splash hands over to the main window.
        Form8->showForm();
        Form1->showForm();
        Form8->hideForm();

        QTRY_COMPARE(Form1->state->halfLifeFolder(), steam.str());
        QCOMPARE(modalRuns_, std::vector<Form*>{Form2});
        QVERIFY(messages_.calls().empty());
        const vistrel::FileList& list = Form1->screenshotList->files();
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.entry(0), std::string("cstrike/de_dust20000.bmp"));
        QCOMPARE(list.entry(1), std::string("valve/c1a00035.bmp"));
        QCOMPARE(list.entry(2), std::string("valve/de_dust20000.bmp"));
        QTRY_VERIFY(Form1->exportAllButton->isEnabled());

        Form1->deleteAfterExportBox->setChecked(true);
        Form1->exportAllButton->click();

        QVERIFY(messages_.calls().empty());
        // valve's picture, exported first, keeps the plain name.
        const QString date = QStringLiteral("(7-March-2001_09-05-02)");
        QCOMPARE(QDir(out_).entryList(QDir::Files),
                 QStringList({"c1a00035" + date + ".jpg", "de_dust20000" + date + " (2).jpg",
                              "de_dust20000" + date + ".jpg"}));
        QVERIFY(jpegBgr(out_ + "/de_dust20000" + date + ".jpg")[1] > 200);
        QVERIFY(jpegBgr(out_ + "/de_dust20000" + date + " (2).jpg")[2] > 200);
        for (const char* game : {"valve", "cstrike"})
            QCOMPARE(QDir(QString::fromStdString(steam.file(game))).entryList(QDir::Files),
                     QStringList{QStringLiteral("liblist.gam")});
        QCOMPARE(list.count(), 0);
        QCOMPARE(Form1->statusBar->panelText(2), QStringLiteral("  3 Screenshots have been exported"));
    }

    void aGameScreenshotIsPreviewedAndDeletedLikeAnyOther()
    {
        QVERIFY(QDir(hl_).mkpath(QStringLiteral("cstrike")));
        vistrel::test::writeFile(bytes(hl_ + QStringLiteral("/cstrike/liblist.gam")), "game \"Counter-Strike\"\n");
        shot("cstrike/de_dust20000.bmp", 3, 2);
        shot("crossfire0003.bmp");
        Form1->FormActivate();
        QCOMPARE(Form1->screenshotList->files().entry(1), std::string("cstrike/de_dust20000.bmp"));

        clickRow(1);

        QVERIFY(messages_.calls().empty());
        QCOMPARE(Form1->preview->picture().size(), QSize(3, 2));
        QCOMPARE(Form1->mapValue->text(), QStringLiteral("de_dust20000"));
        QCOMPARE(Form1->sizeValue->text(), QStringLiteral("3 x 2"));
        QCOMPARE(Form1->ageValue->text(), QStringLiteral("7. March 2001 09:05:02"));

        Form1->deleteSelectedButton->click();

        QVERIFY(!QFile::exists(hl_ + QStringLiteral("/cstrike/de_dust20000.bmp")));
        QVERIFY(QFile::exists(hl_ + QStringLiteral("/crossfire0003.bmp")));
        QCOMPARE(Form1->screenshotList->files().count(), 1);
        QVERIFY(Form1->preview->isHidden());
    }

    // The preview

    void previewShowsTheClickedScreenshot()
    {
        shot("crossfire0003.bmp");
        shot("de_dust2.0001.bmp", 3, 2);
        Form1->FormActivate();
        clickRow(1);

        QVERIFY(Form1->noPictureText->isHidden());
        QVERIFY(!Form1->preview->isHidden());
        const QImage& picture = Form1->preview->picture();
        QCOMPARE(picture.size(), QSize(3, 2));
        QCOMPARE(picture.pixelColor(0, 0), QColor(255, 0, 0));
        QCOMPARE(Form1->mapValue->text(), QStringLiteral("de_dust2"));
        QCOMPARE(Form1->sizeValue->text(), QStringLiteral("3 x 2"));
        QCOMPARE(Form1->ageValue->text(), QStringLiteral("7. March 2001 09:05:02"));
        QVERIFY(Form1->exportSelectedButton->isEnabled());
        QVERIFY(Form1->deleteSelectedButton->isEnabled());
        QVERIFY(Form1->fullViewButton->isEnabled());
        QVERIFY(messages_.calls().empty());
    }

    // The values must be read whole in the room the layout gives them: the
    // date with its seconds before the preview's frame, the paths without a
    // letter cut at the edge, and each of them whole in its tooltip.
    void valuesAndPathsAreReadWhole()
    {
        shot("a.bmp");
        shot("de_dust2.bmp");
        QVERIFY(setModified(hl_ + QStringLiteral("/de_dust2.bmp"), 2026, 12, 13));
        const QString longPath = dir_->filePath(QStringLiteral(
            "home/player/.local/share/Steam/steamapps/common/a library folder with a long name/Half-Life"));
        QVERIFY(QDir().mkpath(longPath));
        Form1->FormActivate();
        Form1->outputFolderDisplay->setText(longPath);

        const int frameInside = Form1->previewFrame->geometry().right() - 1;
        for (int row : {0, 1}) {
            clickRow(row);
            for (QLabel* value : {Form1->mapValue, Form1->sizeValue, Form1->ageValue}) {
                QVERIFY(!value->text().isEmpty());
                QCOMPARE(value->toolTip(), value->text());
                QVERIFY(value->geometry().right() <= frameInside);
                QVERIFY(QFontMetrics(value->font()).horizontalAdvance(value->text()) <= value->width());
            }
        }
        QCOMPARE(Form1->ageValue->text(), QStringLiteral("13. December 2026 23:59:58"));
        // A value that fits keeps the window's font.
        QCOMPARE(Form1->sizeValue->font().family(), Form1->font().family());

        // Too long for its box: both ends shown, the text and tooltip whole.
        PathDisplay* display = Form1->outputFolderDisplay;
        QCOMPARE(display->text(), longPath);
        QCOMPARE(display->toolTip(), longPath);
        const QString shown = display->shownText();
        QVERIFY2(shown.startsWith(longPath.left(4)) && shown.endsWith(QStringLiteral("/Half-Life"))
                     && shown.contains(QChar(0x2026)),
                 qPrintable(shown));
        QVERIFY(display->fontMetrics().horizontalAdvance(shown) < display->width());
        // A path that fits is shown as it is.
        Form1->halfLifeFolderDisplay->setText(QStringLiteral("/games/Half-Life"));
        QCOMPARE(Form1->halfLifeFolderDisplay->shownText(), QStringLiteral("/games/Half-Life"));
        QCOMPARE(Form1->halfLifeFolderDisplay->toolTip(), QStringLiteral("/games/Half-Life"));
    }

    // The values start in one column and each stands on its caption's line,
    // whichever face it is drawn in (a long date takes a narrower one). Laid out in logical pixels, the
    // rule holds at every scale; CTest runs this at 2x as well.
    void previewValuesStandOnTheirCaptionsLine()
    {
        shot("de_dust2.bmp", 640, 480);
        QVERIFY(setModified(hl_ + QStringLiteral("/de_dust2.bmp"), 2026, 9, 28));
        Form1->FormActivate();
        clickRow(0);
        const std::pair<QLabel*, QLabel*> lines[] = {
            {Form1->mapCaption, Form1->mapValue},
            {Form1->sizeCaption, Form1->sizeValue},
            {Form1->ageCaption, Form1->ageValue},
        };
        for (const auto& [caption, value] : lines) {
            QVERIFY(!value->text().isEmpty());
            QCOMPARE(textBaseline(value), textBaseline(caption));
            QCOMPARE(value->x(), Form1->mapValue->x());
            // Not run into the preview's frame.
            QVERIFY(value->x() + QFontMetrics(value->font()).horizontalAdvance(value->text())
                    < Form1->previewFrame->geometry().right() - 1);
        }
    }

    void previewOfAnUnmarkedFocusStopsEarly()
    {
        shot("a.bmp", 3, 2);
        shot("b.bmp", 5, 4);
        Form1->FormActivate();
        clickRow(0);
        // Ctrl+click on the previewed entry unmarks it; the focus stays on it.
        QTest::mouseClick(Form1->screenshotList->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(0));
        QCOMPARE(marks(Form1->screenshotList->files()), QStringLiteral(".."));
        QVERIFY(Form1->noPictureText->isHidden());
        QVERIFY(!Form1->preview->isHidden());
        QCOMPARE(Form1->preview->picture().size(), QSize(3, 2));
        QCOMPARE(Form1->sizeValue->text(), QStringLiteral("3 x 2"));

        // After Unselect all nothing is enabled by a preview that stops.
        Form1->onUnselectAll();
        Form1->onScreenshotClicked();
        QVERIFY(Form1->noPictureText->isHidden());
        QVERIFY(!Form1->preview->isHidden());
        QCOMPARE(Form1->preview->picture().size(), QSize(3, 2));
        QCOMPARE(Form1->sizeValue->text(), QString());
        QVERIFY(!Form1->exportSelectedButton->isEnabled());
        QVERIFY(!Form1->deleteSelectedButton->isEnabled());
        QVERIFY(messages_.calls().empty());
    }

    void aBrokenScreenshotKeepsThePreviousPicture()
    {
        shot("a.bmp", 3, 2);
        vistrel::test::writeFile(bytes(hl_ + QStringLiteral("/b.bmp")), "BM not really a bitmap");
        Form1->FormActivate();
        clickRow(0);
        Form1->onUnselectAll();
        clickRow(1);

        QCOMPARE(messages_.calls().size(), size_t(1));
        QCOMPARE(messages_.calls().front().icon, MessageIcon::Error);
        QCOMPARE(messages_.calls().front().title, Application::title());
        QVERIFY(!Form1->preview->isHidden());
        QCOMPARE(Form1->preview->picture().size(), QSize(3, 2));
        QVERIFY(Form1->noPictureText->isHidden());
        QCOMPARE(Form1->mapValue->text(), QString());
        QCOMPARE(Form1->sizeValue->text(), QString());
        // Step 3 came before the failure.
        QVERIFY(Form1->exportSelectedButton->isEnabled());
        QVERIFY(Form1->deleteSelectedButton->isEnabled());
        QVERIFY(Form1->fullViewButton->isEnabled());
    }

    void selectAllUnselectAllAndRefresh()
    {
        shot("a.bmp");
        shot("b.bmp");
        Form1->FormActivate();
        clickRow(0);
        const QString map = Form1->mapValue->text();

        Form1->selectAllButton->click();
        QCOMPARE(marks(Form1->screenshotList->files()), QStringLiteral("xx"));
        QVERIFY(Form1->exportSelectedButton->isEnabled() && Form1->deleteSelectedButton->isEnabled());
        QCOMPARE(Form1->mapValue->text(), map);
        QVERIFY(!Form1->preview->isHidden());

        Form1->unselectAllButton->click();
        QCOMPARE(marks(Form1->screenshotList->files()), QStringLiteral(".."));
        QVERIFY(!Form1->exportSelectedButton->isEnabled() && !Form1->deleteSelectedButton->isEnabled());
        QVERIFY(Form1->preview->isHidden());
        QVERIFY(!Form1->noPictureText->isHidden());
        QCOMPARE(Form1->mapValue->text(), QString());

        clickRow(1);
        shot("c.bmp");
        Form1->refreshButton->click();
        QCOMPARE(marks(Form1->screenshotList->files()), QStringLiteral("..."));
        QVERIFY(!Form1->exportSelectedButton->isEnabled() && !Form1->deleteSelectedButton->isEnabled());
        QVERIFY(Form1->preview->isHidden());
        QVERIFY(!Form1->noPictureText->isHidden());
        QCOMPARE(Form1->sizeValue->text(), QString());
    }

    // Export and deletion

    void exportSelectedWritesTheMarkedScreenshots()
    {
        shot("a.bmp");
        shot("b.bmp");
        shot("c.bmp");
        Form1->FormActivate();
        clickRow(0);
        QTest::mouseClick(Form1->screenshotList->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(2));

        Form1->exportSelectedButton->click();

        QVERIFY(messages_.calls().empty());
        QCOMPARE(QDir(out_).entryList(QDir::Files),
                 QStringList({"a(7-March-2001_09-05-02).jpg", "c(7-March-2001_09-05-02).jpg"}));
        QFile jpeg(out_ + QStringLiteral("/a(7-March-2001_09-05-02).jpg"));
        QVERIFY(jpeg.open(QIODevice::ReadOnly));
        QCOMPARE(jpeg.read(2), QByteArray("\xFF\xD8"));
        QCOMPARE(Form1->statusBar->panelText(2), QStringLiteral("  2 Screenshots have been exported"));
        QCOMPARE(marks(Form1->screenshotList->files()), QStringLiteral("..."));
        QVERIFY(!Form1->exportSelectedButton->isEnabled() && !Form1->deleteSelectedButton->isEnabled());
        QVERIFY(Form1->exportAllButton->isEnabled());
        QCOMPARE(Form1->progressGauge->maximum(), 0);
        QCOMPARE(Form1->progressGauge->percent(), 0);
        QVERIFY(Form1->preview->isHidden());
        QVERIFY(!Form1->noPictureText->isHidden());
        QCOMPARE(QDir(hl_).entryList(QDir::Files).size(), 3);

        // The count goes on until the next activation, which starts it again
        // but leaves the text until the next export writes it.
        Form1->selectAllButton->click();
        Form1->exportSelectedButton->click();
        QCOMPARE(Form1->statusBar->panelText(2), QStringLiteral("  5 Screenshots have been exported"));
        Form1->FormActivate();
        QCOMPARE(Form1->statusBar->panelText(2), QStringLiteral("  5 Screenshots have been exported"));
        clickRow(1);
        Form1->exportSelectedButton->click();
        QCOMPARE(Form1->statusBar->panelText(2), QStringLiteral("  1 Screenshots have been exported"));
    }

    // Folders named on an old disk or share: their names are no valid text.
    // Each window that takes such a folder keeps its bytes, so that it is
    // used and stored as it is, whatever the displays can show of it.
    void foldersWhoseNamesAreNoValidTextKeepTheirBytes()
    {
        const std::string out = bytes(dir_->path()) + "/out\xe9";
        const std::string hl = bytes(dir_->path()) + "/hl\xe9";
        // QTemporaryDir removes by decoded names, which miss these folders.
        struct RemoveAtEnd {
            std::vector<std::string> folders;
            ~RemoveAtEnd()
            {
                std::error_code ec;
                for (const std::string& folder : folders)
                    std::filesystem::remove_all(folder, ec);
            }
        } removeAtEnd{{out, hl}};
        QVERIFY(::mkdir(out.c_str(), 0777) == 0);
        QVERIFY(::mkdir(hl.c_str(), 0777) == 0);
        writeShot(hl + "/a.bmp", 2, 2);

        Form2->folderTree->setDirectory(hl);
        Form2->onOk();
        QCOMPARE(Form1->state->halfLifeFolder(), hl);
        QCOMPARE(Form1->screenshotList->files().directory(), hl);
        Form4->folderTree->setDirectory(out);
        Form4->onOk();
        QCOMPARE(Form1->state->outputFolder(), out);

        // The activation finds both folders: no question, no dialog.
        Form1->FormActivate();
        QVERIFY(messages_.calls().empty());
        QVERIFY(modalRuns_.empty());
        QCOMPARE(Form1->screenshotList->files().count(), 1);

        Form1->exportAllButton->click();
        QVERIFY(messages_.calls().empty());
        struct stat st {};
        QVERIFY(::stat((out + "/a(7-March-2001_09-05-02).jpg").c_str(), &st) == 0);

        Form1->onExit();
        QCOMPARE(fileBytes(settingsPath_), QByteArray::fromStdString(out + "\r\n" + hl));
    }

    void aFailedExportShowsItsBoxAndDeletesNothing()
    {
        shot("a.bmp");
        shot("b.bmp");
        shot("c.bmp");
        Form1->state->setOutputFolder(bytes(dir_->filePath(QStringLiteral("gone"))));
        messages_.queueAnswer(MessageAnswer::No);
        Form1->FormActivate();
        messages_.clear();
        Form1->deleteAfterExportBox->setChecked(true);
        Form1->selectAllButton->click();

        Form1->exportSelectedButton->click();

        QCOMPARE(messages_.calls().size(), size_t(1));
        const auto& box = messages_.calls().front();
        QCOMPARE(box.title, QStringLiteral("Error (Invalid Output-Directory)"));
        // The last entry is the first to need the folder.
        QVERIFY2(box.text.startsWith(QStringLiteral("The Screenshot(s) could not be exported! Cannot create ") +
                                     dir_->filePath(QStringLiteral("gone/c("))),
                 qPrintable(box.text));
        QVERIFY2(box.text.endsWith(QStringLiteral(".jpg: No such file or directory.\n"
                                                  "0 JPEG files were written. No screenshot was deleted.\n")),
                 qPrintable(box.text));
        QCOMPARE(box.icon, MessageIcon::Error);
        QCOMPARE(box.buttons, MessageButtons::Ok);
        QCOMPARE(QDir(hl_).entryList(QDir::Files), QStringList({"a.bmp", "b.bmp", "c.bmp"}));
        QCOMPARE(Form1->statusBar->panelText(2), QStringLiteral("  0 Screenshots have been exported"));
        QCOMPARE(marks(Form1->screenshotList->files()), QStringLiteral("..."));
        QVERIFY(Form1->exportAllButton->isEnabled());
        QCOMPARE(Form1->progressGauge->percent(), 0);
    }

    // A bad screenshot first, in the middle and last among good ones: the
    // good ones are exported and deleted, the bad ones stay, and one box
    // names them. The status bar counts the JPEG files written.
    void badScreenshotsAreSkippedAndNamed()
    {
        vistrel::test::writeFile(bytes(hl_ + QStringLiteral("/a-cut.bmp")), "BM broken");
        shot("b.bmp");
        vistrel::test::writeFile(bytes(hl_ + QStringLiteral("/m-notes.bmp")), "just some text\n");
        shot("n.bmp");
        vistrel::test::writeFile(bytes(hl_ + QStringLiteral("/z-empty.bmp")), "");
        messages_.queueAnswer(MessageAnswer::No);
        Form1->FormActivate();
        messages_.clear();
        Form1->deleteAfterExportBox->setChecked(true);

        Form1->exportAllButton->click();

        QCOMPARE(messages_.calls().size(), size_t(1));
        const auto& box = messages_.calls().front();
        QCOMPARE(box.title, QStringLiteral("Error (Screenshot skipped)"));
        QCOMPARE(box.text, QStringLiteral("These Screenshot(s) could not be exported and were left as they are:\n"
                                          "z-empty.bmp: empty: it may still be being written\n"
                                          "m-notes.bmp: not a BMP picture\n"
                                          "a-cut.bmp: cut short: it may still be being written\n"
                                          "\n"
                                          "2 JPEG files were written."));
        QCOMPARE(box.icon, MessageIcon::Error);
        QCOMPARE(QDir(hl_).entryList(QDir::Files), QStringList({"a-cut.bmp", "m-notes.bmp", "z-empty.bmp"}));
        QCOMPARE(QDir(out_).entryList(QDir::Files).size(), 2);
        QCOMPARE(Form1->statusBar->panelText(2), QStringLiteral("  2 Screenshots have been exported"));
        QCOMPARE(marks(Form1->screenshotList->files()), QStringLiteral("..."));
        QVERIFY(Form1->exportAllButton->isEnabled());
    }

    void exportAllWithDeleteTakesExactlyTheExportedScreenshots()
    {
        shot("a.bmp");
        // Same name and second: both pictures must survive their screenshots.
        shot("b.1.bmp");
        shot("b.2.bmp", 3, 2);
        shot("keep.bmp");
        QVERIFY(QFile::setPermissions(hl_ + QStringLiteral("/keep.bmp"), QFile::ReadOwner | QFile::ReadGroup));
        shot(".hidden.bmp");
        vistrel::test::writeFile(bytes(hl_ + QStringLiteral("/notes.txt")), "not a screenshot");
        Form1->FormActivate();
        Form1->deleteAfterExportBox->setChecked(true);

        Form1->exportAllButton->click();

        QVERIFY(messages_.calls().empty());
        QCOMPARE(QDir(out_).entryList(QDir::Files),
                 QStringList({"a(7-March-2001_09-05-02).jpg", "b(7-March-2001_09-05-02) (2).jpg",
                              "b(7-March-2001_09-05-02).jpg", "keep(7-March-2001_09-05-02).jpg"}));
        // The write-protected screenshot was exported but stays.
        QCOMPARE(QDir(hl_).entryList(QDir::Files | QDir::Hidden), QStringList({".hidden.bmp", "keep.bmp", "notes.txt"}));
        QCOMPARE(Form1->screenshotList->files().count(), 1);
        QCOMPARE(Form1->statusBar->panelText(2), QStringLiteral("  4 Screenshots have been exported"));
        QVERIFY(Form1->exportAllButton->isEnabled());
        QCOMPARE(marks(Form1->screenshotList->files()), QStringLiteral("."));
    }

    void exportAllReportsAListThatCannotBeReadAgain()
    {
        // The Half-Life folder is moved away once the batch has converted
        // everything: the deletion cannot read the list again, which Export
        // selected reports, and neither can Export all's last reading, which
        // it reports itself. The screenshots are all still there.
        shot("a.bmp");
        shot("b.bmp");
        Form1->FormActivate();
        Form1->showForm();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        Form1->deleteAfterExportBox->setChecked(true);
        const QString moved = dir_->filePath(QStringLiteral("moved"));
        bool started = false;
        OnPaint batchEnd(Form1->progressGauge, [&] {
            if (Form1->progressGauge->maximum() > 0)
                started = true;
            else if (started && !QFile::exists(moved))
                QVERIFY(QDir().rename(hl_, moved));
        });

        Form1->exportAllButton->click();

        QCOMPARE(QDir(moved).entryList(QDir::Files), QStringList({"a.bmp", "b.bmp"}));
        QCOMPARE(QDir(out_).entryList(QDir::Files).size(), 2);
        QCOMPARE(messages_.calls().size(), size_t(1));
        QCOMPARE(messages_.calls()[0].title, QStringLiteral("Error (Half-Life directory)"));
        QCOMPARE(messages_.calls()[0].text, halfLifeMissing(hl_));
        QCOMPARE(Form1->screenshotList->files().count(), 0);
        QVERIFY(Form1->exportAllButton->isEnabled());
    }

    // The library is not mounted when the window is activated, and the user
    // cancels the Half-Life directory dialog: the window names the folder,
    // the list is empty. Export all says so in one message that names the
    // folder (the automatic export once, not at every tick). Refresh and the
    // ticks try the folder again; once it is back they list it, and a tick
    // exports it.
    void aMissingHalfLifeDirectoryIsTriedAgainUntilItIsBack_data()
    {
        QTest::addColumn<bool>("byRefresh");
        QTest::newRow("Refresh") << true;
        QTest::newRow("a tick") << false;
    }
    void aMissingHalfLifeDirectoryIsTriedAgainUntilItIsBack()
    {
        QFETCH(bool, byRefresh);
        shot("a.bmp");
        shot("b.bmp");
        const QString unmounted = dir_->filePath(QStringLiteral("unmounted"));
        QVERIFY(QDir().rename(hl_, unmounted));
        Form1->FormActivate();
        QCOMPARE(modalRuns_, std::vector<Form*>{Form2});
        QCOMPARE(Form1->halfLifeFolderDisplay->text(), hl_);
        QCOMPARE(Form1->screenshotList->files().count(), 0);
        Form1->deleteAfterExportBox->setChecked(true);

        Form1->automaticExportTick();
        Form1->automaticExportTick();
        QCOMPARE(messages_.calls().size(), size_t(1));
        Form1->onExportAll();
        QCOMPARE(messages_.calls().size(), size_t(2));
        for (const auto& call : messages_.calls()) {
            QCOMPARE(call.title, QStringLiteral("Error (Half-Life directory)"));
            QCOMPARE(call.text, halfLifeMissing(hl_));
        }
        // Refresh reports the folder that cannot be read, as it does when
        // the folder it lists goes away.
        Form1->onRefresh();
        QCOMPARE(messages_.calls().size(), size_t(3));
        QVERIFY2(messages_.calls().back().text.contains(hl_), qPrintable(messages_.calls().back().text));
        QCOMPARE(Form1->screenshotList->files().count(), 0);
        QVERIFY(QDir(out_).entryList(QDir::Files).isEmpty());

        QVERIFY(QDir().rename(unmounted, hl_));
        if (byRefresh) {
            Form1->onRefresh();
            QCOMPARE(Form1->screenshotList->files().count(), 2);
        } else {
            Form1->automaticExportTick();
            QVERIFY(QDir(hl_).entryList(QDir::Files).isEmpty());
            QCOMPARE(QDir(out_).entryList(QDir::Files).size(), 2);
        }
        QCOMPARE(messages_.calls().size(), size_t(3));
        QCOMPARE(bytes(Form1->halfLifeFolderDisplay->text()), Form1->screenshotList->files().directory());

        // Gone again: the ticks report it once more.
        QVERIFY(QDir().rename(hl_, unmounted));
        Form1->automaticExportTick();
        Form1->automaticExportTick();
        QCOMPARE(messages_.calls().size(), size_t(4));
        QCOMPARE(messages_.calls().back().text, halfLifeMissing(hl_));
    }

    // A long batch keeps the window alive: it repaints while the batch runs.
    // Yet nothing of the program runs inside the batch: neither the state
    // refresh nor an automatic-export tick fires, and the input that the user
    // makes meanwhile is dropped, not kept for later: by then the list is
    // another one, and a click replayed on it would select and delete a
    // screenshot the user never saw. The busy cursor says so. The tick comes
    // once the batch has ended.
    void aLongBatchRepaintsButRunsNothingElseUntilItEnds()
    {
        constexpr int kShots = 60;
        for (int i = 0; i < kShots; ++i)
            shot(QStringLiteral("s%1.bmp").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), 800, 600);
        Form1->FormActivate();
        Form1->showForm();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Form1->automaticExportButton->setEnabled(true); // Esc would open the automatic export dialog
        QSignalSpy refreshes(Form1, &Form::refreshed);
        QSignalSpy ticks(&Form1->automaticExport->clock(), &QTimer::timeout);
        QSignalSpy about(Form1->aboutAction, &QAction::triggered);
        Form1->automaticExport->clock().setInterval(5);
        Form1->automaticExport->clock().start();

        auto inBatch = [] { return Form1->progressGauge->maximum() > 0; };
        int refreshesAtStart = -1;
        int ticksAtStart = -1;
        int statusPaintsInBatch = 0;
        int refreshesInBatch = 0;
        int ticksInBatch = 0;
        OnPaint gauge(Form1->progressGauge, [&] {
            if (!inBatch())
                return;
            if (refreshesAtStart < 0) {
                refreshesAtStart = static_cast<int>(refreshes.count());
                ticksAtStart = static_cast<int>(ticks.count());
            }
            refreshesInBatch = static_cast<int>(refreshes.count()) - refreshesAtStart;
            ticksInBatch = static_cast<int>(ticks.count()) - ticksAtStart;
        });
        OnPaint status(Form1->statusBar, [&] { statusPaintsInBatch += inBatch() ? 1 : 0; });

        QWidget* rows = Form1->screenshotList->viewport();
        InputCount toRows(rows);
        InputCount toList(Form1->screenshotList);
        InputCount toDelete(Form1->deleteSelectedButton);
        bool busyCursor = false;
        DuringBatch input(kShots / 3, [&] {
            busyCursor = QGuiApplication::overrideCursor() != nullptr
                         && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            // A row, then "Delete the selected screenshots ", enabled by the
            // batch's Select all; a double click (full view) and the wheel.
            clickRow(1);
            QTest::mouseClick(Form1->deleteSelectedButton, Qt::LeftButton);
            QTest::mouseDClick(rows, Qt::LeftButton, Qt::NoModifier, rowPoint(2));
            QWheelEvent wheel(QPointF(rowPoint(0)), QPointF(rows->mapToGlobal(rowPoint(0))), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(rows, &wheel);
            // Esc (automatic export), F2 (About) and Alt+D (the Delete button's letter).
            QTest::keyClick(Form1->screenshotList, Qt::Key_Escape);
            QTest::keyClick(Form1->screenshotList, Qt::Key_F2);
            QTest::keyClick(Form1->screenshotList, Qt::Key_D, Qt::AltModifier);
            QTest::keyClick(Form1->screenshotList, Qt::Key_Down);
        });

        Form1->onExportAll();
        // Nothing else exported in between, the tick included.
        const int countAtEnd = Form1->state->exportedCount();

        QVERIFY(input.ranInBatch());
        QCOMPARE(toRows.count + toList.count + toDelete.count, 0);
        QCOMPARE(about.count(), 0);
        QVERIFY(busyCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(countAtEnd, kShots);
        QVERIFY(statusPaintsInBatch > 0);
        QCOMPARE(refreshesInBatch, 0);
        QCOMPARE(ticksInBatch, 0);
        QVERIFY(modalRuns_.empty());
        QVERIFY(!Form3->isVisible());
        QCOMPARE(marks(Form1->screenshotList->files()), QString(kShots, QLatin1Char('.')));
        QVERIFY(Form1->preview->isHidden());
        QCOMPARE(QDir(out_).entryList(QDir::Files).size(), kShots);
        QCOMPARE(QDir(hl_).entryList(QDir::Files).size(), kShots);
        // Held back, the tick comes now and exports again.
        QTRY_VERIFY(Form1->state->exportedCount() > kShots);
        Form1->automaticExport->clock().stop();
        QTRY_VERIFY(Form1->progressGauge->maximum() == 0);
        QCOMPARE(QDir(hl_).entryList(QDir::Files).size(), kShots);
        QVERIFY(modalRuns_.empty());
        // Input after the batch works as before.
        clickRow(1);
        QCOMPARE(marks(Form1->screenshotList->files()).count(QLatin1Char('x')), 1);
    }

    // A request that does not depend on what the window showed waits for
    // the batch and is not lost: the session ends (SIGTERM reaches the
    // program as a socket event, which the window's event dispatcher may
    // deliver while the batch keeps the window alive), or the user closes
    // the window with the close box. Either saves the settings once the
    // batch has ended, as the close box does, and the program ends.
    void aCloseDuringALongBatchComesOnceTheBatchHasEnded_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("a signal") << false;
        QTest::newRow("the close box") << true;
    }
    void aCloseDuringALongBatchComesOnceTheBatchHasEnded()
    {
        QFETCH(bool, closeBox);
        constexpr int kShots = 30;
        for (int i = 0; i < kShots; ++i)
            shot(QStringLiteral("s%1.bmp").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), 800, 600);
        Form1->FormActivate();
        Form1->showForm();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        auto inBatch = [] { return Form1->progressGauge->maximum() > 0; };
        bool closed = false;
        bool openAfterClose = false;
        QByteArray settingsAtBatchEnd;
        OnPaint gauge(Form1->progressGauge, [&] {
            if (!inBatch() && closed && settingsAtBatchEnd.isEmpty())
                settingsAtBatchEnd = fileBytes(settingsPath_);
        });
        DuringBatch close(kShots / 3, [&] {
            QFile stale(settingsPath_);
            QVERIFY(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
            stale.write("STALE");
            stale.close();
            closed = true;
            // As the window manager delivers the close box.
            if (closeBox)
                Form1->windowHandle()->close();
            else
                Application::instance()->endBySignal();
            openAfterClose = Form1->isVisible();
        });

        Form1->onExportAll();

        QVERIFY(close.ranInBatch());
        QVERIFY(openAfterClose);
        QCOMPARE(settingsAtBatchEnd, QByteArray("STALE"));
        QCOMPARE(QDir(out_).entryList(QDir::Files).size(), kShots);
        QTRY_VERIFY(!Form1->isVisible());
        QVERIFY(app_->terminated());
        QCOMPARE(fileBytes(settingsPath_), QByteArray::fromStdString(bytes(out_) + "\r\n" + bytes(hl_)));
    }

    // The focus goes to the full view and back while a batch runs (the
    // window manager's doing): the main window's activation step, which
    // points the list anew and starts the count at 0, waits for the end of
    // the batch and then runs once.
    void anActivationDuringALongBatchRunsOnceTheBatchHasEnded()
    {
        constexpr int kShots = 30;
        for (int i = 0; i < kShots; ++i)
            shot(QStringLiteral("s%1.bmp").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), 800, 600);
        Form1->FormActivate();
        Form3->show();
        Form1->showForm();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        int activations = 0;
        int activationsInBatch = 0;
        connect(app_.get(), &Application::formActivated, this, [&](Form* form) {
            activations += form == Form1;
            activationsInBatch += form == Form1 && Form1->progressGauge->maximum() > 0;
        });
        DuringBatch away(kShots / 4, [] { Form3->activateWindow(); });
        DuringBatch back(kShots / 2, [] { Form1->activateWindow(); });

        Form1->onExportAll();

        QVERIFY(away.ranInBatch());
        QVERIFY(back.ranInBatch());
        QCOMPARE(activationsInBatch, 0);
        QCOMPARE(Form1->state->exportedCount(), kShots);
        QCOMPARE(QDir(out_).entryList(QDir::Files).size(), kShots);
        QTRY_COMPARE(activations, 1);
        QCOMPARE(Form1->state->exportedCount(), 0);
        QTest::qWait(50);
        QCOMPARE(activations, 1);
    }

    void exportAllOnAnEmptyListDoesNothing()
    {
        Form1->FormActivate();
        Form1->deleteAfterExportBox->setChecked(true);
        Form1->onExportAll();
        QVERIFY(messages_.calls().empty());
        QVERIFY(QDir(out_).entryList(QDir::Files).isEmpty());
        QVERIFY(Form1->exportAllButton->isEnabled());
        QCOMPARE(Form1->statusBar->panelText(2), QStringLiteral("  0 Screenshots have been exported"));
    }

    void deleteSelectedTakesTheMarkedFilesAndClearsThePreview()
    {
        shot("a.bmp");
        shot("b.bmp");
        Form1->FormActivate();
        clickRow(1);
        Form1->deleteSelectedButton->click();
        QVERIFY(messages_.calls().empty());
        QCOMPARE(QDir(hl_).entryList(QDir::Files), QStringList({"a.bmp"}));
        QCOMPARE(Form1->screenshotList->files().count(), 1);
        QVERIFY(Form1->preview->isHidden());
        QVERIFY(!Form1->noPictureText->isHidden());
        QCOMPARE(Form1->mapValue->text(), QString());
        QVERIFY(!Form1->exportSelectedButton->isEnabled() && !Form1->deleteSelectedButton->isEnabled());
    }

    // "Delete the selected screenshots" takes screenshots that may never
    // have been exported: they go into the desktop's trash, with the note a
    // file manager reads to put them back, on the home's drive into the
    // home's trash, on another drive into that drive's own.
    void deleteSelectedMovesTheScreenshotsToTheTrash_data()
    {
        QTest::addColumn<bool>("otherDrive");
        QTest::newRow("home's drive") << false;
        QTest::newRow("another drive") << true;
    }
    void deleteSelectedMovesTheScreenshotsToTheTrash()
    {
        QFETCH(bool, otherDrive);
        QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
        std::unique_ptr<QTemporaryDir> elsewhere;
        if (otherDrive) {
            // /dev/shm is a file system of its own; where the test may make
            // the drive's trash folder there, Qt does.
            const QString top = QStringLiteral("/dev/shm");
            struct stat home {}, shm {};
            if (::stat(QFile::encodeName(hl_).constData(), &home) != 0
                || ::stat(QFile::encodeName(top).constData(), &shm) != 0 || home.st_dev == shm.st_dev
                || ::access(QFile::encodeName(top).constData(), W_OK) != 0)
                QSKIP("no second writable drive here");
            trash = top + QStringLiteral("/.Trash-%1").arg(::getuid());
            if (QFileInfo::exists(trash))
                QSKIP("the drive already has a trash of this user's, which the test will not touch");
            elsewhere = std::make_unique<QTemporaryDir>(top + QStringLiteral("/vistrel-hl-XXXXXX"));
            QVERIFY(elsewhere->isValid());
            hl_ = elsewhere->path();
            Form1->state->setHalfLifeFolder(bytes(hl_));
        }
        // Earlier tests of this run fill the same home trash.
        if (!otherDrive)
            QDir(trash).removeRecursively();
        const auto removeTrash = qScopeGuard([&] { QDir(trash).removeRecursively(); });
        shot("a.bmp");
        shot("b.bmp");
        Form1->FormActivate();
        clickRow(1);
        Form1->deleteSelectedButton->click();

        QVERIFY(messages_.calls().empty());
        QCOMPARE(QDir(hl_).entryList(QDir::Files), QStringList({"a.bmp"}));
        QCOMPARE(QDir(trash + QStringLiteral("/files")).entryList(QDir::Files), QStringList({"b.bmp"}));
        QFile info(trash + QStringLiteral("/info/b.bmp.trashinfo"));
        QVERIFY2(info.open(QIODevice::ReadOnly), qPrintable(info.fileName()));
        const QString text = QString::fromUtf8(info.readAll());
        QVERIFY2(text.startsWith(QStringLiteral("[Trash Info]\nPath=")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("DeletionDate=")), qPrintable(text));
        QCOMPARE(Form1->screenshotList->files().count(), 1);
    }

    // Routes and keys

    void menuEntriesRunTheCommandsOfDisabledButtons()
    {
        shot("a.bmp");
        Form1->FormActivate();
        Form1->showForm();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        for (QPushButton* b : {Form1->automaticExportButton, Form1->aboutButton, Form1->helpButton,
                               Form1->fullViewButton, Form1->refreshButton})
            b->setEnabled(false);

        Form1->automaticExportAction->trigger();
        QTest::keyClick(Form1, Qt::Key_F1);
        QTest::keyClick(Form1, Qt::Key_F2);
        QCOMPARE(modalRuns_, (std::vector<Form*>{Form5, Form9, Form6}));

        shot("b.bmp");
        QTest::keyClick(Form1, Qt::Key_F5);
        QCOMPARE(Form1->screenshotList->files().count(), 2);

        // The double click runs "Full view" with whatever the preview holds.
        QTest::mouseDClick(Form1->screenshotList->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(0));
        QVERIFY(Form3->isVisible());
        Form3->hideForm();

        Form1->halfLifeFolderAction->trigger();
        QVERIFY(Form2->isVisible());
        QVERIFY(!Form2->isModalRunning());

        Form1->exitButton->setEnabled(false);
        Form1->exitAction->trigger();
        QVERIFY(app_->terminated());
        // Start-up left the file holding CR LF; Exit wrote the settings.
        QCOMPARE(fileBytes(settingsPath_), QFile::encodeName(out_) + "\r\n" + QFile::encodeName(hl_));
    }

    // Whoever runs the program, root included: a settings file the user made
    // read-only stays as it is, and the program stays open to say so.
    void exitKeepsAWriteProtectedSettingsFile()
    {
        Form1->FormActivate();
        Form1->showForm();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        const QByteArray before = fileBytes(settingsPath_);
        QVERIFY(QFile::setPermissions(settingsPath_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        messages_.clear();

        Form1->onExit();
        QVERIFY(!app_->terminated());
        QVERIFY(Form1->isVisible());
        QCOMPARE(fileBytes(settingsPath_), before);
        QCOMPARE(messages_.calls().size(), size_t(1));
        QCOMPARE(messages_.calls().front().text,
                 QStringLiteral("Datei %1 kann nicht erstellt werden.").arg(settingsPath_));
        QCOMPARE(messages_.calls().front().icon, MessageIcon::Error);
    }

    void escapeAndEnter()
    {
        shot("a.bmp");
        Form1->FormActivate();
        Form1->showForm();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QSignalSpy stop(Form1->stopAutomaticExportButton, &QPushButton::clicked);
        QSignalSpy automatic(Form1->automaticExportButton, &QPushButton::clicked);
        QSignalSpy exportSelected(Form1->exportSelectedButton, &QPushButton::clicked);
        QSignalSpy selectAll(Form1->selectAllButton, &QPushButton::clicked);

        // Esc: the stop button while it is enabled, else the automatic export.
        Form1->stopAutomaticExportButton->setEnabled(true);
        QTest::keyClick(Form1->screenshotList, Qt::Key_Escape);
        QCOMPARE(stop.count(), 1);
        QCOMPARE(automatic.count(), 0);
        Form1->stopAutomaticExportButton->setEnabled(false);
        QTest::keyClick(Form1->screenshotList, Qt::Key_Escape);
        QCOMPARE(automatic.count(), 1);
        QCOMPARE(modalRuns_, std::vector<Form*>{Form5});
        Form1->automaticExportButton->setEnabled(false);
        QTest::keyClick(Form1->screenshotList, Qt::Key_Escape);
        QCOMPARE(stop.count() + automatic.count(), 2);
        QCOMPARE(modalRuns_.size(), size_t(1));

        // Enter: the default button from a control that is no push button,
        // the focused push button itself otherwise.
        Form1->deleteAfterExportBox->setFocus();
        Form1->exportSelectedButton->setEnabled(true);
        QTest::keyClick(Form1->deleteAfterExportBox, Qt::Key_Return);
        QCOMPARE(exportSelected.count(), 1);
        Form1->exportSelectedButton->setEnabled(false);
        QTest::keyClick(Form1->deleteAfterExportBox, Qt::Key_Return);
        QCOMPARE(exportSelected.count(), 1);
        Form1->exportSelectedButton->setEnabled(true);
        Form1->selectAllButton->setFocus();
        QTest::keyClick(Form1->selectAllButton, Qt::Key_Return);
        QCOMPARE(selectAll.count(), 1);
        QCOMPARE(exportSelected.count(), 1);

        // The underlined letter: alone on a push button, with Alt anywhere.
        QTest::keyClick(Form1->selectAllButton, Qt::Key_H);
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTest::keyClick(Form1->screenshotList, Qt::Key_A, Qt::AltModifier);
        // Qt presses a button for its mnemonic with a short animation.
        QTRY_COMPARE(modalRuns_, (std::vector<Form*>{Form5, Form9, Form6}));
    }

    // A button that disables itself must not pass the keyboard on to the
    // next command in the tab order.
    void aDisabledButtonHandsTheFocusToTheList_data()
    {
        QTest::addColumn<QString>("button");
        for (const char* name : {"BitBtn3", "BitBtn4", "BitBtn7", "Button2", "BitBtn8", "BitBtn9", "BitBtn1"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void aDisabledButtonHandsTheFocusToTheList()
    {
        QFETCH(QString, button);
        shot("a.bmp");
        Form1->FormActivate();
        Form1->showForm();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        const QList<QPushButton*> buttons = Form1->findChildren<QPushButton*>();
        for (QPushButton* b : buttons)
            b->setEnabled(true);
        QPushButton* pressed = Form1->findChild<QPushButton*>(button);
        QVERIFY(pressed != nullptr);
        pressed->setFocus();
        QCOMPARE(QApplication::focusWidget(), pressed);
        // Only the button itself, as its command does; the default button
        // is off, as every one of these commands leaves it.
        Form1->exportSelectedButton->setEnabled(false);
        pressed->setEnabled(false);

        QCOMPARE(QApplication::focusWidget(), Form1->screenshotList);
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (QPushButton* b : buttons)
            spies.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::qWait(20);

        for (std::size_t i = 0; i < spies.size(); ++i)
            QVERIFY2(spies[i]->isEmpty(), qPrintable(buttons[int(i)]->objectName()));
        QVERIFY(modalRuns_.empty());
        QVERIFY(!app_->terminated());
        QCOMPARE(QDir(hl_).entryList(QDir::Files), QStringList{QStringLiteral("a.bmp")});
        QVERIFY(QDir(out_).entryList(QDir::Files).isEmpty());
    }

    void enterAfterExportTheSelectedExportsNothingMore()
    {
        shot("a.bmp");
        shot("b.bmp");
        Form1->FormActivate();
        Form1->showForm();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Form1->deleteAfterExportBox->setChecked(true);
        clickRow(0);
        Form1->exportSelectedButton->setFocus();

        QTest::keyClick(Form1->exportSelectedButton, Qt::Key_Space);
        QCOMPARE(QDir(out_).entryList(QDir::Files), QStringList{QStringLiteral("a(7-March-2001_09-05-02).jpg")});
        QVERIFY(!Form1->exportSelectedButton->isEnabled());
        QCOMPARE(QApplication::focusWidget(), Form1->screenshotList);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::qWait(20);

        QCOMPARE(QDir(out_).entryList(QDir::Files).size(), 1);
        QCOMPARE(QDir(hl_).entryList(QDir::Files), QStringList{QStringLiteral("b.bmp")});
        QVERIFY(messages_.calls().empty());
    }

    // Without a fallback, as in the dialogs, no control keeps the focus, and
    // Enter goes to the default button alone.
    void aDisabledButtonOfADialogLeavesItWithoutFocus()
    {
        Form2->showForm();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        QSignalSpy ok(Form2->okButton, &QPushButton::clicked);
        QSignalSpy cancel(Form2->cancelButton, &QPushButton::clicked);
        Form2->okButton->setEnabled(true);
        Form2->okButton->setFocus();

        Form2->okButton->setEnabled(false);

        QCOMPARE(Form2->focusWidget(), nullptr);
        QTest::keyClick(Form2, Qt::Key_Return);
        QTest::keyClick(Form2, Qt::Key_Space);
        QCOMPARE(ok.count() + cancel.count(), 0);
        QVERIFY(Form2->isVisible());
    }

private:
    // A 24-bit screenshot in the Half-Life folder, last written on 7 March
    // 2001 at 09:05:03; its top left pixel is red.
    void shot(const char* name, int width = 2, int height = 2)
    {
        writeShot(bytes(hl_ + QLatin1Char('/') + QString::fromLatin1(name)), width, height);
    }

    static void writeShot(const std::string& path, int width, int height)
    {
        vistrel::test::writeFile(path, bmpBytes(width, height));
        const utimbuf times{march7(), march7()};
        QVERIFY(::utime(path.c_str(), &times) == 0);
    }

    static std::string bmpBytes(int width, int height)
    {
        std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width * height * 3), 0x80);
        bgr[0] = 0;
        bgr[1] = 0;
        bgr[2] = 255;
        return vistrel::test::makeBmp24(width, height, bgr);
    }

    static QString halfLifeMissing(const QString& directory)
    {
        return QStringLiteral("The Half-Life directory does not exist or cannot be read! No screenshot can be exported "
                              "from it:\n")
               + directory;
    }

    QPoint rowPoint(int row) const
    {
        return QPoint(20, row * Form1->screenshotList->rowHeight() + 8);
    }

    void clickRow(int row)
    {
        QTest::mouseClick(Form1->screenshotList->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(row));
    }

    QString hl_;
    QString out_;
    QTimer modalWatch_;
    std::function<void(Form*)> onModal_;
    std::set<Form*> closing_;
    std::vector<Form*> modalRuns_;
};

int runMainWindowTest(int argc, char** argv)
{
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
