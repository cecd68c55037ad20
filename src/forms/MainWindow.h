// The main window: the window the user works in. It holds the settings text,
// the automatic export and the single-instance guard, and carries every
// command of the program. The other windows never write its controls: what
// their OK decides comes in through the commands below, as wired where the
// windows are created.
//
// The controls come from the form description (MainWindow.ui); the list
// below the class head gives each its role name.
#pragma once

#include "core/ExportReportMemory.h"
#include "core/SettingsText.h"
#include "forms/AutomaticExport.h"
#include "forms/MainWindowTray.h"
#include "forms/ProgramState.h"
#include "toolkit/Form.h"
#include "toolkit/HeldMessages.h"
#include "toolkit/OneInstance.h"
#include "ui_MainWindow.h"

#include <functional>
#include <string>
#include <vector>

class MainWindow : public vistrel::ui::Form {
    Q_OBJECT

    // The controls as the form description lays them out. Each keeps its
    // designer name as its object name; the names below say what it is for.
    Ui::TForm1 ui_;

public:
    QMenuBar*& menuBar = ui_.MainMenu1;
    QWidget*& clientArea = ui_.ClientArea;
    vistrel::ui::Bevel*& previewFrame = ui_.Bevel8;
    QLabel*& halfLifeCaption = ui_.Label2;
    QLabel*& outputCaption = ui_.Label5;
    QLabel*& progressCaption = ui_.Label6;
    QLabel*& exportCaption = ui_.Label7;
    QLabel*& optionsCaption = ui_.Label8;
    QLabel*& previewCaption = ui_.Label9;
    QLabel*& screenshotsCaption = ui_.Label10;
    QLabel*& outputHint = ui_.Label11;
    QLabel*& formatHint = ui_.Label12;
    QLabel*& deleteHint = ui_.Label13;
    QLabel*& mapCaption = ui_.Label14;
    QLabel*& sizeCaption = ui_.Label15;
    QLabel*& ageCaption = ui_.Label16;
    vistrel::ui::ImageBox*& preview = ui_.Image1;
    QLabel*& noPictureText = ui_.Label1;
    QLabel*& mapValue = ui_.Label3;
    QLabel*& sizeValue = ui_.Label4;
    QLabel*& ageValue = ui_.Label18;
    vistrel::ui::PathDisplay*& halfLifeFolderDisplay = ui_.Memo1;
    vistrel::ui::PathDisplay*& outputFolderDisplay = ui_.Memo3;
    vistrel::ui::FileListBox*& screenshotList = ui_.FileListBox1;
    QPushButton*& automaticExportButton = ui_.BitBtn1;
    QPushButton*& exitButton = ui_.BitBtn2;
    QPushButton*& exportSelectedButton = ui_.BitBtn3;
    QPushButton*& exportAllButton = ui_.BitBtn4;
    QPushButton*& aboutButton = ui_.BitBtn5;
    QPushButton*& helpButton = ui_.BitBtn6;
    QPushButton*& deleteSelectedButton = ui_.BitBtn7;
    QPushButton*& stopAutomaticExportButton = ui_.BitBtn8;
    QPushButton*& goToTaskbarButton = ui_.BitBtn9;
    QPushButton*& lookUpOutputFolderButton = ui_.BitBtn10;
    QPushButton*& fullViewButton = ui_.Button2;
    QPushButton*& refreshButton = ui_.Button3;
    QPushButton*& selectAllButton = ui_.Button6;
    QPushButton*& unselectAllButton = ui_.Button7;
    QCheckBox*& deleteAfterExportBox = ui_.CheckBox2;
    vistrel::ui::Gauge*& progressGauge = ui_.Gauge1;
    vistrel::ui::StatusBar*& statusBar = ui_.StatusBar1;
    QAction*& exitAction = ui_.File1;
    QAction*& halfLifeFolderAction = ui_.ChancheHalfLifeDirectory1;
    QAction*& automaticExportAction = ui_.Automaticexport1;
    QAction*& fullViewAction = ui_.FullViewselectedScreenshot1;
    QAction*& refreshAction = ui_.RefreshScreenshotlist1;
    QAction*& helpAction = ui_.Help1;
    QAction*& aboutAction = ui_.About1;

    MainWindow();

    // The folders and the count, kept in the settings text.
    ProgramState* state = nullptr;
    vistrel::ui::OneInstance oneInstance;
    // The tray icon, and the way into the tray and back.
    MainWindowTray* tray = nullptr;
    // The timed export: its clock, its interval and whether it runs.
    AutomaticExport* automaticExport = nullptr;


    // Points the screenshot list at the state's Half-Life directory. The
    // list holds that directory's screenshots or none: when the directory is
    // not set or cannot be listed, the list is emptied and has no directory,
    // and the failure is thrown on.
    void listHalfLifeFolder();

    // The commands the folder dialogs give; neither writes this window's
    // controls itself.
    // The output folder chosen: the list is read again first, and a failure
    // there is thrown on and leaves the folder as it was; then the display
    // and the settings take it.
    void changeOutputFolder(const std::string& path);
    // The Half-Life folder chosen: the settings take it, also one that
    // cannot be listed; the display and the list then follow it as
    // listHalfLifeFolder does, which throws when it cannot be listed.
    void changeHalfLifeFolder(const std::string& path);
    // The full view opened from the preview has closed: the preview, which
    // the activation step hid, shows again.
    void fullViewClosed();

    // A start straight into the tray: the displays and the list follow the
    // settings as the activation step would make them, without its dialogs,
    // so that the ticks export from the Half-Life directory.
    void showSettingsHidden();

    // The automatic export's tick: Export all, telling the user of a
    // skipped screenshot by the rules for exports that repeat on their own.
    void automaticExportTick();


    void FormCreate() override;
    void FormCloseQuery(bool& canClose) override;
    void FormClose() override;

    // Shows the tray icon and takes the main window, the Half-Life directory
    // and output directory dialogs, the full view, the automatic export
    // dialog and the splash off the screen. Where the desktop has no tray the
    // main window is minimised instead of hidden: its taskbar entry is then
    // the way back.
    void goToTray();

public slots:
    void FormActivate() override;

    void onAutomaticExport();
    void onExit();
    void onExportSelected();
    void onExportAll();
    void onAbout();
    void onHelp();
    void onDeleteSelected();
    void onStopAutomaticExport();
    void onGoToTaskbar();
    void onLookUpOutputFolder();
    void onFullView();
    void onRefresh();
    void onSelectAll();
    void onUnselectAll();
    void onScreenshotClicked();
    void onScreenshotDoubleClicked();
    void onDeleteAfterExportToggled();
    // Enables the commands the list and the preview allow.
    void refreshCommands();

    void onExitMenu();
    void onAutomaticExportMenu();
    void onChangeHalfLifeFolder();
    void onRefreshMenu();
    void onHelpMenu();
    void onAboutMenu();
    void onTrayRestore();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The commands themselves. The slots run them under the error box's
    // guard; a command that runs another calls these, so that a failure
    // reaches the command that started it.
    void previewUpdate();
    // Returns false when it could not read the list again after deleting
    // because the Half-Life directory is gone, which it has reported.
    bool exportSelected();
    void exportAll();
    // With the result of an export: deletes only what it wrote, as it was.
    void deleteSelected(const vistrel::ExportResult* exported = nullptr);
    // Screenshots the trash cannot take (no trash on their drive): deleted
    // for good only when the user says so. Returns how many went.
    std::size_t deleteForGoodIfAgreed(const std::vector<std::string>& paths);
    void refreshList();
    void selectAll();
    void unselectAll();
    // Step 4 of the activation: the Half-Life directory dialog, modally.
    void askForHalfLifeDirectory();
    // While the list has no directory but the window names one (it was
    // missing when the window was activated, and the dialog was cancelled),
    // tries that one again: a library mounted again is listed from then on.
    // Returns whether it listed it; throws when it still cannot be read.
    bool retryHalfLifeDirectory();
    // The box that names the Half-Life directory an export cannot read. An
    // automatic export shows it once until the directory is back.
    void reportHalfLifeDirectory(const std::string& directory);
    void clearPreviewTexts();
    // The output folder as exports use it: the chosen one or the default.
    void showOutputFolder();
    // A preview value, whole: its label grows with it up to the preview's
    // frame, and its tooltip holds it too.
    void setValueText(QLabel* label, const QString& text);

    // The reports of ticks that ran behind hidden windows, shown when the
    // windows come back.
    void showHeldReports();

    // What the exports have told the user of skipped screenshots.
    vistrel::ExportReportMemory exportReports_;
    bool automaticTick_ = false;
    // What the tick's export came to, in one line.
    QString tickSummary_;
    std::vector<vistrel::ui::HeldMessages::Box> heldReports_;
    bool halfLifeDirectoryReported_ = false;
};

extern MainWindow* Form1;
