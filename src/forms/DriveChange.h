// What the directory dialogs do when a drive is chosen in their drive box.
#pragma once

namespace vistrel::ui {
class DirectoryTree;
class DriveBox;
} // namespace vistrel::ui

// Moves the tree to the chosen drive unless it already stands on it. A drive
// that cannot be read is reported and the box goes back to "/", which runs
// the box's change handler once more.
void DriveChange(vistrel::ui::DirectoryTree& tree, vistrel::ui::DriveBox& drives);
