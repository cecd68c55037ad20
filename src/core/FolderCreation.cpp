/*
 * Checks a typed folder name for reaching outside its directory, then creates the joined path one
 * ancestor at a time, outermost first. It reports, in a sentence for the user, the first folder
 * that could not be made, or that the path is still not a directory.
 */
#include "core/FolderCreation.h"

#include "core/Paths.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

namespace vistrel {

bool staysInside(std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        return false;
    std::size_t start = 0;
    for (;;) {
        const auto end = name.find('/', start);
        // Only a whole part equal to ".." refuses: "a/..b" passes, "a/../b" does not; with no
        // further slash, substr takes the rest of the name.
        if (name.substr(start, end - start) == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

std::string forceDirectories(const std::string& path)
{
    std::string target = path;
    if (!target.empty() && target.back() == '/')
        target.pop_back();
    // An empty result means no failure, so createFolder checks for the directory itself
    // afterwards.
    if (target.size() < 3 || isDirectory(target))
        return {};
    // Each "/" after the first character ends one ancestor; the ones that
    // are too short to be made are skipped as the whole path would be.
    for (std::size_t slash = target.find('/', 1);; slash = target.find('/', slash + 1)) {
        const std::string part = target.substr(0, slash);
        // A part ending in "/" comes from a doubled slash and names the same folder as the part
        // before it.
        if (part.size() >= 3 && part.back() != '/' && !isDirectory(part) && ::mkdir(part.c_str(), 0777) != 0) {
            const int err = errno;
            return "The folder " + part + " cannot be created: " + std::strerror(err) + ".";
        }
        if (slash == std::string::npos)
            return {};
    }
}

FolderCreation createFolder(const std::string& directory, const std::string& name)
{
    FolderCreation result;
    result.path = directory + "/" + name;
    if (!staysInside(name)) {
        result.refused = true;
        // The field promises a folder inside the one shown.
        result.failure = "The folder " + name + " would not lie in " + directory
                         + ": a name may neither start with \"/\" nor hold a \"..\" part.";
        return result;
    }
    const std::string failure = forceDirectories(result.path);
    // This is checked again because a path under 3 characters makes nothing yet returns no
    // failure; that case falls back to the general sentence.
    result.isDirectory = isDirectory(result.path);
    if (!result.isDirectory)
        result.failure = failure.empty() ? "The folder " + result.path + " cannot be created." : failure;
    return result;
}

} // namespace vistrel
