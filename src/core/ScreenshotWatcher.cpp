#include "core/ScreenshotWatcher.h"

#include "core/FileList.h"
#include "core/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vistrel {

namespace {

// The screenshot folder: screenshots closed or renamed in, and with game
// folders the folders that come and go in it. The watch follows the folder,
// not its path, so a folder that goes or moves away is watched afresh.
constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kGameFolderChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM;
// A folder in it: screenshots, and the liblist.gam that makes it a game folder.
constexpr std::uint32_t kSubfolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR;

// File systems on which other machines change files without an event here.
bool isNetworkFileSystem(unsigned long type)
{
    switch (type) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x01021997: // 9p
    case 0x5346414F: // AFS
    case 0x00C36400: // Ceph
        return true;
    default:
        return false;
    }
}

std::string why(int error)
{
    // ENOSPC here is inotify's own limit, not a full disk.
    if (error == ENOSPC)
        return "the limit of inotify watches is reached (fs.inotify.max_user_watches)";
    return std::strerror(error);
}

} // namespace

ScreenshotWatcher::ScreenshotWatcher(std::string directory, bool gameFolders, Warning warn,
                                     std::chrono::milliseconds checkInterval)
    : directory_(directory.empty() ? "/" : std::move(directory))
    , gameFolders_(gameFolders)
    , warn_(std::move(warn))
    , checkInterval_(checkInterval)
{
    arm();
}

ScreenshotWatcher::~ScreenshotWatcher()
{
    disarm();
}

void ScreenshotWatcher::disarm()
{
    // Closing drops every watch and every event not read yet.
    if (inotify_ >= 0)
        ::close(inotify_);
    inotify_ = -1;
    top_ = -1;
    subfolders_.clear();
}

void ScreenshotWatcher::problem(const std::string& text)
{
    checking_ = true;
    if (problem_.empty())
        problem_ = text;
}

void ScreenshotWatcher::arm()
{
    disarm();
    checking_ = false;
    problem_.clear();
    const auto tell = [this] {
        if (problem_.empty()) {
            warned_.clear();
        } else if (problem_ != warned_) {
            warned_ = problem_;
            if (warn_)
                warn_(problem_);
        }
    };
    const std::string checkingInstead = "; checking every minute instead";

    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
        problem("cannot watch " + directory_ + " for new screenshots: " + why(errno) + checkingInstead);
        tell();
        return;
    }
    top_ = ::inotify_add_watch(inotify_, directory_.c_str(), kFolderEvents | (gameFolders_ ? kGameFolderChanges : 0));
    if (top_ < 0) {
        const int error = errno;
        // A folder that is not there (yet): each export says what is wrong
        // with it, and the checks find it once it is back.
        if (error == ENOENT || error == ENOTDIR || error == EACCES)
            checking_ = true;
        else
            problem("cannot watch " + directory_ + " for new screenshots: " + why(error) + checkingInstead);
        tell();
        return;
    }
    if (gameFolders_) {
        if (DIR* dir = ::opendir(directory_.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string_view name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                if (entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
                    watchSubfolder(entry->d_name);
            }
            ::closedir(dir);
        }
    }
    struct statfs fs {};
    if (::statfs(directory_.c_str(), &fs) == 0 && isNetworkFileSystem(static_cast<unsigned long>(fs.f_type)))
        problem(directory_ + " is on a network file system, where screenshots written by other computers make "
                             "no event; checking every minute as well");
    tell();
}

void ScreenshotWatcher::watchSubfolder(const std::string& name)
{
    const int wd = ::inotify_add_watch(inotify_, joinPath(directory_, name).c_str(), kSubfolderEvents);
    if (wd >= 0) {
        // A link back to the screenshot folder gives its own watch again.
        if (wd != top_)
            subfolders_[wd] = name;
        return;
    }
    const int error = errno;
    // Not a folder, gone again, or one that cannot be read, which the list
    // leaves out without a message too.
    if (error == ENOENT || error == ENOTDIR || error == EACCES || error == ELOOP)
        return;
    problem("cannot watch the game folders in " + directory_ + " for new screenshots: " + why(error) +
            "; checking every minute instead");
}

bool ScreenshotWatcher::readEvents()
{
    bool screenshot = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        if (n <= 0) {
            rearm_ = true;
            return true;
        }
        for (const char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + event->len;
            const std::string name = event->len > 0 ? std::string(event->name) : std::string();
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: whatever they said, look again.
                rearm_ = true;
                screenshot = true;
                continue;
            }
            if (event->wd == top_) {
                if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                    rearm_ = true;
                    screenshot = true;
                    continue;
                }
                if ((event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && FileList::isScreenshotName(name))
                    screenshot = true;
                if (gameFolders_ && !name.empty() && (event->mask & (IN_CREATE | IN_MOVED_TO)) &&
                    ((event->mask & IN_ISDIR) || isDirectory(joinPath(directory_, name)))) {
                    // Watched first, then exported: what lands in it from
                    // now on makes an event, what landed before is exported.
                    watchSubfolder(name);
                    screenshot = true;
                }
                if (gameFolders_ && (event->mask & (IN_DELETE | IN_MOVED_FROM))) {
                    for (auto it = subfolders_.begin(); it != subfolders_.end();) {
                        if (it->second == name) {
                            (void)::inotify_rm_watch(inotify_, it->first);
                            it = subfolders_.erase(it);
                        } else {
                            ++it;
                        }
                    }
                }
                continue;
            }
            const auto sub = subfolders_.find(event->wd);
            if (sub == subfolders_.end())
                continue;
            if (event->mask & IN_IGNORED) {
                subfolders_.erase(sub);
                continue;
            }
            // A folder that gets its liblist.gam becomes a game folder, with
            // whatever screenshots it already holds.
            if ((event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && (FileList::isScreenshotName(name) || FileList::isGameInfoName(name)))
                screenshot = true;
        }
    }
    return screenshot;
}

bool ScreenshotWatcher::waitForScreenshots(const sigset_t& stopSignals)
{
    const int signals = ::signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
    const auto closeSignals = [signals] {
        if (signals >= 0)
            ::close(signals);
    };
    const auto stopPending = [&] {
        sigset_t pending;
        sigemptyset(&pending);
        if (::sigpending(&pending) != 0)
            return false;
        for (int sig = 1; sig < 65; ++sig) {
            if (sigismember(&stopSignals, sig) == 1 && sigismember(&pending, sig) == 1)
                return true;
        }
        return false;
    };
    const auto due = std::chrono::steady_clock::now() + checkInterval_;
    for (;;) {
        if (stopPending()) {
            closeSignals();
            return false;
        }
        int timeout = -1;
        if (checking_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(left, 0));
        }
        // Without a signalfd (out of descriptors) the signals are looked at
        // every second instead.
        if (signals < 0 && (timeout < 0 || timeout > 1000))
            timeout = 1000;
        pollfd fds[2] = {{inotify_, POLLIN, 0}, {signals, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            // Cannot wait on these descriptors: fall back to the checks.
            checking_ = true;
            ::sleep(1);
            continue;
        }
        if (fds[1].revents != 0) {
            closeSignals();
            return false;
        }
        if (fds[0].revents != 0) {
            const bool screenshot = readEvents();
            if (rearm_) {
                rearm_ = false;
                arm();
            }
            if (screenshot) {
                closeSignals();
                return true;
            }
            continue;
        }
        if (checking_ && std::chrono::steady_clock::now() >= due) {
            // Watch again what can be watched by now, then look.
            arm();
            closeSignals();
            return true;
        }
    }
}

} // namespace vistrel
