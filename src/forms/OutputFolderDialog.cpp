#include "forms/OutputFolderDialog.h"

#include "forms/DriveChange.h"
#include "forms/NewFolderDialog.h"
#include "toolkit/ErrorBox.h"

OutputFolderDialog* Form4 = nullptr;

OutputFolderDialog::OutputFolderDialog()
{
    // The form description holds the client area of a 379 x 187 window with
    // a small caption and sizing frame.
    setupUi(this);
    setBorder(Border::SizeToolWin, SystemMenu);
    setPosition(Position::ScreenCenter);
    Label1->adjustSize();
    Label2->adjustSize();
    setButtonModalResult(BitBtn1, vistrel::ui::mrOk);
    setButtonModalResult(BitBtn2, vistrel::ui::mrCancel);
    setCancelButton(BitBtn2);
}

void OutputFolderDialog::FormActivate()
{
    const std::string drive = DriveComboBox1->drive();
    if (DriveComboBox1->driveOf(DirectoryListBox1->directory()) != drive)
        DirectoryListBox1->setDirectory(drive);
    Edit1->setPath(DirectoryListBox1->directory());
}

void OutputFolderDialog::DirectoryListBox1Change()
{
    vistrel::ui::guarded([&] {
        // Browsing can cross onto another file system; the box shows where
        // the tree is, so that the next activation leaves the tree there.
        DriveComboBox1->showDriveOf(DirectoryListBox1->directory());
        Edit1->setPath(DirectoryListBox1->directory());
    });
}

void OutputFolderDialog::DriveComboBox1Change()
{
    vistrel::ui::guarded([&] { DriveChange(*DirectoryListBox1, *DriveComboBox1); });
}

void OutputFolderDialog::BitBtn1Click()
{
    vistrel::ui::guarded([&] {
        // A list that cannot be read again ends here: the output directory
        // stays as it was (the button still ends a modal run).
        if (folderChosen)
            folderChosen(Edit1->path());
        closeForm();
    });
}

void OutputFolderDialog::BitBtn2Click()
{
    vistrel::ui::guarded([&] { closeForm(); });
}

void OutputFolderDialog::BitBtn3Click()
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
        Form7->placeBeside(Edit1);
        Form7->showForm();
    });
}
