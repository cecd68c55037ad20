// The folder creation dialog's work, without the window: a name the user
// typed becomes a folder (or a chain of folders, "a/b") inside the directory
// the output directory dialog shows.
#pragma once

#include <string>
#include <string_view>

namespace vistrel {

struct FolderCreation {
    // The directory, "/" and the name, as the dialog puts it into the field.
    std::string path;
    // The name would reach outside the directory (it is absolute or has a
    // ".." part): nothing was created.
    bool refused = false;
    // `path` is a directory now, whether it was made or was there before.
    bool isDirectory = false;
    // When the name was refused or the folder is not there: why, in a
    // sentence for the user that names the folder.
    std::string failure;
};

// Whether every folder a name makes lies inside the directory it is made in.
bool staysInside(std::string_view name);

// Creates a directory and every missing parent, outermost first. A trailing
// "/" is ignored; a path shorter than 3 characters, the root and an existing
// directory are left alone. At the first directory that cannot be made it
// stops, and the ones inside it are not tried; it returns why that one could
// not be made, or nothing when no attempt failed.
std::string forceDirectories(const std::string& path);

// Joins directory, "/" and name and creates that folder unless the name is
// refused. Throws nothing: the outcome says what happened, and why not.
FolderCreation createFolder(const std::string& directory, const std::string& name);

} // namespace vistrel
