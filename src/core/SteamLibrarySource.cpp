/*
 * Looks for the Half-Life folder by reading each Steam library list below the home folder and
 * checking every library it names for steamapps/common/Half-Life. read() drives the search:
 * libraryFiles() gives the lists in a fixed order, readSmallFile() loads one without blocking,
 * VdfParser turns it into a tree, and libraries() takes the absolute paths out of either list
 * format. The first folder that exists wins. Lists that are missing, too large or cannot be parsed
 * are skipped, and the search goes on with the next one.
 */
#include "core/SteamLibrarySource.h"

#include "core/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

namespace {

// The whole file, or nothing when it is not a plain file, cannot be read or
// is larger than `limit`. Opened without blocking, so that a FIFO in its
// place cannot hang the dialog.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> result;
    struct stat st {};
    // Only a regular file whose size at this moment is within the limit is read; in every other
    // case the result stays empty, and the descriptor is still closed below.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) <= limit) {
        std::string bytes;
        // The size may have changed since fstat; one byte more than the
        // limit tells a file that grew past it.
        bytes.resize(limit + 1);
        std::size_t have = 0;
        bool failed = false;
        while (have < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0)
                break;
            have += static_cast<std::size_t>(n);
        }
        // With the 1048576-byte limit the buffer holds 1048577 bytes, so filling it completely
        // means the file grew past the limit and gives no result; a read error gives none either.
        if (!failed && have <= limit) {
            bytes.resize(have);
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

bool allDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

std::string withoutTrailingSlashes(std::string path)
{
    // A lone "/" is kept, so the root stays a path; "/mnt/games//" becomes "/mnt/games".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::vector<std::string> SteamLibrarySource::libraryFiles(const std::string& home)
{
    const std::string base = withoutTrailingSlashes(home);
    return {
        base + "/.steam/steam/steamapps/libraryfolders.vdf",
        base + "/.local/share/Steam/steamapps/libraryfolders.vdf",
        base + "/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/libraryfolders.vdf",
    };
}

std::vector<std::string> SteamLibrarySource::libraries(const VdfNode& list, const std::string& steamRoot)
{
    std::vector<std::string> found;
    const VdfNode* folders = list.child("libraryfolders");
    if (folders == nullptr || !folders->isBlock)
        return found;
    // Set once any entry is a numbered key with a plain value, the format that does not list the
    // Steam root itself.
    bool olderFormat = false;
    for (const VdfNode& entry : folders->children) {
        std::string path;
        if (entry.isBlock) {
            // "0" { "path" "/home/me/.local/share/Steam" "apps" { ... } }
            const VdfNode* p = entry.child("path");
            if (p != nullptr && !p->isBlock)
                path = p->value;
        } else if (allDigits(entry.key)) {
            // "1" "/mnt/games/SteamLibrary"
            olderFormat = true;
            path = entry.value;
        }
        // A relative path would be taken against our own working folder.
        if (!path.empty() && path.front() == '/')
            found.push_back(withoutTrailingSlashes(std::move(path)));
    }
    // For example, a list under /h/.steam/steam holding only "1" "/mnt/g" gives "/h/.steam/steam"
    // first, then "/mnt/g".
    if (olderFormat)
        found.insert(found.begin(), withoutTrailingSlashes(steamRoot));
    return found;
}

InstallPathValue SteamLibrarySource::read()
{
    // A home folder given to the constructor wins; otherwise $HOME is read afresh on each call,
    // and neither of them gives no value.
    std::string home = home_;
    if (home.empty()) {
        const char* env = std::getenv("HOME");
        home = env != nullptr ? env : "";
    }
    if (home.empty())
        return {};

    const VdfParser parser;
    for (const std::string& file : libraryFiles(home)) {
        const std::optional<std::string> text = readSmallFile(file, maxFileSize);
        if (!text)
            continue;
        const std::optional<VdfNode> list = parser.parse(*text);
        if (!list)
            continue;
        // .../Steam/steamapps/libraryfolders.vdf -> .../Steam
        const std::string steamapps = file.substr(0, file.rfind('/'));
        // Two cuts at the last slash: "/h/.steam/steam/steamapps/libraryfolders.vdf" gives
        // "/h/.steam/steam/steamapps", then "/h/.steam/steam".
        const std::string steamRoot = steamapps.substr(0, steamapps.rfind('/'));
        for (const std::string& library : libraries(*list, steamRoot)) {
            // A library at "/" would otherwise give "//steamapps/common/Half-Life".
            std::string game = (library == "/" ? "" : library) + "/steamapps/common/Half-Life";
            if (isDirectory(game))
                return InstallPathValue::text(std::move(game));
        }
    }
    return {};
}

} // namespace vistrel
