// Paths as the program builds and takes them apart: plain strings, "/" the
// only separator, nothing resolved. One place, so that every part of the
// program names a file the same way (a list entry and the file it deletes).
#pragma once

#include <string>
#include <string_view>

namespace vistrel {

// `directory` and `name` with one "/" between them, also when the directory
// ends in one; an empty directory is the root.
std::string joinPath(std::string_view directory, std::string_view name);

// What follows the last "/", or the whole path without one.
std::string fileNameOf(const std::string& path);

// What precedes the last "/": "/" for a file in the root, "." for a bare name.
std::string directoryOf(const std::string& path);

// Whether the path names a folder, following links.
bool isDirectory(const std::string& path);

} // namespace vistrel
