#include "core/FileMoves.h"

#include "core/ContentDigest.h"
#include "core/FileDescriptor.h"
#include "core/Paths.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

bool sameBytes(int a, int b, off_t size, std::vector<char>& bufferA, std::vector<char>& bufferB)
{
    bufferA.resize(64 * 1024);
    bufferB.resize(64 * 1024);
    for (off_t at = 0; at < size;) {
        const ssize_t n = ::pread(a, bufferA.data(), bufferA.size(), at);
        if (n <= 0 || ::pread(b, bufferB.data(), static_cast<std::size_t>(n), at) != n ||
            std::memcmp(bufferA.data(), bufferB.data(), static_cast<std::size_t>(n)) != 0)
            return false;
        at += n;
    }
    return true;
}

namespace {

constexpr std::string_view kPrefix = ".vistrel-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomLetters = 12;

// Reads "<pid>" from the front of `text`; the rest is left in `text`.
bool takePid(std::string_view& text, pid_t& pid)
{
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || value <= 0 || value > 0x3fffffff)
        return false;
    pid = static_cast<pid_t>(value);
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

// Files of a process that surely no longer runs were left behind; so were
// our own, as this process only looks while none of its own are in use. A
// process of another user that still runs answers EPERM, and is left alone.
bool leftBehind(pid_t pid)
{
    return pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
}

std::vector<std::string> namesIn(const std::string& directory)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.starts_with(kPrefix))
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

bool isAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// ".vistrel-<pid>-<letters>.tmp", left behind.
bool isStaleTemporary(std::string_view name)
{
    if (!name.starts_with(kPrefix) || !name.ends_with(kTemporarySuffix))
        return false;
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kTemporarySuffix.size());
    pid_t pid = 0;
    if (!takePid(name, pid) || name.size() != kRandomLetters + 1 || name[0] != '-')
        return false;
    for (const char c : name.substr(1)) {
        if (!isAlnum(c))
            return false;
    }
    return leftBehind(pid);
}

// ".vistrel-<pid>.<name>": where removeIfUnchanged keeps a file meanwhile.
std::string setAsideName(pid_t pid, const std::string& name)
{
    return std::string(kPrefix) + std::to_string(pid) + "." + name;
}

// The original name of a file set aside and left behind, or "".
std::string setAsideOriginal(std::string_view name)
{
    if (!name.starts_with(kPrefix))
        return {};
    name.remove_prefix(kPrefix.size());
    pid_t pid = 0;
    if (!takePid(name, pid) || name.size() < 2 || name[0] != '.' || !leftBehind(pid))
        return {};
    name.remove_prefix(1);
    if (name == "." || name == ".." || name.find('/') != std::string_view::npos)
        return {};
    return std::string(name);
}

} // namespace

std::string temporaryFilePath(const std::string& directory)
{
    static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string name(kPrefix);
    name += std::to_string(::getpid());
    name.push_back('-');
    for (std::size_t i = 0; i < kRandomLetters; ++i)
        name.push_back(kLetters[pick(random)]);
    name += kTemporarySuffix;
    return joinPath(directory, name);
}

void removeStaleTemporaryFiles(const std::string& directory)
{
    for (const std::string& name : namesIn(directory)) {
        if (!isStaleTemporary(name))
            continue;
        const std::string path = joinPath(directory, name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            (void)::unlink(path.c_str());
    }
}

int renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A file system without the flag: a hard link also refuses a taken name.
    if (::link(from.c_str(), to.c_str()) == 0) {
        (void)::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
        return errno;
    // Neither (FAT): look first. Only something appearing in between is lost
    // to this check, and only on such a file system.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string renameToFreeName(const std::string& from, const std::string& to)
{
    const std::string directory = directoryOf(to);
    const std::string name = fileNameOf(to);
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate =
            n == 1 ? to : joinPath(directory, stem + " (" + std::to_string(n) + ")" + extension);
        const int error = renameNoReplace(from, candidate);
        if (error == 0)
            return candidate;
        if (error != EEXIST)
            return {};
    }
    return {};
}

namespace {

// A read lease on the file set aside while it is compared and deleted. The
// kernel refuses one while any process has the file open for writing, and
// while it is held, an open for writing waits for it: a writer that opened
// the screenshot before it was moved aside can then no longer put a new
// picture into a file that is about to go.
//
// The kernel tells a lease's holder that someone wants the file by a signal
// (SIGIO, which would end this process) to the process that took it. The
// signal is made one that is ignored unless handled, and then nobody is made
// the owner, so no signal comes at all; whether someone waits is asked
// before the unlink instead. It is only held for one comparison, and an
// opener waits at most that long.
class ReadLease {
public:
    enum class State {
        Held,
        Writer,    // someone has the file open for writing
        Unavailable, // the file system, the kernel's settings or the file's owner allow none
    };

    explicit ReadLease(int fd) : fd_(fd)
    {
        (void)::fcntl(fd_, F_SETSIG, SIGURG);
        if (::fcntl(fd_, F_SETLEASE, F_RDLCK) == 0) {
            (void)::fcntl(fd_, F_SETOWN, 0);
            state_ = State::Held;
        } else if (errno == EAGAIN || errno == EBUSY) {
            state_ = State::Writer;
        } else {
            // EINVAL (FUSE, NFS, leases switched off), EACCES (another user's
            // file without CAP_LEASE), ENOLCK and the like.
            state_ = State::Unavailable;
        }
    }
    ~ReadLease()
    {
        if (state_ == State::Held)
            (void)::fcntl(fd_, F_SETLEASE, F_UNLCK);
    }
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;

    State state() const { return state_; }
    // False once someone has asked to open the file for writing.
    bool unbroken() const { return state_ != State::Held || ::fcntl(fd_, F_GETLEASE) == F_RDLCK; }

private:
    int fd_;
    State state_ = State::Unavailable;
};

} // namespace

Removal removeIfUnchanged(const std::string& path, const FileStamp& expected, const ContentDigest& content)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Removal::Gone : Removal::Kept;
    // unlink ignores the file's own permissions, and root ignores them all;
    // a screenshot the user made read-only is meant to stay.
    if ((st.st_mode & S_IWUSR) == 0)
        return Removal::Kept;

    const std::string aside = joinPath(directoryOf(path), setAsideName(::getpid(), fileNameOf(path)));
    if (const int error = renameNoReplace(path, aside); error != 0)
        return error == ENOENT ? Removal::Gone : Removal::Kept;
    // From here on the name is free for the game, and what lies aside can
    // only change through a descriptor opened before the move, which the
    // lease shuts out where the file system grants one. Where none is
    // granted, the content check still catches a new picture written
    // before it, even one the file's stamp cannot show.
    bool deleted = false;
    {
        const FileDescriptor fd(::open(aside.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (fd.isOpen()) {
            const ReadLease lease(fd.get());
            struct stat now {};
            const bool same = lease.state() != ReadLease::State::Writer && ::fstat(fd.get(), &now) == 0 &&
                              FileStamp::of(now) == expected && content.matches(fd.get());
            deleted = same && lease.unbroken() && ::unlink(aside.c_str()) == 0;
        }
    }
    if (deleted)
        return Removal::Deleted;
    // Changed since its export, held open for writing, or it would not go:
    // back where the list shows it, without replacing a screenshot the game
    // wrote meanwhile.
    if (renameToFreeName(aside, path).empty())
        return Removal::Kept; // still aside; the next deletion here gives it back
    return Removal::GivenBack;
}

namespace {

// Whether `aside`, a file left aside, is a second copy of the screenshot at
// `path`: both regular files of one owner, of the same size and last write
// and byte for byte the same, neither open for writing where the file system
// can tell. Two deletions killed while the same screenshot lay aside leave
// two such copies, as does a screenshot put back at its name (from a backup,
// by a sync tool) while its copy lay aside; giving back both would export the
// one picture twice, the second under " (2)". The file at `path` is made
// durable before the answer is yes, since it is then the only one.
bool isSecondCopy(const std::string& aside, const std::string& path)
{
    const FileDescriptor copy(::open(aside.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    const FileDescriptor named(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat a {};
    struct stat b {};
    if (!copy.isOpen() || !named.isOpen() || ::fstat(copy.get(), &a) != 0 || ::fstat(named.get(), &b) != 0 ||
        !S_ISREG(a.st_mode) || !S_ISREG(b.st_mode) || a.st_uid != b.st_uid || a.st_size != b.st_size ||
        a.st_mtim.tv_sec != b.st_mtim.tv_sec || a.st_mtim.tv_nsec != b.st_mtim.tv_nsec ||
        (a.st_dev == b.st_dev && a.st_ino == b.st_ino))
        return false;
    const ReadLease copyLease(copy.get());
    const ReadLease namedLease(named.get());
    if (copyLease.state() == ReadLease::State::Writer || namedLease.state() == ReadLease::State::Writer)
        return false;
    std::vector<char> x;
    std::vector<char> y;
    if (!sameBytes(copy.get(), named.get(), a.st_size, x, y))
        return false;
    struct stat after {};
    if (::fstat(named.get(), &after) != 0 || after.st_size != b.st_size ||
        after.st_mtim.tv_sec != b.st_mtim.tv_sec || after.st_mtim.tv_nsec != b.st_mtim.tv_nsec)
        return false;
    while (::fsync(named.get()) != 0) {
        if (errno != EINTR)
            return false;
    }
    return copyLease.unbroken() && namedLease.unbroken();
}

} // namespace

void giveBackSetAside(const std::string& directory)
{
    for (const std::string& name : namesIn(directory)) {
        const std::string original = setAsideOriginal(name);
        if (original.empty())
            continue;
        const std::string aside = joinPath(directory, name);
        const std::string path = joinPath(directory, original);
        if (isSecondCopy(aside, path) && ::unlink(aside.c_str()) == 0)
            continue;
        (void)renameToFreeName(aside, path);
    }
}

} // namespace vistrel
