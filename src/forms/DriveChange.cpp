/*
 * Compares the drive of the tree's directory with the box's choice, so choosing the current drive
 * again does nothing; a tree that throws on the move is reported and the box reset.
 */
#include "forms/DriveChange.h"

#include "toolkit/DirectoryTree.h"
#include "toolkit/DriveBox.h"
#include "toolkit/MessageService.h"

#include <exception>
#include <string>

void DriveChange(vistrel::ui::DirectoryTree& tree, vistrel::ui::DriveBox& drives)
{
    using namespace vistrel::ui;
    const std::string drive = drives.drive();
    if (drives.driveOf(tree.directory()) == drive)
        return;
    try {
        tree.setDirectory(drive);
    } catch (const std::exception&) {
        messageService().show(QStringLiteral("Error (Invalid Drive-selection)"),
                              QStringLiteral("You cannot select a CD-Rom Drive!"), MessageIcon::Error,
                              MessageButtons::Ok);
        drives.setDrive("/");
    }
}
