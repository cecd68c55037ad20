#include "forms/HalfLifeFolderDialog.h"

#include "forms/DriveChange.h"
#include "forms/MainWindow.h"
#include "forms/ProgramServices.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/MessageService.h"

#include <exception>
#include <filesystem>
#include <system_error>

HalfLifeFolderDialog* Form2 = nullptr;


const char* const HalfLifeFolderDialog::hlMask = "hl.exe;hl_linux";
const char* const HalfLifeFolderDialog::cstrikeMask = "cstrike.exe";

namespace {

using vistrel::ui::guarded;

void showInvalidDirectory(const QString& text)
{
    using namespace vistrel::ui;
    messageService().show(QStringLiteral("Error (Invalid Directory-selection)"), text, MessageIcon::Error,
                          MessageButtons::Ok);
}

bool isFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

HalfLifeFolderDialog::HalfLifeFolderDialog()
{
    setupUi(this);
    setBorder(Border::ToolWindow, 0);
    setStayOnTop(true);
    setPosition(Position::ScreenCenter);
    for (QLabel* label : {Label1, Label2, Label5})
        label->adjustSize();
    setButtonModalResult(BitBtn1, vistrel::ui::mrOk);
    setButtonModalResult(BitBtn2, vistrel::ui::mrCancel);
    setCancelButton(BitBtn2);

    FileListBox1->setRowHeight(13);
    guarded([&] { FileListBox1->setMask(hlMask); });

    // A mark on the executable is taken back, and OK follows whether the
    // folder holds one, after each change of the list rather than on a clock.
    connect(FileListBox1, &vistrel::ui::FileListBox::entriesRead, this, &HalfLifeFolderDialog::requestRefresh);
    connect(FileListBox1, &vistrel::ui::FileListBox::marksSet, this, &HalfLifeFolderDialog::requestRefresh);
    setRefresh([this] { refreshCommands(); });
}

void HalfLifeFolderDialog::FormActivate()
{
    std::exception_ptr failure;
    try {
        // The source lives for this look-up only.
        const vistrel::InstallPathValue value = programServices().installPathSource()->read();
        if (value.exists())
            Memo1->setPath(value.asText());
        if (value.exists()) {
            Label1->setText(QStringLiteral("Your Half-Life directory has already been detected!"));
            Label1->adjustSize();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Also after a failure above; an empty field leaves the tree alone.
    DirectoryListBox1->setDirectory(Memo1->path());
    if (failure)
        std::rethrow_exception(failure);
}

void HalfLifeFolderDialog::RadioButton1Click()
{
    guarded([&] { FileListBox1->setMask(cstrikeMask); });
}

void HalfLifeFolderDialog::RadioButton2Click()
{
    guarded([&] { FileListBox1->setMask(hlMask); });
}

void HalfLifeFolderDialog::DirectoryListBox1Change()
{
    guarded([&] {
        const std::string directory = DirectoryListBox1->directory();
        // Browsing can cross onto another file system; the box shows where
        // the tree is.
        DriveComboBox1->showDriveOf(directory);
        FileListBox1->files().setDirectory(directory);
        Memo1->setPath(directory);
    });
}

void HalfLifeFolderDialog::DriveComboBox1Change()
{
    guarded([&] { DriveChange(*DirectoryListBox1, *DriveComboBox1); });
}

void HalfLifeFolderDialog::refreshCommands()
{
    guarded([&] {
        vistrel::FileList& list = FileListBox1->files();
        if (list.count() == 0) {
            BitBtn1->setEnabled(false);
            return;
        }
        // A mark on the executable only lasts until the next look.
        const std::string marked = list.focusedFilePath();
        if (!marked.empty() && isFile(marked))
            list.reread();
        BitBtn1->setEnabled(true);
    });
}

void HalfLifeFolderDialog::BitBtn1Click()
{
    guarded([&] {
        if (Memo1->path().empty())
            showInvalidDirectory(QStringLiteral("You must select a Directory in which the Screenshots should be exported!"));
        try {
            if (folderChosen)
                folderChosen(Memo1->path());
        } catch (const std::exception&) {
            // What was written stays written; a dialog that is not modal
            // stays open.
            showInvalidDirectory(QStringLiteral("You must select a valid Directory!"));
            return;
        }
        try {
            Form1->showForm();
            closeForm();
        } catch (const std::exception&) {
            // Not reported: the dialog then simply stays open.
        }
    });
}

void HalfLifeFolderDialog::BitBtn2Click()
{
    guarded([&] {
        Form1->showForm();
        closeForm();
    });
}
