// The directory dialogs among the program's windows: the Half-Life directory
// dialog with a fake Steam library in a home folder of the test's own, the
// output directory dialog and the folder creation dialog over it, and the
// widgets they are made of. Drives are folders of the test.
#include "ModalWait.h"
#include "WindowTestBase.h"
#include "core/Errors.h"
#include "core/FakeInstallPathSource.h"
#include "core/SteamLibrarySource.h"
#include "forms/AboutWindow.h"
#include "forms/AutomaticExportDialog.h"
#include "forms/CreditsWindow.h"
#include "forms/DriveChange.h"
#include "forms/FormCreation.h"
#include "forms/FullView.h"
#include "forms/HalfLifeFolderDialog.h"
#include "forms/HelpViewer.h"
#include "forms/MainWindow.h"
#include "forms/NewFolderDialog.h"
#include "forms/OutputFolderDialog.h"
#include "forms/ProgramServices.h"
#include "forms/SplashWindow.h"
#include "toolkit/ActivationTracker.h"
#include "toolkit/Application.h"
#include "toolkit/Bevel.h"
#include "toolkit/DirectoryTree.h"
#include "toolkit/DriveBox.h"
#include "toolkit/FakeMessageService.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vistrel::ui;
using vistrel::FakeInstallPathSource;
using vistrel::InstallPathValue;

namespace fs = std::filesystem;

namespace {

const QString kDetected = QStringLiteral("Your Half-Life directory has already been detected!");
const QString kLocate = QStringLiteral("Please locate your Half-Life directory");
const QString kSelectionTitle = QStringLiteral("Error (Invalid Directory-selection)");

QString q(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

void touch(const fs::path& file)
{
    std::ofstream(file) << "x";
}

// Shows a form as the program does and waits until the window system has
// caught up, so that its late focus reports are not taken for the user's.
bool show(Form* form)
{
    form->showForm();
    return QTest::qWaitForWindowActive(form);
}

using vistrel::test::designerWidget;
using vistrel::test::whenModalOpens;

// Runs a dialog modally with `act` inside the run; fails the test when the
// run has not ended two seconds later.
bool runModal(Form* dialog, std::function<void()> act)
{
    bool ended = false;
    whenModalOpens([&](QWidget*) { act(); });
    QTimer::singleShot(2000, dialog, [&] {
        if (!ended)
            dialog->setModalResult(mrAbort);
    });
    const int result = dialog->showModal();
    ended = true;
    return result != mrAbort;
}

} // namespace

class DialogsTest : public vistrel::test::WindowTestBase {
    Q_OBJECT

private slots:
    void init()
    {
        startWindowTest();
        root_ = QFile::encodeName(dir_->path()).toStdString();
        // Drives: "/" and a stick that is mounted, and one that is not.
        fs::create_directories(root_ + "/stick/DCIM");
        DriveBox::driveSource = [this] {
            return std::vector<vistrel::Drive>{{"/", "System"}, {root_ + "/stick", "STICK"}, {root_ + "/cdrom", ""}};
        };
        programServices().installPathSource = [this] { return std::make_unique<FakeInstallPathSource>(installPath_); };
        installPath_ = {};
        fs::create_directories(root_ + "/shots");
        fs::create_directories(root_ + "/output");
    }
    void cleanup()
    {
        endWindowTest();
        if (savedHome_) {
            qputenv("HOME", *savedHome_);
            savedHome_.reset();
        }
    }

    // --- widgets ---

    void theDialogsGroupsHaveEtchedFrames()
    {
        createForms();
        for (const Bevel* bevel : {designerWidget<vistrel::ui::Bevel>(Form2, "Bevel1"),
                                   designerWidget<vistrel::ui::Bevel>(Form2, "Bevel2"),
                                   designerWidget<vistrel::ui::Bevel>(Form4, "Bevel1"),
                                   designerWidget<vistrel::ui::Bevel>(Form7, "Bevel1")}) {
            QCOMPARE(bevel->shape(), Bevel::Frame);
            QCOMPARE(bevel->style(), Bevel::Lowered);
        }
    }

    void directoryTreeShowsParentsAndSubdirectories()
    {
        fs::create_directories(root_ + "/tree/b/deeper");
        fs::create_directories(root_ + "/tree/A");
        fs::create_directories(root_ + "/tree/.hidden");
        touch(root_ + "/tree/file");
        DirectoryTree tree;
        QSignalSpy changed(&tree, &DirectoryTree::changed);
        tree.setDirectory(root_ + "/tree/b/..");
        QCOMPARE(tree.directory(), root_ + "/tree");
        QCOMPARE(changed.count(), 1);

        std::vector<std::string> entries;
        for (int row = 0; row < tree.count(); ++row)
            entries.push_back(tree.entryPath(row));
        const int current = tree.currentRow();
        QCOMPARE(tree.entryPath(0), std::string("/"));
        QCOMPARE(entries[static_cast<std::size_t>(current)], root_ + "/tree");
        // Folders only, hidden ones too (Steam lives in ~/.local), in the
        // file list's order.
        const std::vector<std::string> below(entries.begin() + current + 1, entries.end());
        QCOMPARE(below, (std::vector<std::string>{root_ + "/tree/.hidden", root_ + "/tree/A", root_ + "/tree/b"}));
        QCOMPARE(tree.visualItemRect(tree.item(0)).height(), 16);

        // The same directory again, and an empty path, change nothing.
        tree.setDirectory(root_ + "/tree/");
        tree.setDirectory("");
        QCOMPARE(changed.count(), 1);

        // Double-click and Enter move into an entry.
        const int b = current + 3;
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(tree.item(b)).center());
        QCOMPARE(tree.directory(), root_ + "/tree/b");
        tree.setCurrentRow(tree.currentRow() + 1);
        QTest::keyClick(&tree, Qt::Key_Return);
        QCOMPARE(tree.directory(), root_ + "/tree/b/deeper");
        QCOMPARE(changed.count(), 3);
    }

    void directoryTreeKeepsItsPlaceWhenADirectoryCannotBeEntered()
    {
        touch(root_ + "/plain-file");
        DirectoryTree tree;
        tree.setDirectory(root_);
        const int rows = tree.count();
        QSignalSpy changed(&tree, &DirectoryTree::changed);
        for (const std::string& bad : {root_ + "/missing", root_ + "/plain-file"}) {
            QVERIFY_THROWS_EXCEPTION(vistrel::InOutError, tree.setDirectory(bad));
            QCOMPARE(tree.directory(), root_);
            QCOMPARE(tree.count(), rows);
        }
        QCOMPARE(changed.count(), 0);
    }

    void driveBoxFollowsWithoutAChangeAndReportsChoices()
    {
        DriveBox box;
        QCOMPARE(box.count(), 3);
        QCOMPARE(box.itemText(1), q(root_ + "/stick") + QStringLiteral("  [STICK]"));
        QSignalSpy changed(&box, &DriveBox::changed);
        box.showDriveOf(root_ + "/stick/DCIM");
        QCOMPARE(box.drive(), root_ + "/stick");
        QCOMPARE(changed.count(), 0);
        box.setDrive("/");
        QCOMPARE(changed.count(), 1);
        box.setDrive("/");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(box.driveOf(root_ + "/sticky"), std::string("/"));
    }

    // --- Half-Life directory dialog ---

    void detectionFillsTheFieldAndMovesTheTree_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("detected");
        QTest::newRow("library holds the game") << QStringLiteral("\"libraryfolders\" { \"0\" { \"path\" \"%1\" } }")
                                                << true;
        QTest::newRow("no library holds it") << QStringLiteral("\"libraryfolders\" { \"0\" { \"path\" \"%1/other\" } }")
                                             << false;
        QTest::newRow("malformed list") << QStringLiteral("\"libraryfolders\" { \"0\" { \"path\" \"%1\" ") << false;
    }
    void detectionFillsTheFieldAndMovesTheTree()
    {
        QFETCH(QString, list);
        QFETCH(bool, detected);
        // The real source, reading a fake Steam client below $HOME.
        const std::string home = root_ + "/home";
        const std::string steam = home + "/.local/share/Steam";
        const std::string game = steam + "/steamapps/common/Half-Life";
        fs::create_directories(game);
        fs::create_directories(steam + "/other/steamapps/common");
        touch(game + "/hl_linux");
        std::ofstream(steam + "/steamapps/libraryfolders.vdf") << list.arg(q(steam)).toStdString();
        useHome(home);
        programServices().installPathSource = [] { return std::make_unique<vistrel::SteamLibrarySource>(); };
        createForms();
        const std::string before = Form2->folderTree->directory();

        QVERIFY(show(Form1));
        QVERIFY(show(Form2));
        QVERIFY(messages_.calls().empty());
        if (!detected) {
            QCOMPARE(Form2->locateText->text(), kLocate);
            QCOMPARE(Form2->folderField->text(), QString());
            QCOMPARE(Form2->folderTree->directory(), before);
            return;
        }
        QCOMPARE(Form2->locateText->text(), kDetected);
        QCOMPARE(Form2->folderField->text(), q(game));
        QCOMPARE(Form2->folderTree->directory(), game);
        QCOMPARE(Form2->programList->files().directory(), game);
        QCOMPARE(Form2->driveBox->drive(), std::string("/"));
        QTRY_VERIFY(Form2->okButton->isEnabled());

        // Every opening puts the detected directory back, whatever the user
        // browsed to before.
        Form2->folderTree->setDirectory(root_ + "/shots");
        QCOMPARE(Form2->folderField->text(), q(root_ + "/shots"));
        Form2->hideForm();
        QVERIFY(show(Form2));
        QCOMPARE(Form2->folderField->text(), q(game));
        QCOMPARE(Form2->folderTree->directory(), game);
    }

    void aValueThatIsNotTextIsReportedAndTheTreeStillMoves()
    {
        installPath_ = InstallPathValue::notText();
        createForms();
        Form2->folderField->setText(q(root_ + "/shots"));
        QVERIFY(show(Form1));
        QVERIFY(show(Form2));
        QCOMPARE(messages_.calls().size(), size_t(1));
        const auto& box = messages_.calls().front();
        QCOMPARE(box.title, Application::title());
        QCOMPARE(box.text, QString::fromUtf8("Ungültiger Datentyp für 'InstallPath'"));
        QCOMPARE(box.icon, MessageIcon::Error);
        QCOMPARE(Form2->locateText->text(), kLocate);
        QCOMPARE(Form2->folderTree->directory(), root_ + "/shots");
    }

    void aDetectedDirectoryThatIsGoneIsReportedAndTheTreeStays()
    {
        installPath_ = InstallPathValue::text(root_ + "/removed/Half-Life");
        createForms();
        const std::string before = Form2->folderTree->directory();
        QVERIFY(show(Form1));
        QVERIFY(show(Form2));
        QCOMPARE(messages_.calls().size(), size_t(1));
        QCOMPARE(messages_.calls().front().title, Application::title());
        QCOMPARE(Form2->locateText->text(), kDetected);
        QCOMPARE(Form2->folderField->text(), q(root_ + "/removed/Half-Life"));
        QCOMPARE(Form2->folderTree->directory(), before);
    }

    void okIsEnabledExactlyWhileTheListShowsTheExecutable()
    {
        fs::create_directories(root_ + "/hl");
        fs::create_directories(root_ + "/cs");
        touch(root_ + "/hl/hl_linux");
        touch(root_ + "/cs/hl.exe");
        touch(root_ + "/cs/cstrike.exe");
        createForms();
        auto okAfterOnePoll = [] {
            Form2->refreshCommands();
            return Form2->okButton->isEnabled();
        };
        auto& tree = *Form2->folderTree;

        tree.setDirectory(root_ + "/shots");
        QVERIFY(!okAfterOnePoll());
        tree.setDirectory(root_ + "/hl");
        QVERIFY(okAfterOnePoll());
        Form2->counterStrikeChoice->click();
        QCOMPARE(Form2->programList->files().mask(), std::string("cstrike.exe"));
        QVERIFY(!okAfterOnePoll());
        tree.setDirectory(root_ + "/cs");
        QVERIFY(okAfterOnePoll());
        Form2->halfLifeChoice->click();
        QCOMPARE(Form2->programList->files().count(), 1);
        QVERIFY(okAfterOnePoll());

        // A mark on the executable is gone after one poll; OK stays enabled.
        vistrel::FileList& list = Form2->programList->files();
        list.mark(0, true);
        list.setFocused(0);
        QCOMPARE(list.focusedFilePath(), root_ + "/cs/hl.exe");
        QVERIFY(okAfterOnePoll());
        QCOMPARE(list.markedCount(), 0);

        // While the dialog is hidden a change waits; once it shows, the look
        // has run before anything else, and each change brings another.
        QSignalSpy refreshed(Form2, &Form::refreshed);
        tree.setDirectory(root_ + "/shots");
        QCoreApplication::processEvents();
        QVERIFY(Form2->okButton->isEnabled());
        QCOMPARE(refreshed.count(), 0);
        QVERIFY(show(Form1));
        Form2->show();
        QVERIFY(!Form2->okButton->isEnabled());
        tree.setDirectory(root_ + "/cs");
        QTRY_VERIFY_WITH_TIMEOUT(Form2->okButton->isEnabled(), 1000);
        // A mark the user sets on the executable goes too.
        list.mark(0, true);
        list.setFocused(0);
        QTRY_COMPARE(list.markedCount(), 0);
        QVERIFY(Form2->okButton->isEnabled());
    }

    void okStoresTheDirectoryInTheMainWindow()
    {
        const std::string game = makeGame("game");
        createForms();
        QVERIFY(show(Form1));
        QVERIFY(show(Form2));
        const std::vector<Form*>& activated = recordActivations();
        Form2->folderTree->setDirectory(game);
        QTRY_VERIFY(Form2->okButton->isEnabled());
        Form2->okButton->click();

        QVERIFY(messages_.calls().empty());
        QCOMPARE(Form1->state->halfLifeFolder(), game);
        QCOMPARE(Form1->halfLifeFolderDisplay->text(), q(game));
        QCOMPARE(Form1->screenshotList->files().directory(), game);
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form1->isVisible());
        // Not modal: the main window's activation step takes over.
        QCOMPARE(activated, std::vector<Form*>{Form1});
    }

    void okWithAnEmptyFieldInTheModalUseStoresItAndCloses()
    {
        const std::string game = makeGame("game");
        createForms();
        Form1->state->setHalfLifeFolder(root_ + "/shots");
        QVERIFY(show(Form1));
        const std::vector<Form*>& activated = recordActivations();
        // The list shows the executable while the field is still empty.
        Form2->programList->files().setDirectory(game);
        QVERIFY(runModal(Form2, [] {
            QTRY_VERIFY(Form2->okButton->isEnabled());
            QCOMPARE(Form2->folderField->text(), QString());
            Form2->okButton->click();
        }));

        QCOMPARE(messages_.calls().size(), size_t(1));
        const auto& box = messages_.calls().front();
        QCOMPARE(box.title, kSelectionTitle);
        QCOMPARE(box.text, QStringLiteral("You must select a Directory in which the Screenshots should be exported!"));
        QCOMPARE(box.icon, MessageIcon::Error);
        QCOMPARE(box.buttons, MessageButtons::Ok);
        QCOMPARE(Form1->state->halfLifeFolder(), std::string());
        QCOMPARE(Form1->halfLifeFolderDisplay->text(), QString());
        QVERIFY(!Form2->isVisible());
        // Showing the main window from inside the modal run is no activation
        // of it: only the dialog's own opening counts.
        QCOMPARE(activated, std::vector<Form*>{Form2});
    }

    void theMainWindowAsksForTheDirectoryWhenItIsNotSet()
    {
        const std::string game = makeGame("game");
        createForms();
        Form1->state->setHalfLifeFolder("");
        QVERIFY(show(Form8));
        QWidget* modal = nullptr;
        whenModalOpens([&](QWidget* widget) {
            modal = widget;
            Form2->folderTree->setDirectory(game);
            QTRY_VERIFY(Form2->okButton->isEnabled());
            Form2->okButton->click();
        });
        QTimer::singleShot(3000, Form2, [] { Form2->setModalResult(mrAbort); });
        // The main window's activation step opens the dialog modally and
        // goes on once it has closed.
        Form1->showForm();
        QCOMPARE(modal, static_cast<QWidget*>(Form2));
        QVERIFY(!Form2->isVisible());
        QVERIFY(messages_.calls().empty());
        QCOMPARE(Form1->state->halfLifeFolder(), game);
        QCOMPARE(Form1->halfLifeFolderDisplay->text(), q(game));
        QCOMPARE(Form1->screenshotList->files().directory(), game);
    }

    void okOnADirectoryThatVanishedIsReported()
    {
        const std::string game = makeGame("game");
        createForms();
        Form1->state->setHalfLifeFolder(root_ + "/shots");
        Form1->screenshotList->files().setDirectory(root_ + "/shots");
        QVERIFY(show(Form1));

        // Shown from the menu, the dialog stays open.
        QVERIFY(show(Form2));
        Form2->folderTree->setDirectory(game);
        QTRY_VERIFY(Form2->okButton->isEnabled());
        fs::remove_all(game);
        Form2->okButton->click();
        QCOMPARE(messages_.calls().size(), size_t(1));
        QCOMPARE(messages_.calls().front().title, kSelectionTitle);
        QCOMPARE(messages_.calls().front().text, QStringLiteral("You must select a valid Directory!"));
        QVERIFY(Form2->isVisible());
        // What was written before the failure stays written; the list, which
        // shows no other folder than the one displayed, is left empty.
        QCOMPARE(Form1->state->halfLifeFolder(), game);
        QCOMPARE(Form1->halfLifeFolderDisplay->text(), q(game));
        QVERIFY(!Form1->screenshotList->files().hasDirectory());
        QCOMPARE(Form1->screenshotList->files().count(), 0);

        // Shown modally, the run ends all the same.
        Form1->state->setHalfLifeFolder(root_ + "/shots");
        Form2->hideForm();
        messages_.clear();
        QVERIFY(runModal(Form2, [] { Form2->okButton->click(); }));
        QCOMPARE(messages_.calls().size(), size_t(1));
        QCOMPARE(messages_.calls().front().text, QStringLiteral("You must select a valid Directory!"));
        QVERIFY(!Form2->isVisible());
    }

    void cancelChangesNothing()
    {
        const std::string game = makeGame("game");
        createForms();
        Form1->state->setHalfLifeFolder(root_ + "/shots");
        Form1->halfLifeFolderDisplay->setText(q(root_ + "/shots"));
        QVERIFY(show(Form1));
        QVERIFY(show(Form2));
        Form2->folderTree->setDirectory(game);
        Form2->cancelButton->click();
        QVERIFY(!Form2->isVisible());
        QVERIFY(runModal(Form2, [] { Form2->cancelButton->click(); }));
        QVERIFY(messages_.calls().empty());
        QCOMPARE(Form1->state->halfLifeFolder(), root_ + "/shots");
        QCOMPARE(Form1->halfLifeFolderDisplay->text(), q(root_ + "/shots"));
        QVERIFY(Form1->screenshotList->files().directory() != game);
    }

    // --- both directory dialogs ---

    void choosingADrive()
    {
        createForms();
        const std::vector<std::pair<DirectoryTree*, DriveBox*>> dialogs = {
            {Form2->folderTree, Form2->driveBox},
            {Form4->folderTree, Form4->driveBox},
        };
        for (auto [tree, box] : dialogs) {
            messages_.clear();
            tree->setDirectory(root_ + "/shots");

            // Onto a mounted stick: the tree goes to its root, and the box
            // follows the tree as it is browsed.
            box->setDrive(root_ + "/stick");
            QCOMPARE(tree->directory(), root_ + "/stick");
            tree->setDirectory(root_ + "/stick/DCIM");
            DriveChange(*tree, *box);
            QCOMPARE(tree->directory(), root_ + "/stick/DCIM");
            tree->setDirectory(root_ + "/shots");
            QCOMPARE(box->drive(), std::string("/"));

            // A drive that cannot be read: reported, and the box is back on
            // "/", where the tree already is.
            box->setDrive(root_ + "/cdrom");
            QCOMPARE(messages_.calls().size(), size_t(1));
            const auto& call = messages_.calls().front();
            QCOMPARE(call.title, QStringLiteral("Error (Invalid Drive-selection)"));
            QCOMPARE(call.text, QStringLiteral("You cannot select a CD-Rom Drive!"));
            QCOMPARE(call.icon, MessageIcon::Error);
            QCOMPARE(box->drive(), std::string("/"));
            QCOMPARE(tree->directory(), root_ + "/shots");

            // From the stick, the failed choice takes the tree back to "/".
            box->setDrive(root_ + "/stick");
            box->setDrive(root_ + "/cdrom");
            QCOMPARE(box->drive(), std::string("/"));
            QCOMPARE(tree->directory(), std::string("/"));
        }
    }

    // --- output directory and folder creation dialogs ---

    void outputDialogStoresTheTreesDirectory()
    {
        createForms();
        Form1->state->setOutputFolder(root_ + "/output");
        Form1->screenshotList->files().setDirectory(root_ + "/shots");
        QVERIFY(show(Form1));
        touch(root_ + "/shots/new.bmp");

        QVERIFY(runModal(Form4, [] {
            Form4->folderTree->setDirectory("/");
            QCOMPARE(Form4->folderField->text(), QStringLiteral("/"));
            Form4->okButton->click();
        }));
        QVERIFY(messages_.calls().empty());
        QCOMPARE(Form1->state->outputFolder(), std::string("/"));
        QCOMPARE(Form1->outputFolderDisplay->text(), QStringLiteral("/"));
        // The screenshot list was read again.
        QCOMPARE(Form1->screenshotList->files().count(), 1);

        // Back leaves everything as it was, even after browsing; reopening
        // shows the tree where it was left, not the stored directory.
        QVERIFY(runModal(Form4, [this] {
            Form4->folderTree->setDirectory(root_ + "/output");
            Form4->backButton->click();
        }));
        QCOMPARE(Form1->state->outputFolder(), std::string("/"));
        QCOMPARE(Form1->outputFolderDisplay->text(), QStringLiteral("/"));
        QVERIFY(runModal(Form4, [this] {
            QCOMPARE(Form4->folderField->text(), q(root_ + "/output"));
            QCOMPARE(Form4->folderTree->directory(), root_ + "/output");
            Form4->close();
        }));
        QCOMPARE(Form1->state->outputFolder(), std::string("/"));
    }

    void outputDialogWhenTheScreenshotListCannotBeRead()
    {
        createForms();
        Form1->state->setOutputFolder(root_ + "/output");
        Form1->outputFolderDisplay->setText(q(root_ + "/output"));
        fs::create_directories(root_ + "/gone");
        Form1->screenshotList->files().setDirectory(root_ + "/gone");
        fs::remove(root_ + "/gone");
        QVERIFY(show(Form1));
        QVERIFY(runModal(Form4, [this] {
            Form4->folderTree->setDirectory(root_ + "/shots");
            Form4->okButton->click();
        }));
        QCOMPARE(messages_.calls().size(), size_t(1));
        QCOMPARE(messages_.calls().front().title, Application::title());
        QCOMPARE(messages_.calls().front().icon, MessageIcon::Error);
        QCOMPARE(Form1->state->outputFolder(), root_ + "/output");
        QCOMPARE(Form1->outputFolderDisplay->text(), q(root_ + "/output"));
    }

    void folderCreationOverTheModalOutputDialog()
    {
        createForms();
        Form1->state->setOutputFolder(root_ + "/output");
        QVERIFY(show(Form1));
        const std::vector<Form*>& activated = recordActivations();
        QVERIFY(runModal(Form4, [this] {
            Form4->folderTree->setDirectory(root_ + "/output");
            Form4->createFolderButton->click();
            // The folder dialog opens beside the modal one and is usable.
            QVERIFY(QTest::qWaitForWindowActive(Form7));
            QVERIFY(!isBlockedByModal(Form7->windowHandle()));
            // It leaves the field it adds a folder to in view.
            const QRect field(Form4->folderField->mapToGlobal(QPoint(0, 0)), Form4->folderField->size());
            QVERIFY(!Form7->frameGeometry().intersects(field));
            QVERIFY(Form7->screen()->availableGeometry().contains(Form7->frameGeometry()));
            // Typed through the window system, which drops input to blocked windows.
            QTRY_VERIFY(Form7->nameField->hasFocus());
            for (const char key : {'a', '/', 'b'})
                QTest::keyClick(Form7->windowHandle(), key);
            QCOMPARE(Form7->nameField->text(), QStringLiteral("a/b"));
            QTRY_VERIFY(Form7->okButton->isEnabled());
            Form7->okButton->click();
            QVERIFY(!Form7->isVisible());
            // Back in the output dialog, whose activation step shows the tree.
            QCOMPARE(Form4->folderTree->directory(), root_ + "/output/a/b");
            QCOMPARE(Form4->folderField->text(), q(root_ + "/output/a/b"));

            // A name that would reach outside creates and selects nothing,
            // and says why.
            Form4->createFolderButton->click();
            QTest::keyClicks(Form7->nameField, QStringLiteral("../../escaped"));
            QTRY_VERIFY(Form7->okButton->isEnabled());
            Form7->okButton->click();
            QVERIFY(!Form7->isVisible());
            QCOMPARE(Form4->folderField->text(), q(root_ + "/output/a/b"));
            QCOMPARE(messages_.calls().size(), size_t(1));
            QCOMPARE(messages_.calls().back().title, QStringLiteral("Error (Folder creation)"));
            QCOMPARE(messages_.calls().back().text,
                     q("The folder ../../escaped would not lie in " + root_
                       + "/output/a/b: a name may neither start with \"/\" nor hold a \"..\" part."));
            QCOMPARE(messages_.calls().back().icon, MessageIcon::Error);

            // A folder the system refuses: the box names it and the reason,
            // and the output dialog shows the tree's folder again.
            touch(root_ + "/output/a/b/taken");
            Form4->createFolderButton->click();
            QTest::keyClicks(Form7->nameField, QStringLiteral("taken"));
            QTRY_VERIFY(Form7->okButton->isEnabled());
            Form7->okButton->click();
            QVERIFY(!Form7->isVisible());
            QCOMPARE(messages_.calls().size(), size_t(2));
            QCOMPARE(messages_.calls().back().text, q("The folder " + root_ + "/output/a/b/taken cannot be created: "
                                                      + std::strerror(EEXIST) + "."));
            QTRY_COMPARE(Form4->folderField->text(), q(root_ + "/output/a/b"));

            // Left with a click on "Back" and opened again, the dialog takes
            // typing into the name at once, and Enter still means "OK".
            Form4->createFolderButton->click();
            QVERIFY(QTest::qWaitForWindowActive(Form7));
            QTest::mouseClick(Form7->backButton, Qt::LeftButton);
            QVERIFY(!Form7->isVisible());
            Form4->createFolderButton->click();
            QVERIFY(QTest::qWaitForWindowActive(Form7));
            QTRY_VERIFY(Form7->nameField->hasFocus());
            QTest::keyClick(Form7->windowHandle(), 'z');
            QCOMPARE(Form7->nameField->text(), QStringLiteral("z"));
            QTRY_VERIFY(Form7->okButton->isEnabled());
            QTest::keyClick(Form7->windowHandle(), Qt::Key_Return);
            QVERIFY(!Form7->isVisible());
            QVERIFY(fs::is_directory(root_ + "/output/a/b/z"));

            // An existing folder is selected as it is.
            Form4->folderTree->setDirectory(root_ + "/output");
            Form4->createFolderButton->click();
            QTest::keyClicks(Form7->nameField, QStringLiteral("a"));
            QTRY_VERIFY(Form7->okButton->isEnabled());
            Form7->okButton->click();
            QCOMPARE(Form4->folderTree->directory(), root_ + "/output/a");
            Form4->okButton->click();
        }));
        QVERIFY(fs::is_directory(root_ + "/output/a/b"));
        QVERIFY(!fs::exists(root_ + "/escaped"));
        QVERIFY(!fs::exists(root_ + "/output/escaped"));
        QCOMPARE(Form1->state->outputFolder(), root_ + "/output/a");
        QCOMPARE(messages_.calls().size(), size_t(2));
        // The output dialog came back to the front each time the folder
        // dialog closed; the main window never did.
        QVERIFY(std::count(activated.begin(), activated.end(), Form1) == 0);
        QVERIFY(std::count(activated.begin(), activated.end(), Form4) >= 3);
    }

    void folderDialogOkFollowsTheNameAndActivationEmptiesIt()
    {
        createForms();
        QVERIFY(show(Form1));
        QVERIFY(show(Form7));
        QTRY_VERIFY_WITH_TIMEOUT(!Form7->okButton->isEnabled(), 200);
        QTest::keyClick(Form7->nameField, Qt::Key_X);
        QTRY_VERIFY_WITH_TIMEOUT(Form7->okButton->isEnabled(), 200);
        QTest::keyClick(Form7->nameField, Qt::Key_Backspace);
        QTRY_VERIFY_WITH_TIMEOUT(!Form7->okButton->isEnabled(), 200);

        // Going to the output dialog and back empties the field.
        Form7->nameField->setText(QStringLiteral("typed"));
        QVERIFY(show(Form4));
        QCOMPARE(Form7->nameField->text(), QStringLiteral("typed"));
        QVERIFY(show(Form7));
        QCOMPARE(Form7->nameField->text(), QString());

        // "Back" closes it; the name it had does not matter.
        Form7->nameField->setText(QStringLiteral("left"));
        Form7->backButton->click();
        QVERIFY(!Form7->isVisible());
        QVERIFY(!fs::exists(root_ + "/left"));
    }

private:
    void createForms()
    {
        app_ = std::make_unique<Application>();
        createAllForms(*app_);
        // Settings that the main window's own activation step accepts.
        Form1->state->setOutputFolder(root_ + "/output");
        Form1->state->setHalfLifeFolder(root_ + "/shots");
    }

    // The forms whose activation step runs from now on, in order.
    const std::vector<Form*>& recordActivations()
    {
        activations_.clear();
        connect(app_.get(), &Application::formActivated, this, [this](Form* form) { activations_.push_back(form); });
        return activations_;
    }

    // A game folder holding the Linux executable.
    std::string makeGame(const std::string& name)
    {
        const std::string game = root_ + "/" + name;
        fs::create_directories(game);
        touch(game + "/hl_linux");
        return game;
    }

    void useHome(const std::string& home)
    {
        if (!savedHome_)
            savedHome_ = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(home));
    }

    std::string root_;
    InstallPathValue installPath_;
    std::optional<QByteArray> savedHome_;
    std::vector<Form*> activations_;
};

int runDialogsTest(int argc, char** argv)
{
    DialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DialogsTest.moc"
