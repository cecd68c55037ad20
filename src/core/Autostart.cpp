/*
 * Writes, reads and removes the desktop entry that starts the program at login. autostartEntryText
 * builds the file's text and autostartEntryPath places it under configHome(). writeAutostartEntry
 * writes a temporary file beside the entry, syncs it and renames it over the entry, so a reader
 * finds either the old entry or the whole new one. autostartEnabled reads the entry back, and
 * removeAutostartEntry deletes it.
 */
#include "core/Autostart.h"

#include "core/Errors.h"
#include "core/FileDescriptor.h"
#include "core/SettingsText.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace vistrel {

namespace {

// The Exec key's quoting: an argument in double quotes, with `"`, `` ` ``,
// `$` and `\` escaped by a backslash, and the backslash itself escaped once
// more by the string rules of the file; "%" doubled as a field code escape.
std::string quotedArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        if (c == '\\')
            quoted += "\\\\\\";
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // A path without a slash has its parent in the current folder, so "x.desktop" gives ".".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

std::string autostartEntryPath(const std::string& desktopId)
{
    return configHome() + "/autostart/" + desktopId + ".desktop";
}

std::string autostartEntryText(const std::string& executable, const std::string& argument,
                               const std::string& desktopId)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vistrel\n"
           "Comment=Exports the game's screenshots while you play\n"
           "Exec=" + quotedArgument(executable) + " " + argument + "\n"
           "Icon=" + desktopId + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool autostartEnabled(const std::string& entryPath)
{
    std::ifstream in(entryPath);
    // A missing or unreadable entry counts as disabled.
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        // Only exact lines are matched, so a key with spaces around "=" is not seen.
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

void writeAutostartEntry(const std::string& entryPath, const std::string& text)
{
    const std::string folder = parentOf(entryPath);
    std::error_code ec;
    // The error is ignored here: if the folder is still missing, the open below fails and reports
    // it.
    std::filesystem::create_directories(folder, ec);
    const std::string temporary = entryPath + ".new";
    const auto fail = [&](int error) {
        ::unlink(temporary.c_str());
        throw Error("Cannot write " + entryPath + ": " + std::strerror(error));
    };
    // With O_NOFOLLOW the open fails on a symbolic link at the temporary path instead of writing
    // where the link points.
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.isOpen())
        throw Error("Cannot write " + entryPath + ": " + std::strerror(errno));
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd.get(), rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would loop forever, so it is treated as an I/O error.
        if (n <= 0)
            fail(n < 0 ? errno : EIO);
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // The sync comes before the rename, so a crash cannot leave the entry renamed into place but
    // still empty.
    if (::fsync(fd.get()) != 0 || !fd.close())
        fail(errno);
    if (::rename(temporary.c_str(), entryPath.c_str()) != 0)
        fail(errno);
}

void removeAutostartEntry(const std::string& entryPath)
{
    // An entry that is already gone is not an error.
    if (::unlink(entryPath.c_str()) != 0 && errno != ENOENT)
        throw Error("Cannot remove " + entryPath + ": " + std::strerror(errno));
}

} // namespace vistrel
