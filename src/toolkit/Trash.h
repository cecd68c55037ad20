// The desktop's trash (the freedesktop.org trash: the home's, or a drive's
// own .Trash-UID), through Qt, with its one pitfall closed.
#pragma once

#include <QString>

namespace vistrel::ui {

// Moves the file into the trash with the note a file manager reads to put it
// back. False, with the file where it was, when no trash can take it.
bool moveToTrash(const QString& path);

} // namespace vistrel::ui
