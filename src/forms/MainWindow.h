// The main window: the window the user works in. It holds the settings text,
// the automatic export and the single-instance guard, and carries every
// command of the program. The other windows never write its controls: what
// their OK decides comes in through the commands below, as wired where the
// windows are created.
//
// The controls come from the form description (MainWindow.ui): the displays
// Memo1 (Half-Life directory) and Memo3 (output directory), the screenshot
// list FileListBox1, the preview Image1 with Label1, Label3, Label4 and
// Label18, the check box CheckBox2, the gauge Gauge1, the status bar
// StatusBar1 and the buttons BitBtn1..BitBtn10, Button2, Button3, Button6 and
// Button7.
#pragma once

#include "core/ExportReportMemory.h"
#include "core/SettingsText.h"
#include "forms/AutomaticExport.h"
#include "forms/MainWindowTray.h"
#include "toolkit/Form.h"
#include "toolkit/HeldMessages.h"
#include "toolkit/OneInstance.h"
#include "ui_MainWindow.h"

#include <functional>
#include <string>
#include <vector>

class MainWindow : public vistrel::ui::Form, public Ui::TForm1 {
    Q_OBJECT
public:
    MainWindow();

    // Line 0 the output directory, line 1 the Half-Life directory.
    vistrel::SettingsText Memo2;
    vistrel::ui::OneInstance abfOneInstance1;
    // The tray icon, and the way into the tray and back.
    MainWindowTray* abfTrayIcon1 = nullptr;
    // The timed export: its clock, its interval and whether it runs.
    AutomaticExport* automaticExport = nullptr;


    // Shows a Half-Life directory in Memo1 and points the screenshot list at
    // it. The list holds that directory's screenshots or none: when the
    // directory is not set or cannot be listed, the list is emptied and has
    // no directory, and the failure is thrown on.
    void setHalfLifeDirectory(const std::string& directory);

    // The commands the folder dialogs give; neither writes this window's
    // controls itself.
    // The output folder chosen: the list is read again first, and a failure
    // there is thrown on and leaves the folder as it was; then the display
    // and the settings take it.
    void changeOutputFolder(const std::string& path);
    // The Half-Life folder chosen: the settings take it, also one that
    // cannot be listed; the display and the list then follow it as
    // setHalfLifeDirectory does, which throws when it cannot be listed.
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

    // JPEG files written since the window was last activated, as the status
    // bar counts them.
    std::int32_t exportedCount() const { return exportedCount_; }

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

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void BitBtn10Click();
    void Button2Click();
    void Button3Click();
    void Button6Click();
    void Button7Click();
    void FileListBox1Click();
    void FileListBox1DblClick();
    void CheckBox2Click();
    // Enables the commands the list and the preview allow.
    void refreshCommands();

    void File1Click();
    void AutomaticExport1Click();
    void ChancheHalfLifeDirectory1Click();
    void RefreshScreenshotlist1Click();
    void Help1Click();
    void About1Click();
    void abfTrayIcon1DblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::int32_t exportedCount_ = 0;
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
    // for good only when the user says so.
    void deleteForGoodIfAgreed(const std::vector<std::string>& paths);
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
