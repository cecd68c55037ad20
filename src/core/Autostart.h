// The entry that starts the program with the desktop session: an XDG
// autostart desktop file in the user's config folder, which every desktop
// following the freedesktop.org rules (GNOME, KDE Plasma, Xfce, LXQt, ...)
// runs at login.
#pragma once

#include <string>

namespace vistrel {

// <config home>/autostart/<desktopId>.desktop
std::string autostartEntryPath(const std::string& desktopId);

// The entry's text: starts `executable` with `argument`, quoted as desktop
// entries want, so a path with blanks or quotes still runs that program.
std::string autostartEntryText(const std::string& executable, const std::string& argument,
                               const std::string& desktopId);

// Whether the entry is there and would start the program: a desktop hides an
// entry with Hidden=true, which a settings panel may have set.
bool autostartEnabled(const std::string& entryPath);

// Writes the entry (complete, under a temporary name first, then renamed), or
// removes it. Both throw Error naming the file when they fail.
void writeAutostartEntry(const std::string& entryPath, const std::string& text);
void removeAutostartEntry(const std::string& entryPath);

} // namespace vistrel
