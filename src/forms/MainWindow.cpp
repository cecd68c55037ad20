#include "forms/MainWindow.h"

#include "forms/ProgramServices.h"

#include "core/BackgroundPriority.h"
#include "core/BmpReader.h"
#include "core/Errors.h"
#include "core/Export.h"
#include "core/ExportMessage.h"
#include "core/FileDateTime.h"
#include "core/Paths.h"
#include "core/Picture.h"
#include "core/PreviewText.h"
#include "forms/AboutWindow.h"
#include "forms/AutomaticExportDialog.h"
#include "forms/FullView.h"
#include "forms/HalfLifeFolderDialog.h"
#include "forms/HelpViewer.h"
#include "forms/OutputFolderDialog.h"
#include "forms/SplashWindow.h"
#include "toolkit/Accessibility.h"
#include "toolkit/Application.h"
#include "toolkit/BusyScope.h"
#include "toolkit/DesktopNotifier.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/Fonts.h"
#include "toolkit/HeldMessages.h"
#include "toolkit/MessageService.h"
#include "toolkit/PictureImage.h"
#include "toolkit/ShownText.h"
#include "toolkit/Trash.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QStandardPaths>
#include <QFile>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTime>

#include <algorithm>
#include <limits>
#include <optional>

#include <dirent.h>
#include <sys/stat.h>

MainWindow* Form1 = nullptr;


namespace {

using vistrel::ui::guarded;
using vistrel::ui::shownText;

bool canList(const std::string& directory)
{
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr)
        return false;
    ::closedir(dir);
    return true;
}

// The month names of the user's locale; the environment does not change
// while the program runs.
const vistrel::DateLocale& dateLocale()
{
    static const vistrel::DateLocale locale = vistrel::DateLocale::fromEnvironment();
    return locale;
}

// The export's running count goes to the status bar's third panel.
class StatusPanel : public vistrel::StatusSink {
public:
    StatusPanel(vistrel::ui::StatusBar* bar, int panel)
        : bar_(bar)
        , panel_(panel)
    {
    }
    void setStatusText(const std::string& text) override { bar_->setPanelText(panel_, shownText(text)); }

private:
    vistrel::ui::StatusBar* bar_;
    int panel_;
};

// The gauge, and a window kept alive while the batch runs on this thread.
class BatchProgress : public vistrel::ProgressSink {
public:
    explicit BatchProgress(vistrel::ui::Gauge* gauge)
        : gauge_(gauge)
    {
    }
    void setProgressMaximum(int maximum) override { gauge_->setProgressMaximum(maximum); }
    void addProgress(int delta) override { gauge_->addProgress(delta); }
    void stillBusy() override { busy_.pump(); }

private:
    vistrel::ui::Gauge* gauge_;
    vistrel::ui::BusyScope busy_;
};

void showExportError(const QString& text)
{
    vistrel::ui::messageService().show(QString::fromUtf8(vistrel::kOutputFailureTitle), text,
                                       vistrel::ui::MessageIcon::Error, vistrel::ui::MessageButtons::Ok);
}

void showExportMessage(const vistrel::ExportMessage& message)
{
    vistrel::ui::messageService().show(shownText(message.title), shownText(message.text),
                                       vistrel::ui::MessageIcon::Error, vistrel::ui::MessageButtons::Ok);
}

// The letter after "&" in a caption, lower case; a null character when none.
QChar mnemonicOf(const QString& caption)
{
    const qsizetype amp = caption.indexOf(QLatin1Char('&'));
    return amp >= 0 && amp + 1 < caption.size() ? caption.at(amp + 1).toLower() : QChar();
}

} // namespace

MainWindow::MainWindow()
{
    // Before the controls: a screen reader's view of a window is made once,
    // and newer Qt makes it as soon as the window gets its name.
    vistrel::ui::exposeAsMainWindow(this);
    ui_.setupUi(this);
    // The controls sit in a client area below the menu bar, so their
    // coordinates are client coordinates whatever the menu bar's height.
    const int menuHeight = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, clientArea->width(), menuHeight);
    clientArea->move(0, menuHeight);
    resize(clientArea->width(), menuHeight + clientArea->height());
    setBorder(Border::Single, SystemMenu | Minimize);
    setPosition(Position::ScreenCenter);
    if (auto* app = vistrel::ui::Application::instance())
        app->setWorkingForm(this);
    tray = new MainWindowTray(this);
    connect(tray, &MainWindowTray::restoreRequested, this, &MainWindow::onTrayRestore);
    connect(tray, &MainWindowTray::goToTrayRequested, this, [this] { guarded([&] { goToTray(); }); });
    connect(tray, &MainWindowTray::stopRequested, this, &MainWindow::onStopAutomaticExport);

    state = new ProgramState(this);
    // The displays show the folders as the state has them, whoever changed
    // them.
    connect(state, &ProgramState::outputFolderChanged, this, &MainWindow::showOutputFolder);
    connect(state, &ProgramState::halfLifeFolderChanged, this,
            [this] { halfLifeFolderDisplay->setPath(state->halfLifeFolder()); });

    automaticExport = new AutomaticExport(state->settingsText(), this);
    connect(automaticExport, &AutomaticExport::tick, this, [this] { guarded([&] { automaticExportTick(); }); });
    // While it runs, what it exports goes: the delete box is locked ticked,
    // and it cannot be started again. (Stop comes with the window's return.)
    connect(automaticExport, &AutomaticExport::started, this, [this] {
        deleteAfterExportBox->setChecked(true);
        automaticExportButton->setEnabled(false);
    });
    connect(automaticExport, &AutomaticExport::stopped, this, [this] {
        stopAutomaticExportButton->setEnabled(false);
        goToTaskbarButton->setEnabled(false);
        automaticExportButton->setEnabled(true);
        // Only now that the clock is off may the box stay cleared.
        deleteAfterExportBox->setChecked(false);
    });

    // Group captions sit over their frame's top edge on a face of their own;
    // the Half-Life directory's caption keeps the window's colours.
    const QColor captionFace = palette().color(QPalette::Button).darker(112);
    for (QLabel* caption : {outputCaption, progressCaption, exportCaption, optionsCaption, previewCaption,
                            screenshotsCaption}) {
        QPalette pal = caption->palette();
        pal.setColor(QPalette::Window, captionFace);
        pal.setColor(QPalette::WindowText, Qt::black);
        caption->setPalette(pal);
    }
    for (QLabel* caption : {halfLifeCaption, outputCaption, progressCaption, exportCaption, optionsCaption,
                            previewCaption, screenshotsCaption})
        caption->setAutoFillBackground(true);
    for (QLabel* text : {halfLifeCaption, outputCaption, progressCaption, exportCaption, optionsCaption,
                         previewCaption, screenshotsCaption, outputHint, formatHint, deleteHint, mapCaption,
                         sizeCaption, ageCaption, mapValue, sizeValue, ageValue})
        text->adjustSize();
    noPictureText->setFont(vistrel::ui::dialogFont(13, true));

    exportSelectedButton->setDefault(true);
    vistrel::ui::keepDefaultButton(this);
    // Several commands disable their own button; the keyboard then goes on
    // in the list, where Enter reaches only the default button.
    setFocusFallback(screenshotList);

    statusBar->addPanel(145, Qt::AlignLeft, QStringLiteral(" Vistrel 1.0 (First Release)"));
    statusBar->addPanel(0, Qt::AlignLeft);
    statusBar->addPanel(230, Qt::AlignHCenter, QStringLiteral("  0 Screenshots have been exported"));
    statusBar->addPanel(50, Qt::AlignHCenter, QStringLiteral("http://www.vistrel.org"));

    // Until a Half-Life directory is set the list shows nothing, rather than
    // the working directory the list control starts in: export and delete
    // act on whatever the list holds.
    screenshotList->files().clearDirectory();
    // On a Steam installation the game writes its screenshots into the
    // folder of the game being played, not into the Half-Life directory.
    screenshotList->files().setGameFolders(true);
    // A Half-Life directory that goes away while the program runs (a library
    // unmounted) leaves no entries behind to be exported or deleted.
    screenshotList->files().setEmptyWhenUnreadable(true);

    // The displays hold a whole path, however long.
    halfLifeFolderDisplay->setMaxLength(std::numeric_limits<int>::max());
    outputFolderDisplay->setMaxLength(std::numeric_limits<int>::max());
    showOutputFolder();

    // Which commands can be used follows the list's entries and whether a
    // preview is shown; each change asks for one look, and nothing wakes the
    // window while it only waits.
    connect(screenshotList, &vistrel::ui::FileListBox::entriesRead, this, &MainWindow::requestRefresh);
    preview->installEventFilter(this);
    setRefresh([this] { refreshCommands(); });

    oneInstance.message = QStringLiteral("Vistrel 1.0 is already running");
    oneInstance.showMessage = true;
    oneInstance.activatePrevInstance = true;
    // With every part in place and before the creation step: a second copy
    // still runs that step (and so creates a missing settings file), then ends.
    oneInstance.check();
}

void MainWindow::FormCreate()
{
    try {
        state->loadOrCreate(programServices().settingsFile());
    } catch (const std::exception& error) {
        // Start-up goes on with the initial settings text.
        vistrel::ui::showErrorBox(error);
    }
    stopAutomaticExportButton->setEnabled(false);
    // Left running when the program ended: it runs on, in view.
    automaticExport->restore();
    if (automaticExport->isActive()) {
        stopAutomaticExportButton->setEnabled(true);
        goToTaskbarButton->setEnabled(true);
    }
}

void MainWindow::FormActivate()
{
    preview->hide();
    state->resetExportedCount();
    // The default folder may have come into being since.
    showOutputFolder();

    try {
        listHalfLifeFolder();
        if (state->halfLifeFolder().empty())
            askForHalfLifeDirectory();
    } catch (const std::exception&) {
        askForHalfLifeDirectory();
    }

    const std::string outputPath = state->exportFolder();
    if (!outputPath.empty() && !vistrel::isDirectory(outputPath)) {
        const auto answer = vistrel::ui::messageService().show(
            QStringLiteral("Invalid Outputdirectory"),
            QStringLiteral("The Outputdirectory doesn\u00b4t exist! Do you want to change it now?"),
            vistrel::ui::MessageIcon::None, vistrel::ui::MessageButtons::YesNo);
        if (answer == vistrel::ui::MessageAnswer::Yes)
            Form4->showModal();
    }

    // The reverse of the state refresh's rule, so that a click on "Full view"
    // that itself activates this window still gets through.
    fullViewButton->setEnabled(preview->isHidden());
}

void MainWindow::showSettingsHidden()
{
    try {
        listHalfLifeFolder();
    } catch (const std::exception&) {
        // Each tick tries it again, and the activation step asks for another
        // when the windows come back.
    }
}

void MainWindow::changeOutputFolder(const std::string& path)
{
    screenshotList->files().reread();
    state->setOutputFolder(path);
}

void MainWindow::changeHalfLifeFolder(const std::string& path)
{
    state->setHalfLifeFolder(path);
    listHalfLifeFolder();
}

void MainWindow::fullViewClosed()
{
    preview->show();
}

void MainWindow::showOutputFolder()
{
    // The display keeps the path's own bytes: a folder name need not be
    // valid text, and only the bytes name the folder.
    outputFolderDisplay->clear();
    outputFolderDisplay->setPath(state->exportFolder());
}

void MainWindow::listHalfLifeFolder()
{
    const std::string directory = state->halfLifeFolder();
    vistrel::FileList& list = screenshotList->files();
    if (directory.empty()) {
        list.clearDirectory();
        return;
    }
    try {
        // The line's own bytes: the display may not be able to show every
        // byte of a file name.
        list.setDirectory(directory);
    } catch (...) {
        // The display names this directory now; the old one's screenshots
        // must not stay listed under it.
        list.clearDirectory();
        throw;
    }
}

void MainWindow::askForHalfLifeDirectory()
{
    // Opened from the menu, the dialog may already be on screen without
    // being modal; a visible window cannot become modal, and a second copy
    // of it must not open. Bring that one to the front and let the user
    // finish there.
    if (Form2->isVisible()) {
        Form2->showForm();
        return;
    }
    Form2->showModal();
}

bool MainWindow::retryHalfLifeDirectory()
{
    vistrel::FileList& list = screenshotList->files();
    const std::string named = state->halfLifeFolder();
    if (list.hasDirectory() || named.empty())
        return false;
    list.setDirectory(named);
    return list.hasDirectory();
}

void MainWindow::reportHalfLifeDirectory(const std::string& directory)
{
    if (automaticTick_ && halfLifeDirectoryReported_)
        return;
    halfLifeDirectoryReported_ = true;
    tickSummary_ = QStringLiteral("the Half-Life directory cannot be read");
    vistrel::ui::messageService().show(
        QStringLiteral("Error (Half-Life directory)"),
        QStringLiteral("The Half-Life directory does not exist or cannot be read! No screenshot can be exported from it:\n")
            + shownText(directory),
        vistrel::ui::MessageIcon::Error, vistrel::ui::MessageButtons::Ok);
}

void MainWindow::refreshCommands()
{
    guarded([&] {
        if (screenshotList->files().count() == 0) {
            exportSelectedButton->setEnabled(false);
            exportAllButton->setEnabled(false);
            deleteSelectedButton->setEnabled(false);
            selectAllButton->setEnabled(false);
            unselectAllButton->setEnabled(false);
            preview->hide();
            clearPreviewTexts();
        } else {
            exportAllButton->setEnabled(true);
            selectAllButton->setEnabled(true);
            unselectAllButton->setEnabled(true);
        }
        fullViewButton->setEnabled(!preview->isHidden());
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == preview && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        requestRefresh();
    return Form::eventFilter(watched, event);
}

void MainWindow::setValueText(QLabel* label, const QString& text)
{
    if (label->text() == text)
        return;
    // The window font where the value fits before the preview's frame, with
    // a gap so that its last letter does not touch it, a narrower one where
    // it does not: a date must keep its seconds.
    const int room = previewFrame->geometry().right() - 3 - mapValue->x();
    label->setFont(vistrel::ui::fittingFont(text, room));
    label->setText(text);
    const QLabel* caption = label == mapValue ? mapCaption : label == sizeValue ? sizeCaption : ageCaption;
    // The values start in one column, and each value's letters stand on its
    // caption's line, whichever face each is drawn in.
    label->move(mapValue->x(), caption->y() + QFontMetrics(caption->font()).ascent() - QFontMetrics(label->font()).ascent());
    // A screen reader reads the value with what it is: "Map: de_dust".
    label->setAccessibleName((caption->text() + QLatin1Char(' ') + text).trimmed());
    label->setToolTip(text);
    label->adjustSize();
    if (label->width() > room)
        label->resize(room, label->height());
}

void MainWindow::clearPreviewTexts()
{
    setValueText(mapValue, QString());
    setValueText(sizeValue, QString());
    setValueText(ageValue, QString());
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        // Both automatic-export buttons answer Esc; the stop button first.
        if (stopAutomaticExportButton->isEnabled())
            stopAutomaticExportButton->click();
        else if (automaticExportButton->isEnabled())
            automaticExportButton->click();
        event->accept();
        return;
    }
    // On a button or the check box, the underlined letter works without Alt.
    // (With Alt, Qt's own mnemonics press the buttons from anywhere.)
    if (mods == Qt::NoModifier && qobject_cast<QAbstractButton*>(focusWidget()) != nullptr
        && event->text().size() == 1) {
        const QChar letter = event->text().at(0).toLower();
        for (QPushButton* button : {helpButton, aboutButton, exitButton}) {
            if (button->isEnabled() && mnemonicOf(button->text()) == letter) {
                button->click();
                event->accept();
                return;
            }
        }
    }
    Form::keyPressEvent(event);
}

void MainWindow::onScreenshotClicked()
{
    guarded([&] { previewUpdate(); });
}

void MainWindow::previewUpdate()
{
    noPictureText->hide();
    preview->show();

    const std::string path = screenshotList->files().focusedFilePath();
    // An unmarked focus gives an empty path, which stops here too.
    if (!vistrel::hasBmpExtension(path))
        return;
    exportSelectedButton->setEnabled(true);
    deleteSelectedButton->setEnabled(true);
    fullViewButton->setEnabled(true);

    // Decoded aside, so that a file that fails leaves the old picture shown.
    vistrel::Picture picture;
    vistrel::BmpReader().readFile(path, picture);
    preview->setPicture(vistrel::ui::toImage(picture));

    setValueText(mapValue, shownText(vistrel::mapText(path)));
    setValueText(sizeValue, shownText(vistrel::sizeText(picture.width(), picture.height())));
    setValueText(ageValue, shownText(vistrel::previewDateText(vistrel::GetFileDateTime(path), dateLocale())));
}

void MainWindow::onScreenshotDoubleClicked()
{
    guarded([&] { onFullView(); });
}

void MainWindow::onFullView()
{
    guarded([&] { Form3->OpenFullView(preview->picture(), windowTitle()); });
}

void MainWindow::onRefresh()
{
    guarded([&] { refreshList(); });
}

void MainWindow::refreshList()
{
    preview->hide();
    noPictureText->show();
    if (!retryHalfLifeDirectory())
        screenshotList->files().reread();
    halfLifeDirectoryReported_ = false;
    clearPreviewTexts();
    exportSelectedButton->setEnabled(false);
    deleteSelectedButton->setEnabled(false);
}

void MainWindow::onSelectAll()
{
    guarded([&] { selectAll(); });
}

void MainWindow::selectAll()
{
    screenshotList->files().markAll(true);
    deleteSelectedButton->setEnabled(true);
    exportSelectedButton->setEnabled(true);
}

void MainWindow::onUnselectAll()
{
    guarded([&] { unselectAll(); });
}

void MainWindow::unselectAll()
{
    screenshotList->files().markAll(false);
    deleteSelectedButton->setEnabled(false);
    exportSelectedButton->setEnabled(false);
    preview->hide();
    noPictureText->show();
    clearPreviewTexts();
}

void MainWindow::onExportSelected()
{
    guarded([&] { exportSelected(); });
}

bool MainWindow::exportSelected()
{
    std::optional<vistrel::ExportMessage> message;
    QString failure;
    bool listLost = false;
    // A tick that wrote nothing has nothing to say.
    bool announceCount = false;
    try {
        StatusPanel status(statusBar, 2);
        vistrel::ExportResult result;
        {
            BatchProgress progress(progressGauge);
            // A tick's batch yields to the game being played; one started by
            // hand has the user waiting for it.
            const vistrel::BackgroundPriority background(automaticTick_);
            result = vistrel::ConvertSelected(screenshotList->files(), state->exportFolder(), progress, status,
                                              dateLocale(), vistrel::systemTimeSource(), state->exportedCount());
            state->addExported(static_cast<std::int32_t>(result.written.size()));
        }
        const std::vector<vistrel::SkippedScreenshot> toReport =
            automaticTick_ ? exportReports_.reportRepeated(result) : exportReports_.reportNow(result);
        message = vistrel::exportMessage(result, toReport);
        tickSummary_ = shownText(vistrel::exportSummary(result, toReport));
        announceCount = !automaticTick_ || !result.written.empty();
        // Only what the export wrote goes, each screenshot only as the
        // version exported; after a stopped batch nothing.
        if (!result.stopped() && deleteAfterExportBox->isChecked()) {
            try {
                const vistrel::BackgroundPriority background(automaticTick_);
                deleteSelected(&result);
            } catch (const vistrel::StreamWriteError& e) {
                // A JPEG file of the export went before anything was deleted.
                vistrel::ExportResult lost = result;
                lost.stop(e.what());
                message = vistrel::exportMessage(lost, {});
                tickSummary_ = shownText(vistrel::exportSummary(lost, {}));
            } catch (...) {
                // The list is read again after deleting; the Half-Life
                // directory going away is no fault of the output folder.
                const std::string& directory = screenshotList->files().directory();
                if (directory.empty() || canList(directory))
                    throw;
                listLost = true;
            }
        }
    } catch (...) {
        // The export reports a failure of the output folder in its result;
        // what arrives here is another fault (memory, a list that could not
        // be read again), and the box says which.
        message.reset();
        failure = vistrel::ui::errorBoxText(vistrel::ui::failureText(std::current_exception()));
        tickSummary_ = QStringLiteral("export failed: ") + failure;
    }
    if (listLost)
        reportHalfLifeDirectory(screenshotList->files().directory());
    else if (!failure.isEmpty())
        vistrel::ui::showErrorBox(QStringLiteral("The Screenshot(s) could not be exported! ") + failure);
    else if (message)
        showExportMessage(*message);
    else if (announceCount)
        vistrel::ui::announceResult(this, statusBar->panelText(2).trimmed());
    exportSelectedButton->setEnabled(true);
    exportAllButton->setEnabled(true);
    unselectAll();
    return !listLost;
}

void MainWindow::onExportAll()
{
    guarded([&] { exportAll(); });
}

void MainWindow::automaticExportTick()
{
    automaticTick_ = true;
    tickSummary_.clear();
    const auto done = qScopeGuard([&] { automaticTick_ = false; });
    if (!tray->isAway()) {
        // As a press would, also while the button is disabled.
        onExportAll();
        return;
    }
    // Behind hidden windows the player is playing: no box may open over the
    // game, take its keyboard and hold every later tick until it is
    // answered. The player hears of it in a line that takes nothing away,
    // and reads the whole report when the windows come back.
    vistrel::ui::HeldMessages held;
    {
        const vistrel::ui::HoldMessages holding(held);
        onExportAll();
    }
    const QString line = !tickSummary_.isEmpty() ? tickSummary_
                         : held.boxes().empty()  ? QStringLiteral("nothing to export")
                                                 : held.boxes().front().title;
    tray->showLastExport(QTime::currentTime().toString(QStringLiteral("HH:mm")) + QStringLiteral(": ") + line);
    if (held.boxes().empty())
        return;
    heldReports_.insert(heldReports_.end(), held.boxes().begin(), held.boxes().end());
    vistrel::ui::desktopNotifier().notify(line);
}

void MainWindow::showHeldReports()
{
    // Taken first: a box's own event loop may bring another restore.
    std::vector<vistrel::ui::HeldMessages::Box> reports;
    reports.swap(heldReports_);
    // One box per kind of report, however many ticks had something to say.
    while (!reports.empty()) {
        const vistrel::ui::HeldMessages::Box first = reports.front();
        QStringList texts;
        std::size_t more = 0;
        for (auto it = reports.begin(); it != reports.end();) {
            if (it->title != first.title) {
                ++it;
                continue;
            }
            constexpr qsizetype kTextsShown = 3;
            if (texts.size() < kTextsShown)
                texts.append(it->text.trimmed());
            else
                ++more;
            it = reports.erase(it);
        }
        QString text = texts.join(QStringLiteral("\n\n"));
        if (more > 0)
            text += QStringLiteral("\n\nand %1 more such reports").arg(more);
        vistrel::ui::messageService().show(first.title, text, first.icon, vistrel::ui::MessageButtons::Ok);
    }
}

void MainWindow::exportAll()
{
    vistrel::FileList& list = screenshotList->files();
    try {
        exportAllButton->setEnabled(false);
        // A Half-Life directory that cannot be read gives an empty list,
        // which would export nothing without a word.
        // A failure here is the unreadable folder itself, which the check
        // below reports.
        try {
            retryHalfLifeDirectory();
        } catch (const std::exception&) {
        }
        const std::string directory = list.hasDirectory() ? list.directory() : state->halfLifeFolder();
        if (!directory.empty() && !canList(directory)) {
            // Nothing of it stays listed, to be exported or deleted later.
            if (list.hasDirectory()) {
                try {
                    list.reread();
                } catch (const std::exception&) {
                    // Reported just below, as the folder it is.
                }
            }
            reportHalfLifeDirectory(directory);
            exportAllButton->setEnabled(true);
            return;
        }
        halfLifeDirectoryReported_ = false;
        // A tick takes what is there now, not what the list held since the
        // last one: a screenshot the game has closed goes at this tick.
        if (automaticTick_ && list.hasDirectory())
            list.reread();
        selectAll();
        // The marks are gone by now: this only reads the list again.
        if (exportSelected() && deleteAfterExportBox->isChecked())
            vistrel::DeleteSelectedFiles(list);
    } catch (...) {
        if (list.hasDirectory() && !canList(list.directory()))
            reportHalfLifeDirectory(list.directory());
        else {
            tickSummary_ = QStringLiteral("export failed: the output folder may not exist any more");
            showExportError(
                QStringLiteral("The files could not be exported! May be the Output-folder does not exist any more!"));
        }
    }
    exportAllButton->setEnabled(true);
}

void MainWindow::onDeleteSelected()
{
    guarded([&] { deleteSelected(); });
}

void MainWindow::deleteSelected(const vistrel::ExportResult* exported)
{
    try {
        if (exported != nullptr) {
            vistrel::DeleteExportedScreenshots(screenshotList->files(), *exported);
        } else {
            // One click away from Export all, and also for screenshots never
            // exported: into the desktop's trash, where every file manager
            // can give them back.
            std::size_t trashed = 0;
            const std::vector<std::string> kept =
                vistrel::DeleteSelectedFiles(screenshotList->files(), [&trashed](const std::string& path) {
                    const bool moved = vistrel::ui::moveToTrash(QFile::decodeName(QByteArray::fromStdString(path)));
                    trashed += moved ? 1 : 0;
                    return moved;
                });
            const std::size_t deleted = kept.empty() ? 0 : deleteForGoodIfAgreed(kept);
            vistrel::ui::announceResult(this, shownText(vistrel::deletionSummary(trashed, deleted)));
        }
    } catch (...) {
        // Reading the list again failed: the preview is cleared, the rest not.
        preview->hide();
        noPictureText->show();
        throw;
    }
    preview->hide();
    noPictureText->show();
    clearPreviewTexts();
    exportSelectedButton->setEnabled(false);
    deleteSelectedButton->setEnabled(false);
}

std::size_t MainWindow::deleteForGoodIfAgreed(const std::vector<std::string>& paths)
{
    constexpr std::size_t kNamesShown = 5;
    QString names;
    for (std::size_t i = 0; i < paths.size() && i < kNamesShown; ++i)
        names += shownText(paths[i]) + QLatin1Char('\n');
    if (paths.size() > kNamesShown)
        names += QStringLiteral("and %1 more\n").arg(paths.size() - kNamesShown);
    const auto answer = vistrel::ui::messageService().show(
        QStringLiteral("Delete the selected screenshots"),
        QStringLiteral("These screenshots cannot be moved to the trash on their drive:\n") + names
            + QStringLiteral("\nDelete them for good?"),
        vistrel::ui::MessageIcon::Question, vistrel::ui::MessageButtons::YesNo);
    if (answer != vistrel::ui::MessageAnswer::Yes)
        return 0;
    vistrel::DeleteFiles(paths);
    screenshotList->files().reread();
    return static_cast<std::size_t>(std::count_if(paths.begin(), paths.end(), [](const std::string& path) {
        return !QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(path)));
    }));
}

void MainWindow::onAutomaticExport()
{
    guarded([&] { tray->showAutomaticExportDialog(); });
}

void MainWindow::onExit()
{
    guarded([&] {
        state->save(programServices().settingsFile());
        closeForm();
        Form2->closeForm();
        Form8->closeForm();
    });
}

void MainWindow::onAbout()
{
    guarded([&] { Form6->showModal(); });
}

void MainWindow::onHelp()
{
    guarded([&] { Form9->showModal(); });
}

void MainWindow::onLookUpOutputFolder()
{
    guarded([&] { Form4->showModal(); });
}

void MainWindow::onExitMenu()
{
    guarded([&] { onExit(); });
}

void MainWindow::onAutomaticExportMenu()
{
    guarded([&] { onAutomaticExport(); });
}

void MainWindow::onChangeHalfLifeFolder()
{
    guarded([&] { Form2->showForm(); });
}

void MainWindow::onRefreshMenu()
{
    guarded([&] { onRefresh(); });
}

void MainWindow::onHelpMenu()
{
    guarded([&] { onHelp(); });
}

void MainWindow::onAboutMenu()
{
    guarded([&] { onAbout(); });
}

void MainWindow::FormCloseQuery(bool& canClose)
{
    // A failed save throws: the window stays open and the error is shown by
    // whoever asked for the close.
    state->save(programServices().settingsFile());
    canClose = true;
}

void MainWindow::FormClose()
{
    // The splash is the application's main window: closing it ends the program.
    Form8->closeForm();
    Form2->closeForm();
}

// Automatic export: the tray and the lock on the delete box.

void MainWindow::onStopAutomaticExport()
{
    guarded([&] { automaticExport->stop(); });
}

void MainWindow::onGoToTaskbar()
{
    guarded([&] { goToTray(); });
}

void MainWindow::goToTray()
{
    if (tray->putAway())
        hideForm();
    else
        showMinimized();
    Form2->hideForm();
    Form3->hideForm();
    Form4->hideForm();
    tray->hideAutomaticExportDialog();
    Form8->hideForm();
}

void MainWindow::onTrayRestore()
{
    guarded([&] {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        if (auto* app = vistrel::ui::Application::instance())
            app->bringBack(this);
        else
            showForm();
        // Stop only while there is something to stop: the next Esc then
        // opens the automatic export dialog instead of pressing a dead
        // button.
        stopAutomaticExportButton->setEnabled(tray->automaticExportActive());
        goToTaskbarButton->setEnabled(true);
        tray->broughtBack();
        Form8->hideForm();
        // After the activation step, once the window is on the screen.
        if (!heldReports_.empty())
            vistrel::ui::Application::instance()->runLater([this] { guarded([&] { showHeldReports(); }); });
    });
}

void MainWindow::onDeleteAfterExportToggled()
{
    guarded([&] {
        if (tray->automaticExportActive())
            deleteAfterExportBox->setChecked(true);
    });
}
