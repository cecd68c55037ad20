#include "forms/HalfLifeFolderDialog.h"

#include "forms/DriveChange.h"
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
    ui_.setupUi(this);
    // Named by its caption, which is no label of it.
    folderField->setAccessibleName(QStringLiteral("Half-Life directory"));
    setBorder(Border::ToolWindow, 0);
    setStayOnTop(true);
    setPosition(Position::ScreenCenter);
    for (QLabel* label : {locateText, programHint, folderCaption})
        label->adjustSize();
    setButtonModalResult(okButton, vistrel::ui::mrOk);
    setButtonModalResult(cancelButton, vistrel::ui::mrCancel);
    setCancelButton(cancelButton);

    programList->setRowHeight(13);
    guarded([&] { programList->setMask(hlMask); });

    // A mark on the executable is taken back, and OK follows whether the
    // folder holds one, after each change of the list rather than on a clock.
    connect(programList, &vistrel::ui::FileListBox::entriesRead, this, &HalfLifeFolderDialog::requestRefresh);
    connect(programList, &vistrel::ui::FileListBox::marksSet, this, &HalfLifeFolderDialog::requestRefresh);
    setRefresh([this] { refreshCommands(); });
}

void HalfLifeFolderDialog::FormActivate()
{
    std::exception_ptr failure;
    try {
        // The source lives for this look-up only.
        const vistrel::InstallPathValue value = programServices().installPathSource()->read();
        if (value.exists())
            folderField->setPath(value.asText());
        if (value.exists()) {
            locateText->setText(QStringLiteral("Your Half-Life directory has already been detected!"));
            locateText->adjustSize();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Also after a failure above; an empty field leaves the tree alone.
    folderTree->setDirectory(folderField->path());
    if (failure)
        std::rethrow_exception(failure);
}

void HalfLifeFolderDialog::onCounterStrikeChosen()
{
    guarded([&] { programList->setMask(cstrikeMask); });
}

void HalfLifeFolderDialog::onHalfLifeChosen()
{
    guarded([&] { programList->setMask(hlMask); });
}

void HalfLifeFolderDialog::onFolderChanged()
{
    guarded([&] {
        const std::string directory = folderTree->directory();
        // Browsing can cross onto another file system; the box shows where
        // the tree is.
        driveBox->showDriveOf(directory);
        programList->files().setDirectory(directory);
        folderField->setPath(directory);
    });
}

void HalfLifeFolderDialog::onDriveChanged()
{
    guarded([&] { DriveChange(*folderTree, *driveBox); });
}

void HalfLifeFolderDialog::refreshCommands()
{
    guarded([&] {
        vistrel::FileList& list = programList->files();
        if (list.count() == 0) {
            okButton->setEnabled(false);
            return;
        }
        // A mark on the executable only lasts until the next look.
        const std::string marked = list.focusedFilePath();
        if (!marked.empty() && isFile(marked))
            list.reread();
        okButton->setEnabled(true);
    });
}

void HalfLifeFolderDialog::onOk()
{
    guarded([&] {
        if (folderField->path().empty())
            showInvalidDirectory(QStringLiteral("You must select a Directory in which the Screenshots should be exported!"));
        try {
            if (folderChosen)
                folderChosen(folderField->path());
        } catch (const std::exception&) {
            // What was written stays written; a dialog that is not modal
            // stays open.
            showInvalidDirectory(QStringLiteral("You must select a valid Directory!"));
            return;
        }
        try {
            if (leaving)
                leaving();
            closeForm();
        } catch (const std::exception&) {
            // Not reported: the dialog then simply stays open.
        }
    });
}

void HalfLifeFolderDialog::onCancel()
{
    guarded([&] {
        if (leaving)
            leaving();
        closeForm();
    });
}
