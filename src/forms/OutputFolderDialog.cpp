#include "forms/OutputFolderDialog.h"

#include "forms/DriveChange.h"
#include "forms/NewFolderDialog.h"
#include "toolkit/ErrorBox.h"

OutputFolderDialog* Form4 = nullptr;

OutputFolderDialog::OutputFolderDialog()
{
    // The form description holds the client area of a 379 x 187 window with
    // a small caption and sizing frame.
    ui_.setupUi(this);
    setBorder(Border::SizeToolWin, SystemMenu);
    setPosition(Position::ScreenCenter);
    promptText->adjustSize();
    promptTextEnd->adjustSize();
    setButtonModalResult(okButton, vistrel::ui::mrOk);
    setButtonModalResult(backButton, vistrel::ui::mrCancel);
    setCancelButton(backButton);
}

void OutputFolderDialog::FormActivate()
{
    const std::string drive = driveBox->drive();
    if (driveBox->driveOf(folderTree->directory()) != drive)
        folderTree->setDirectory(drive);
    folderField->setPath(folderTree->directory());
}

void OutputFolderDialog::onFolderChanged()
{
    vistrel::ui::guarded([&] {
        // Browsing can cross onto another file system; the box shows where
        // the tree is, so that the next activation leaves the tree there.
        driveBox->showDriveOf(folderTree->directory());
        folderField->setPath(folderTree->directory());
    });
}

void OutputFolderDialog::onDriveChanged()
{
    vistrel::ui::guarded([&] { DriveChange(*folderTree, *driveBox); });
}

void OutputFolderDialog::onOk()
{
    vistrel::ui::guarded([&] {
        // A list that cannot be read again ends here: the output directory
        // stays as it was (the button still ends a modal run).
        if (folderChosen)
            folderChosen(folderField->path());
        closeForm();
    });
}

void OutputFolderDialog::onBack()
{
    vistrel::ui::guarded([&] { closeForm(); });
}

void OutputFolderDialog::onCreateFolder()
{
    vistrel::ui::guarded([&] {
        // Qt blocks every window but a modal dialog's own children, so the
        // folder dialog becomes a child window of this one to stay usable
        // beside it. It remains a window of its own and can stay open when
        // this dialog closes.
        if (Form7->parentWidget() != this) {
            const QPoint position = Form7->pos();
            Form7->setParent(this, Form7->windowFlags());
            Form7->move(position);
        }
        // The new folder goes into the folder this field shows.
        Form7->placeBeside(folderField);
        Form7->showForm();
    });
}
