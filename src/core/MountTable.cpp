/*
 * Turns the text of /proc/self/mounts into the list of drives a user browses, finds the drive a
 * path lies on, and reads a device's label. drivesFromMountTable walks the table line by line,
 * unescapes the first two columns, and keeps the root apart from the other browsed mount points so
 * it can be put first at the end. Labels come only through the caller's labelOf, so the parsing
 * runs without touching the system. readMountTable and deviceLabel are the pieces that do touch
 * it, meant to be passed in by the caller.
 */
#include "core/MountTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <dirent.h>

namespace vistrel {

namespace {

// The table writes blanks, tabs, newlines and backslashes in names as octal
// escapes ("\040"); /dev/disk/by-label writes them as "\x20".
std::string unescapeOctal(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs the backslash and three more characters; "\040" gives (0<<6)|(4<<3)|0 = 32, a
        // blank, and a backslash not followed by three octal digits is copied as it is.
        if (text[i] == '\\' && text.size() - i >= 4) {
            const std::string_view digits = text.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0'));
                // With the loop's ++i this steps past all four characters of the escape.
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a character that is not a hex digit, so the escape around it is copied unchanged.
    return -1;
}

std::string unescapeHex(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "\x20" gives hi 2 and lo 0, so 2*16+0 = 32, a blank.
        if (text[i] == '\\' && text.size() - i >= 4 && text[i + 1] == 'x') {
            const int hi = hexDigit(text[i + 2]);
            const int lo = hexDigit(text[i + 3]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// How many parts a path has below the folder `base` ("/media/usb" has one
// below "/media"); -1 when it is not inside it.
int depthBelow(std::string_view path, std::string_view base)
{
    // "/media/usb" below "/media" passes: longer than 7, same prefix, and '/' at index 6.
    // "/mediax" fails the '/' check, and "/media/" fails the length check.
    if (path.size() <= base.size() + 1 || path.substr(0, base.size()) != base || path[base.size()] != '/')
        return -1;
    const std::string_view rest = path.substr(base.size() + 1);
    if (rest.back() == '/')
        return -1;
    // One more part than slashes in the rest: "user/USB" has one slash, so "/media/user/USB" is 2
    // deep.
    return static_cast<int>(std::count(rest.begin(), rest.end(), '/')) + 1;
}

bool isBrowsedMountPoint(std::string_view mountPoint)
{
    if (mountPoint == "/home")
        return true;
    // /media/<label> is the older place, /media/<user>/<label> the one
    // udisks uses on Debian and Ubuntu.
    const int media = depthBelow(mountPoint, "/media");
    if (media == 1 || media == 2)
        return true;
    // Only /run/media/<user>/<label>; the user folder itself is no drive.
    if (depthBelow(mountPoint, "/run/media") == 2)
        return true;
    return depthBelow(mountPoint, "/mnt") == 1;
}

} // namespace

std::vector<Drive> drivesFromMountTable(std::string_view table,
                                        const std::function<std::string(const std::string& device)>& labelOf)
{
    Drive root{"/", {}};
    std::vector<Drive> others;
    std::size_t start = 0;
    // A last line without a newline runs to the end of the table.
    while (start < table.size()) {
        auto end = table.find('\n', start);
        if (end == std::string_view::npos)
            end = table.size();
        const std::string_view line = table.substr(start, end - start);
        start = end + 1;

        // device mount-point type options dump pass
        const auto deviceEnd = line.find(' ');
        // An empty or one-field line has no blank and is skipped.
        if (deviceEnd == std::string_view::npos)
            continue;
        const auto pointEnd = line.find(' ', deviceEnd + 1);
        const std::string device = unescapeOctal(line.substr(0, deviceEnd));
        // When the line ends after the mount point, pointEnd is npos and substr takes the rest of
        // the line.
        const std::string mountPoint = unescapeOctal(line.substr(deviceEnd + 1, pointEnd - deviceEnd - 1));
        if (mountPoint == "/") {
            // The root may be mounted in stages (initramfs, then the disk);
            // the last mount is the one in use.
            root.label = labelOf(device);
            continue;
        }
        if (!isBrowsedMountPoint(mountPoint))
            continue;
        // A mount point mounted again keeps its first place but takes the label of the later
        // mount.
        auto same = std::find_if(others.begin(), others.end(), [&](const Drive& d) { return d.mountPoint == mountPoint; });
        if (same != others.end()) {
            same->label = labelOf(device);
            continue;
        }
        Drive drive{mountPoint, labelOf(device)};
        // /home goes to the front, so it directly follows the root whatever line it was on.
        if (mountPoint == "/home") {
            others.insert(others.begin(), std::move(drive));
        } else {
            others.push_back(std::move(drive));
        }
    }
    // The root comes first even when the table has no "/" line, then with an empty label.
    std::vector<Drive> drives{std::move(root)};
    drives.insert(drives.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
    return drives;
}

std::string driveOf(const std::vector<Drive>& drives, std::string_view path)
{
    std::string best = "/";
    for (const Drive& d : drives) {
        const std::string_view mp = d.mountPoint;
        // A path is inside when it equals the mount point or continues past it at a "/":
        // "/media/usb2/a" is not inside "/media/usb", and every absolute path is inside "/".
        const bool inside = path == mp
            || (path.size() > mp.size() && path.substr(0, mp.size()) == mp && (mp.back() == '/' || path[mp.size()] == '/'));
        // The longest match wins; between equal lengths the earlier drive stays.
        if (inside && mp.size() > best.size())
            best = d.mountPoint;
    }
    return best;
}

std::string readMountTable()
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen("/proc/self/mounts", "re"), &std::fclose);
    if (!file)
        return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        text.append(buffer, n);
        // A short read means the end or an error; the file's size is not known beforehand, so it
        // is read in chunks until one comes back short.
        if (n < sizeof buffer)
            break;
    }
    return text;
}

std::string deviceLabel(const std::string& device)
{
    // Entries such as "proc" or "tmpfs" name no device file and get no label.
    if (device.empty() || device.front() != '/')
        return {};
    // Resolving links lets /dev/mapper or /dev/disk/by-uuid names match the node that a by-label
    // link points to.
    std::unique_ptr<char, void (*)(void*)> real(::realpath(device.c_str(), nullptr), &std::free);
    if (!real)
        return {};
    const std::string dir = "/dev/disk/by-label";
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.c_str()), &::closedir);
    if (!listing)
        return {};
    while (const dirent* entry = ::readdir(listing.get())) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string link = dir + "/" + entry->d_name;
        std::unique_ptr<char, void (*)(void*)> target(::realpath(link.c_str(), nullptr), &std::free);
        // The entry's name is the label, escaped as "\xNN".
        if (target && std::string_view(target.get()) == real.get())
            return unescapeHex(entry->d_name);
    }
    return {};
}

} // namespace vistrel
