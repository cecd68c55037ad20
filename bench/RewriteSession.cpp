// A game gone wild against the unattended export with deletion, followed
// version by version (it takes minutes, so no test runs it):
//
//   vistrel_rewrite_session [--keep] [--step MS] [--watch] [--in DIR] [SECONDS] [PATH_TO_VISTREL_EXPORT]
//
// While `vistrel-export --delete --every 1` (with --watch: `--delete --watch`)
// exports a Half-Life folder, made in DIR (/tmp unless given) so that the
// session can run on any file system, whose
// valve/ and cstrike/ each hold a liblist.gam, a writer works on a handful of
// names in both for SECONDS (270 unless given), a step every MS milliseconds
// (30 unless given). A step takes one name and does one of:
//   whole     writes a new version in place, opened with O_TRUNC
//   rename    writes a new version under a name of its own, then swaps it in
//   append    adds bytes to the version there: to a whole one 1 to 4096 bytes
//             past its pixel data, so it stays the same picture (but is a new
//             version: another size and time); to a cut one the rest of its
//             picture, which makes it whole again
//   truncate  cuts the version there short, anywhere from 0 bytes on
//   pieces    writes a new version in place in 6 to 12 pieces over 0.5 to 2 s
//   new       writes a screenshot as the game does, under the first free number
// And the moment the exporter starts deleting (a file moved aside shows on
// inotify), every other whole version still on disk is changed at once:
// appended to, or every third one renamed over, so that the deletions still
// to come find another file than the one exported and must give it back.
//
// Every whole write shows a picture of its own: a 24-bit number and a check
// drawn as flat blocks, 8 across with 4 levels per channel, repeated in 6
// bands. A JPEG file tells which picture it shows, and one made of the rows of
// two versions shows bands that disagree.
//
// The writer knows which version each of its steps replaced: the file its
// open found, or the one its swap brought out; unless that file had no name
// left once written to, as the exporter had deleted it meanwhile. A version
// the writer did not replace and that is not on disk at the end was deleted
// by the exporter. One seen under "NAME (2).bmp", or back under its own name
// with a new change time, was given back. Once the writer stops, the
// export takes what is left; when no whole version is left on disk the
// exporter gets SIGTERM, which ends it after the export it may be running.
// Then:
//   - every whole version the exporter deleted has a JPEG file of its picture
//     under its name (else it is lost), made from that very version (the JPEG
//     file's time is the version's, or the name's date is), not only an
//     earlier version of the same picture;
//   - no cut-short version was deleted;
//   - every JPEG file shows one whole picture of this run, of its own name;
//   - no temporary file is left in the output folder, nothing aside in the
//     game folders.
// Figures go to stdout, every version and its fate to versions.tsv in the
// session's folder. The folder is removed when every check passed, unless
// --keep. Exit status 0 when every check passed.
#include "BmpWriter.h"
#include "core/FileDescriptor.h"
#include "core/JpegDecoder.h"
#include "core/Picture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vistrel::FileDescriptor;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kColumns = 8;
constexpr int kBands = 6;
constexpr int kDefaultSeconds = 270;
constexpr int kDefaultStepMs = 30;
constexpr std::size_t kActiveNames = 4;
constexpr auto kDrainLimit = std::chrono::seconds(200);

// ---------------------------------------------------------------- pictures

std::uint32_t checkOf(std::uint32_t picture)
{
    return ((picture * 2654435761u) >> 5 ^ 0x5a5a5au) & 0xffffffu;
}

std::uint64_t wordOf(std::uint32_t picture)
{
    return std::uint64_t{picture} | std::uint64_t{checkOf(picture)} << 24;
}

constexpr int levelValue(int level)
{
    return 32 + 64 * level;
}

// Channel 0 red, 1 green, 2 blue.
int levelOf(std::uint64_t word, int column, int channel)
{
    return static_cast<int>(word >> (2 * (column * 3 + channel)) & 3);
}

std::string screenshot(std::uint32_t picture)
{
    const std::uint64_t word = wordOf(picture);
    std::vector<std::uint8_t> row; // blue, green, red
    for (int x = 0; x < kWidth; ++x) {
        const int column = x * kColumns / kWidth;
        for (const int channel : {2, 1, 0})
            row.push_back(static_cast<std::uint8_t>(levelValue(levelOf(word, column, channel))));
    }
    vistrel::test::Bmp b;
    b.width = kWidth;
    b.height = kHeight;
    b.raw.reserve(row.size() * kHeight);
    for (int y = 0; y < kHeight; ++y)
        b.raw.insert(b.raw.end(), row.begin(), row.end());
    return vistrel::test::build(b);
}

const std::size_t kFileSize = screenshot(0).size();

struct Seen {
    std::optional<std::uint32_t> picture;
    std::string fault;
};

// Which picture of this run a decoded JPEG file shows. Every block must be
// flat and every band must say the same.
Seen pictureOf(const vistrel::Picture& p)
{
    if (p.width() != kWidth || p.height() != kHeight)
        return {{}, "size " + std::to_string(p.width()) + "x" + std::to_string(p.height())};
    constexpr int bandHeight = kHeight / kBands;
    constexpr int columnWidth = kWidth / kColumns;
    std::optional<std::uint64_t> first;
    for (int band = 0; band < kBands; ++band) {
        std::uint64_t word = 0;
        for (int column = 0; column < kColumns; ++column) {
            for (int channel = 0; channel < 3; ++channel) {
                int lo = 255, hi = 0, n = 0;
                long sum = 0;
                for (int y = band * bandHeight + 4; y < (band + 1) * bandHeight - 4; y += 3) {
                    const std::uint8_t* row = p.row(y);
                    for (int x = column * columnWidth + 6; x < (column + 1) * columnWidth - 6; x += 3) {
                        const int v = row[3 * x + 2 - channel];
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                        sum += v;
                        ++n;
                    }
                }
                const int mean = static_cast<int>(sum / n);
                const int level = std::clamp((mean - 32 + 32) / 64, 0, 3);
                if (std::abs(mean - levelValue(level)) > 20 || hi - lo > 40)
                    return {{}, "band " + std::to_string(band) + " is not one picture's"};
                word |= std::uint64_t(level) << (2 * (column * 3 + channel));
            }
        }
        if (first && *first != word)
            return {{}, "its bands show different pictures"};
        first = word;
    }
    const auto picture = static_cast<std::uint32_t>(*first & 0xffffff);
    if (checkOf(picture) != *first >> 24)
        return {{}, "not a picture of this run"};
    return {picture, {}};
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---------------------------------------------------------------- versions

struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    nlink_t links = 0;

    // What the exporter compares; the change time only says a file was moved.
    bool sameFile(const Stamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
    bool sameChange(const Stamp& o) const
    {
        return changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

Stamp stampOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, st.st_nlink};
}

std::optional<Stamp> stampAt(const fs::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return stampOf(st);
}

enum class Step { First, Whole, Rename, Append, Truncate, Pieces, New };
constexpr int kSteps = 7;

const char* stepName(Step s)
{
    static const char* const names[kSteps] = {"first", "whole", "rename", "append", "truncate", "pieces", "new"};
    return names[static_cast<int>(s)];
}

struct Version {
    int folder = 0;
    std::string name;
    Step step = Step::First;
    std::uint32_t picture = 0;
    bool whole = true;
    Stamp stamp;
    double at = 0; // seconds into the session
    int from = -1; // the version the step changed or replaced, if any
    bool replaced = false;     // by the writer's own next step
    bool bornUnlinked = false; // written through a descriptor to a file deleted meanwhile
    bool leftName = false;     // gone from its name when the writer came back to it
    bool movedBack = false;    // back under its own name after being moved
    bool seenAside = false;
    std::string givenBackAs; // another name it was seen under
    std::string endName;     // where it is at the end; empty when gone
};

struct Folder {
    fs::path dir;
    std::string label;
    std::vector<std::string> prefixes;
    std::vector<int> active; // names the writer works on
};

struct Name {
    int folder = 0;
    std::string name;
    int last = -1; // the writer's last version under this name
    bool busy = false;
};

struct Piecework {
    int name = -1;
    FileDescriptor fd;
    std::string bytes;
    std::uint32_t picture = 0;
    int from = -1;
    std::vector<std::size_t> ends;
    std::vector<Clock::time_point> due;
    std::size_t next = 0; // the piece to write next
    std::size_t done = 0; // bytes written
};

[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "vistrel_rewrite_session: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(2);
}

void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            die("write");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

class Writer {
public:
    Writer(std::vector<Folder> folders, unsigned seed, Clock::time_point start)
        : folders_(std::move(folders)), random_(seed), start_(start)
    {
    }

    const std::vector<Version>& versions() const { return versions_; }
    std::vector<Version>& versions() { return versions_; }
    const std::vector<Folder>& folders() const { return folders_; }
    const int* steps() const { return steps_; }
    int fallbacks() const { return fallbacks_; }
    long started() const { return started_; }

    void addName(int folder, const std::string& name)
    {
        const int n = nameIndex(folder, name);
        folders_[static_cast<std::size_t>(folder)].active.push_back(n);
        writeWhole(n, Step::First);
    }

    // One step on one name of one folder.
    void step()
    {
        const int folder = pick(0, static_cast<int>(folders_.size()) - 1);
        const int roll = pick(0, 99);
        if (roll < 3) {
            ++started_;
            writeNew(folder);
            return;
        }
        std::vector<int> idle;
        for (const int n : folders_[static_cast<std::size_t>(folder)].active) {
            if (!names_[static_cast<std::size_t>(n)].busy)
                idle.push_back(n);
        }
        if (idle.empty())
            return;
        const int n = idle[static_cast<std::size_t>(pick(0, static_cast<int>(idle.size()) - 1))];
        ++started_;
        lookBefore(n);
        if (roll < 30)
            writeWhole(n, Step::Whole);
        else if (roll < 55)
            writeRenamed(n);
        else if (roll < 72)
            append(n);
        else if (roll < 85)
            truncate(n);
        else
            startPieces(n);
    }

    // The pieces that are due; all of them when `all`.
    void continuePieces(bool all)
    {
        const Clock::time_point now = Clock::now();
        for (auto it = pieces_.begin(); it != pieces_.end();) {
            Piecework& w = *it;
            while (w.next < w.ends.size() && (all || w.due[w.next] <= now)) {
                writeAll(w.fd.get(), w.bytes.data() + w.done, w.ends[w.next] - w.done);
                w.done = w.ends[w.next];
                ++w.next;
            }
            if (w.next < w.ends.size()) {
                ++it;
                continue;
            }
            record(w.fd.get(), w.name, Step::Pieces, w.picture, true, w.from);
            names_[static_cast<std::size_t>(w.name)].busy = false;
            it = pieces_.erase(it);
        }
    }

    // The exporter has begun deleting: changes every whole version still
    // under its own name, cheap appends first, and in the list's order, as
    // the deletion goes from its end. Returns how many.
    int react()
    {
        std::vector<int> targets;
        for (std::size_t f = 0; f < folders_.size(); ++f) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(folders_[f].dir, ec)) {
                const std::string file = e.path().filename().string();
                const std::optional<Stamp> st = stampAt(e.path());
                const int v = st ? versionOf(*st) : -1;
                if (v < 0 || !versions_[static_cast<std::size_t>(v)].whole ||
                    versions_[static_cast<std::size_t>(v)].name != file)
                    continue;
                const int n = nameIndex(static_cast<int>(f), file);
                if (!names_[static_cast<std::size_t>(n)].busy)
                    targets.push_back(n);
            }
        }
        std::sort(targets.begin(), targets.end(), [this](int a, int b) {
            const Name& x = names_[static_cast<std::size_t>(a)];
            const Name& y = names_[static_cast<std::size_t>(b)];
            return folders_[static_cast<std::size_t>(x.folder)].label + "/" + x.name <
                   folders_[static_cast<std::size_t>(y.folder)].label + "/" + y.name;
        });
        for (std::size_t i = 0; i < targets.size(); ++i) {
            lookBefore(targets[i]);
            if (i % 3 != 2)
                append(targets[i]);
        }
        for (std::size_t i = 2; i < targets.size(); i += 3)
            writeRenamed(targets[i]);
        started_ += static_cast<long>(targets.size());
        return static_cast<int>(targets.size());
    }

    // Looks at both folders for versions under other names, aside or moved
    // back; returns how many whole versions and set-aside files are there.
    int look()
    {
        int left = 0;
        for (std::size_t f = 0; f < folders_.size(); ++f) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(folders_[f].dir, ec)) {
                const std::string file = e.path().filename().string();
                const std::optional<Stamp> s = stampAt(e.path());
                if (!s)
                    continue;
                const bool aside = file.rfind(".vistrel-", 0) == 0;
                if (aside)
                    ++left;
                const int v = versionOf(*s);
                if (v < 0)
                    continue;
                Version& version = versions_[static_cast<std::size_t>(v)];
                if (version.whole && !aside)
                    ++left;
                if (aside)
                    version.seenAside = true;
                else if (file != version.name && version.givenBackAs.empty())
                    version.givenBackAs = folders_[f].label + "/" + file;
                else if (file == version.name && !s->sameChange(version.stamp))
                    version.movedBack = true;
            }
        }
        return left;
    }

    // Where each version is at the end, and what else is there.
    std::vector<std::string> settle()
    {
        std::vector<std::string> strangers;
        for (std::size_t f = 0; f < folders_.size(); ++f) {
            for (const auto& e : fs::directory_iterator(folders_[f].dir)) {
                const std::string file = e.path().filename().string();
                if (file == "liblist.gam")
                    continue;
                const std::optional<Stamp> s = stampAt(e.path());
                const int v = s ? versionOf(*s) : -1;
                if (v < 0) {
                    strangers.push_back(folders_[f].label + "/" + file);
                    continue;
                }
                Version& version = versions_[static_cast<std::size_t>(v)];
                version.endName = folders_[f].label + "/" + file;
                if (file == version.name && !s->sameChange(version.stamp))
                    version.movedBack = true;
            }
        }
        return strangers;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    double now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

    fs::path pathOf(int n) const
    {
        const Name& name = names_[static_cast<std::size_t>(n)];
        return folders_[static_cast<std::size_t>(name.folder)].dir / name.name;
    }

    int nameIndex(int folder, const std::string& name)
    {
        const auto key = std::make_pair(folder, name);
        if (const auto it = nameIndex_.find(key); it != nameIndex_.end())
            return it->second;
        names_.push_back({folder, name, -1, false});
        const int n = static_cast<int>(names_.size()) - 1;
        nameIndex_[key] = n;
        return n;
    }

    // The version whose file this is, as the writer left it; -1 for none.
    int versionOf(const Stamp& s) const
    {
        const auto it = onInode_.find({s.device, s.inode});
        if (it == onInode_.end() || it->second < 0 ||
            !versions_[static_cast<std::size_t>(it->second)].stamp.sameFile(s))
            return -1;
        return it->second;
    }

    // The last version on the file behind `fd`, before the step changes it.
    int versionOn(int fd) const
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            die("fstat");
        const auto it = onInode_.find({st.st_dev, st.st_ino});
        return it == onInode_.end() ? -1 : it->second;
    }

    // Whether the name still holds the writer's last version.
    void lookBefore(int n)
    {
        const int last = names_[static_cast<std::size_t>(n)].last;
        if (last < 0)
            return;
        Version& v = versions_[static_cast<std::size_t>(last)];
        const std::optional<Stamp> s = stampAt(pathOf(n));
        if (!s || !s->sameFile(v.stamp))
            v.leftName = true;
        else if (!s->sameChange(v.stamp))
            v.movedBack = true;
    }

    // The version the writer just finished on `fd`. A file that has no name
    // any more was deleted while the writer held it open: then the version it
    // changed was deleted by someone else, not replaced.
    int record(int fd, int n, Step step, std::uint32_t picture, bool whole, int from)
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            die("fstat");
        Version v;
        v.folder = names_[static_cast<std::size_t>(n)].folder;
        v.name = names_[static_cast<std::size_t>(n)].name;
        v.step = step;
        v.picture = picture;
        v.whole = whole;
        v.stamp = stampOf(st);
        v.at = now();
        v.from = from;
        v.bornUnlinked = st.st_nlink == 0;
        if (from >= 0 && !v.bornUnlinked)
            versions_[static_cast<std::size_t>(from)].replaced = true;
        versions_.push_back(std::move(v));
        const int id = static_cast<int>(versions_.size()) - 1;
        onInode_[{st.st_dev, st.st_ino}] = id;
        names_[static_cast<std::size_t>(n)].last = id;
        ++steps_[static_cast<int>(step)];
        return id;
    }

    // Opens the file under the name for writing, as it is; with `create`, a
    // new one when there is none. Returns the descriptor and the version the
    // file held (-1 for a new file).
    std::pair<FileDescriptor, int> openInPlace(const fs::path& path, int flags, bool create)
    {
        for (;;) {
            FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | flags));
            if (fd.isOpen()) {
                const int was = versionOn(fd.get());
                return {std::move(fd), was};
            }
            if (errno != ENOENT || !create)
                return {FileDescriptor(), -1};
            fd.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            if (fd.isOpen()) {
                forget(fd.get());
                return {std::move(fd), -1};
            }
            if (errno != EEXIST)
                die("create " + path.string());
        }
    }

    // A new file may have the inode of a deleted one: it holds no version yet.
    void forget(int fd)
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            die("fstat");
        onInode_[{st.st_dev, st.st_ino}] = -1;
    }

    void writeWhole(int n, Step step)
    {
        const std::uint32_t picture = ++pictures_;
        const std::string bytes = screenshot(picture);
        auto [fd, was] = openInPlace(pathOf(n), O_TRUNC, true);
        writeAll(fd.get(), bytes.data(), bytes.size());
        record(fd.get(), n, step, picture, true, was);
    }

    void writeRenamed(int n)
    {
        const std::uint32_t picture = ++pictures_;
        const std::string bytes = screenshot(picture);
        const fs::path path = pathOf(n);
        const fs::path part = path.parent_path() / ("." + names_[static_cast<std::size_t>(n)].name + ".part");
        FileDescriptor fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!fd.isOpen())
            die("create " + part.string());
        forget(fd.get());
        writeAll(fd.get(), bytes.data(), bytes.size());
        int was = -1;
        for (;;) {
            if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
                // What was under the name is now under the part's name.
                const FileDescriptor old(::open(part.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
                struct stat st {};
                if (old.isOpen() && ::fstat(old.get(), &st) == 0)
                    was = versionOf(stampOf(st));
                if (::unlink(part.c_str()) != 0)
                    die("unlink " + part.string());
                break;
            }
            if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
                // No swap here (FUSE): the version under the name is the one
                // a look finds just before the rename over it. One the
                // exporter moves aside in between counts as replaced, so
                // such a file system's figures may miss a loss in that instant.
                const FileDescriptor old(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
                struct stat st {};
                if (old.isOpen() && ::fstat(old.get(), &st) == 0)
                    was = versionOf(stampOf(st));
                if (::rename(part.c_str(), path.c_str()) != 0)
                    die("rename " + path.string());
                break;
            }
            if (errno != ENOENT)
                die("exchange " + path.string());
            if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
                break;
            if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
                // Nor that flag: the swap's fallback above looks, then renames.
                struct stat st {};
                if (::lstat(path.c_str(), &st) == 0)
                    continue;
                if (::rename(part.c_str(), path.c_str()) != 0)
                    die("rename " + path.string());
                break;
            }
            if (errno != EEXIST)
                die("rename " + path.string());
        }
        record(fd.get(), n, Step::Rename, picture, true, was);
    }

    void append(int n)
    {
        auto [fd, was] = openInPlace(pathOf(n), O_APPEND, false);
        if (!fd.isOpen() || was < 0) {
            ++fallbacks_;
            writeWhole(n, Step::Whole);
            return;
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            die("fstat");
        const Version& v = versions_[static_cast<std::size_t>(was)];
        const std::uint32_t picture = v.picture;
        if (v.whole) {
            std::string junk(static_cast<std::size_t>(pick(1, 4096)), '\0');
            for (char& c : junk)
                c = static_cast<char>(pick(0, 255));
            writeAll(fd.get(), junk.data(), junk.size());
        } else {
            const std::string bytes = screenshot(picture);
            const auto have = std::min(static_cast<std::size_t>(st.st_size), bytes.size());
            writeAll(fd.get(), bytes.data() + have, bytes.size() - have);
        }
        record(fd.get(), n, Step::Append, picture, true, was);
    }

    void truncate(int n)
    {
        auto [fd, was] = openInPlace(pathOf(n), 0, false);
        if (!fd.isOpen() || was < 0) {
            ++fallbacks_;
            writeWhole(n, Step::Whole);
            return;
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            die("fstat");
        const auto most = std::min<off_t>(st.st_size, static_cast<off_t>(kFileSize));
        if (most == 0) {
            ++fallbacks_;
            fd.reset();
            writeWhole(n, Step::Whole);
            return;
        }
        const off_t size = static_cast<off_t>(pick(0, static_cast<int>(most) - 1));
        if (::ftruncate(fd.get(), size) != 0)
            die("ftruncate");
        record(fd.get(), n, Step::Truncate, versions_[static_cast<std::size_t>(was)].picture, false, was);
    }

    void startPieces(int n)
    {
        Piecework w;
        w.name = n;
        w.picture = ++pictures_;
        w.bytes = screenshot(w.picture);
        auto [fd, was] = openInPlace(pathOf(n), O_TRUNC, true);
        w.fd = std::move(fd);
        w.from = was;
        const int count = pick(6, 12);
        const auto span = std::chrono::milliseconds(pick(500, 2000));
        const std::size_t header = 54;
        writeAll(w.fd.get(), w.bytes.data(), header);
        w.done = header;
        const Clock::time_point begun = Clock::now();
        for (int i = 1; i <= count; ++i) {
            w.ends.push_back(header + (w.bytes.size() - header) * static_cast<std::size_t>(i) /
                                          static_cast<std::size_t>(count));
            w.due.push_back(begun + span * i / count);
        }
        names_[static_cast<std::size_t>(n)].busy = true;
        pieces_.push_back(std::move(w));
    }

    // As the game names a screenshot: the first number free in its folder.
    void writeNew(int folder)
    {
        Folder& f = folders_[static_cast<std::size_t>(folder)];
        const std::string& prefix = f.prefixes[static_cast<std::size_t>(pick(0, static_cast<int>(f.prefixes.size()) - 1))];
        for (int number = 0; number < 10000; ++number) {
            char file[64];
            std::snprintf(file, sizeof file, "%s%04d.bmp", prefix.c_str(), number);
            const int n = nameIndex(folder, file);
            if (names_[static_cast<std::size_t>(n)].busy || stampAt(pathOf(n)))
                continue;
            lookBefore(n);
            writeWhole(n, Step::New);
            std::erase(f.active, n);
            f.active.push_back(n);
            for (std::size_t i = 0; f.active.size() > kActiveNames && i < f.active.size(); ++i) {
                if (!names_[static_cast<std::size_t>(f.active[i])].busy)
                    f.active.erase(f.active.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return;
        }
    }

    std::vector<Folder> folders_;
    std::mt19937 random_;
    Clock::time_point start_;
    std::vector<Version> versions_;
    std::vector<Name> names_;
    std::map<std::pair<int, std::string>, int> nameIndex_;
    std::map<std::pair<dev_t, ino_t>, int> onInode_;
    std::vector<Piecework> pieces_;
    std::uint32_t pictures_ = 0;
    int steps_[kSteps] = {};
    long started_ = 0;
    int fallbacks_ = 0;
};

// ---------------------------------------------------------------- JPEG files

struct Jpeg {
    std::string file;
    std::string stem;   // the screenshot's name without ".bmp"
    int copy = 0;       // n of " (n)" after the date, 0 without
    std::time_t date = 0;
    Stamp stamp;
    std::optional<std::uint32_t> picture;
    std::string fault;
};

std::optional<Jpeg> parseJpegName(const std::string& file)
{
    static const std::regex pattern(
        R"(^(.*)\((\d{1,2})-([A-Za-z]+)-(\d{4})_(\d{2})-(\d{2})-(\d{2})\)(?: \((\d+)\))?\.jpg$)");
    static const char* const months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
    std::smatch m;
    if (!std::regex_match(file, m, pattern))
        return std::nullopt;
    int month = -1;
    for (int i = 0; i < 12; ++i) {
        if (m[3] == months[i])
            month = i;
    }
    if (month < 0)
        return std::nullopt;
    std::tm tm{};
    tm.tm_mday = std::stoi(m[2]);
    tm.tm_mon = month;
    tm.tm_year = std::stoi(m[4]) - 1900;
    tm.tm_hour = std::stoi(m[5]);
    tm.tm_min = std::stoi(m[6]);
    tm.tm_sec = std::stoi(m[7]);
    Jpeg j;
    j.file = file;
    j.stem = m[1];
    j.copy = m[8].matched ? std::stoi(m[8]) : 0;
    j.date = ::timegm(&tm);
    return j;
}

// A JPEG file of `stem` may be the screenshot's: its own name, or the
// name it was given back under, "NAME (2)".
bool stemFits(const std::string& stem, const std::string& bmpName)
{
    const std::string own = bmpName.substr(0, bmpName.find('.'));
    return stem == own || (stem.rfind(own + " (", 0) == 0 && stem.back() == ')');
}

// The exporter runs with TZ=UTC0, so a name's date is the file time cut to
// an even second.
std::time_t nameDate(const timespec& t)
{
    return t.tv_sec - (((t.tv_sec % 2) + 2) % 2);
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

int main(int argc, char** argv)
{
    bool keep = false;
    bool watchMode = false;
    std::string parent = "/tmp";
    int seconds = kDefaultSeconds;
    int stepMs = kDefaultStepMs;
    std::string exporter = VISTREL_EXPORT_BIN;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep")
            keep = true;
        else if (arg == "--step" && i + 1 < argc)
            stepMs = std::atoi(argv[++i]);
        else if (arg == "--watch")
            watchMode = true;
        else if (arg == "--in" && i + 1 < argc)
            parent = argv[++i];
        else if (positional++ == 0)
            seconds = std::atoi(arg.c_str());
        else
            exporter = arg;
    }
    if (seconds <= 0 || stepMs <= 0) {
        std::fprintf(stderr,
                     "usage: vistrel_rewrite_session [--keep] [--step MS] [--watch] [--in DIR] [SECONDS] "
                     "[PATH_TO_VISTREL_EXPORT]\n");
        return 2;
    }

    std::string tmpl = parent + "/vistrel-rewrite-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) {
        std::perror(tmpl.c_str());
        return 2;
    }
    const fs::path dir = tmpl;
    const fs::path halfLife = dir / "Half-Life", out = dir / "out";
    fs::create_directories(halfLife / "valve");
    fs::create_directories(halfLife / "cstrike");
    fs::create_directory(out);
    vistrel::test::writeFile((halfLife / "valve" / "liblist.gam").string(), "game \"Half-Life\"\n");
    vistrel::test::writeFile((halfLife / "cstrike" / "liblist.gam").string(), "game \"Counter-Strike\"\n");

    const auto seed = static_cast<unsigned>(std::random_device{}());
    const Clock::time_point start = Clock::now();
    Writer writer({{halfLife / "valve", "valve", {"crossfire", "stalkyard"}, {}},
                   {halfLife / "cstrike", "cstrike", {"crossfire", "de_dust"}, {}}},
                  seed, start);
    writer.addName(0, "crossfire0000.bmp");
    writer.addName(0, "crossfire0001.bmp");
    writer.addName(0, "stalkyard0000.bmp");
    writer.addName(1, "crossfire0000.bmp");
    writer.addName(1, "de_dust0000.bmp");
    writer.addName(1, "de_dust0001.bmp");

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::setenv("TZ", "UTC0", 1);
        ::setenv("LC_ALL", "C", 1);
        if (watchMode)
            ::execl(exporter.c_str(), exporter.c_str(), "--delete", "--watch", halfLife.c_str(), out.c_str(),
                    static_cast<char*>(nullptr));
        else
            ::execl(exporter.c_str(), exporter.c_str(), "--delete", "--every", "1", halfLife.c_str(), out.c_str(),
                    static_cast<char*>(nullptr));
        ::_exit(127);
    }
    double load[3] = {};
    ::getloadavg(load, 3);
    std::printf("session in %s, exporter pid %d, seed %u, %d s, a step every %d ms, load %.1f\n", dir.c_str(),
                int(pid), seed, seconds, stepMs, load[0]);
    std::fflush(stdout);

    // A file moved aside in a game folder: the exporter is deleting.
    const FileDescriptor watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    for (const auto& f : writer.folders()) {
        if (::inotify_add_watch(watch.get(), f.dir.c_str(), IN_MOVED_TO) < 0)
            die("inotify_add_watch");
    }
    const auto deleting = [&watch] {
        alignas(inotify_event) char buffer[8192];
        bool aside = false;
        for (ssize_t n; (n = ::read(watch.get(), buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && std::strncmp(e->name, ".vistrel-", 9) == 0)
                    aside = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return aside;
    };

    // The writer's steps, on time as far as the machine lets it, and at
    // once when the exporter starts deleting.
    const Clock::time_point stop = start + std::chrono::seconds(seconds);
    Clock::time_point next = Clock::now();
    Clock::time_point reacted = start - std::chrono::minutes(1);
    int reactions = 0, changedWhileDeleting = 0;
    while (Clock::now() < stop) {
        pollfd p{watch.get(), POLLIN, 0};
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(wait, 0))) > 0 && deleting() &&
            Clock::now() > reacted + std::chrono::seconds(10)) {
            reacted = Clock::now();
            ++reactions;
            changedWhileDeleting += writer.react();
        }
        if (Clock::now() < next)
            continue;
        next += std::chrono::milliseconds(stepMs);
        writer.continuePieces(false);
        writer.look();
        writer.step();
    }
    writer.continuePieces(true);
    const double wrote = std::chrono::duration<double>(Clock::now() - start).count();
    ::getloadavg(load, 3);
    std::printf("writer stopped after %.0f s, %ld operations (%.1f a second), load %.1f; %d deletions met, "
                "%d versions changed as they began\n",
                wrote, writer.started(), double(writer.started()) / wrote, load[0], reactions, changedWhileDeleting);
    std::fflush(stdout);

    // The export takes every whole version left, including those given back
    // meanwhile; then the exporter ends after the export it may be running.
    const Clock::time_point drainStart = Clock::now();
    int left = 0;
    while ((left = writer.look()) > 0 && Clock::now() < drainStart + kDrainLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::printf("exporter ended %.0f s after the writer (exit status %d), %d whole versions still on disk\n",
                std::chrono::duration<double>(Clock::now() - drainStart).count(),
                WIFEXITED(status) ? WEXITSTATUS(status) : -1, left);

    // Where every version is now.
    const std::vector<std::string> strangers = writer.settle();
    std::vector<Version>& versions = writer.versions();

    // What the output folder holds.
    std::vector<Jpeg> jpegs;
    std::vector<std::string> temporaries, others;
    for (const auto& e : fs::directory_iterator(out)) {
        const std::string file = e.path().filename().string();
        if (file.rfind(".vistrel-", 0) == 0) {
            temporaries.push_back(file);
            continue;
        }
        std::optional<Jpeg> j = parseJpegName(file);
        if (!j) {
            others.push_back(file);
            continue;
        }
        j->stamp = stampAt(e.path()).value_or(Stamp{});
        const std::string bytes = readAll(e.path());
        vistrel::Picture p;
        try {
            vistrel::decodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), p);
            const Seen seen = pictureOf(p);
            j->picture = seen.picture;
            j->fault = seen.fault;
        } catch (const std::exception& err) {
            j->fault = err.what();
        }
        jpegs.push_back(std::move(*j));
    }
    std::multimap<std::uint32_t, const Jpeg*> byPicture;
    for (const Jpeg& j : jpegs) {
        if (j.picture)
            byPicture.emplace(*j.picture, &j);
    }

    // Each version's fate.
    int whole = 0, cut = 0, deleted = 0, exported = 0, givenBack = 0, givenBackOwn = 0, aside = 0, onDisk = 0,
        replaced = 0, lost = 0, notThatVersion = 0, cutDeleted = 0, bornUnlinked = 0, leftName = 0;
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        const Version& v = versions[i];
        (v.whole ? whole : cut)++;
        if (!v.givenBackAs.empty() || (!v.endName.empty() && v.endName.substr(v.endName.find('/') + 1) != v.name))
            ++givenBack;
        else if (v.movedBack)
            ++givenBackOwn;
        if (v.seenAside)
            ++aside;
        if (v.leftName)
            ++leftName;
        if (v.bornUnlinked)
            ++bornUnlinked;
        // A JPEG file takes the time of the version it was made from; one
        // holding the very same picture keeps its name and time, so a later
        // version of that picture finds it under its own name's date.
        bool exact = false, picture = false, ownTime = false;
        for (auto [it, end] = byPicture.equal_range(v.picture); it != end; ++it) {
            const Jpeg& j = *it->second;
            if (!stemFits(j.stem, v.name))
                continue;
            picture = true;
            ownTime = ownTime || (v.whole && sameTime(j.stamp.modified, v.stamp.modified));
            exact = exact || ownTime || (v.whole && j.date == nameDate(v.stamp.modified));
        }
        if (ownTime)
            ++exported;
        if (!v.endName.empty()) {
            ++onDisk;
            continue;
        }
        if (v.replaced) {
            ++replaced;
            continue;
        }
        ++deleted;
        const std::string where = writer.folders()[static_cast<std::size_t>(v.folder)].label + "/" + v.name;
        char line[512];
        if (!v.whole) {
            if (!v.bornUnlinked) {
                ++cutDeleted;
                std::snprintf(line, sizeof line, "version %zu (%s, %s at %.3f s, cut short at %lld bytes) was deleted",
                              i, where.c_str(), stepName(v.step), v.at, static_cast<long long>(v.stamp.size));
                faults.push_back(line);
            }
        } else if (!picture) {
            ++lost;
            std::snprintf(line, sizeof line, "version %zu (%s, %s at %.3f s, picture %u) is lost: no JPEG file shows it",
                          i, where.c_str(), stepName(v.step), v.at, v.picture);
            faults.push_back(line);
        } else if (!exact && !v.bornUnlinked) {
            ++notThatVersion;
            std::snprintf(line, sizeof line,
                          "version %zu (%s, %s at %.3f s) was deleted, but only another version of its picture %u "
                          "was exported",
                          i, where.c_str(), stepName(v.step), v.at, v.picture);
            faults.push_back(line);
        }
    }
    // The exports that wrote files: a JPEG file gets its name when its
    // export writes it, and exports lie a minute apart.
    std::vector<std::int64_t> named;
    for (const Jpeg& j : jpegs)
        named.push_back(j.stamp.changed.tv_sec);
    std::sort(named.begin(), named.end());
    int runs = 0;
    for (std::size_t i = 0; i < named.size(); ++i) {
        if (i == 0 || named[i] - named[i - 1] > 20)
            ++runs;
    }
    int garbled = 0, strange = 0, copies = 0;
    for (const Jpeg& j : jpegs) {
        if (j.copy > 0)
            ++copies;
        if (!j.picture) {
            ++garbled;
            faults.push_back(j.file + ": " + j.fault);
            continue;
        }
        bool known = false;
        for (const Version& v : versions) {
            if (v.whole && v.picture == *j.picture && stemFits(j.stem, v.name))
                known = true;
        }
        if (!known) {
            ++strange;
            faults.push_back(j.file + ": shows picture " + std::to_string(*j.picture) + ", of no version of its name");
        }
    }
    for (const std::string& t : temporaries)
        faults.push_back("left in the output folder: " + t);
    for (const std::string& s : strangers)
        faults.push_back("left in a game folder, no version of the writer: " + s);
    for (const std::string& o : others)
        faults.push_back("in the output folder, not a JPEG name: " + o);

    // Every version and its fate, for a look afterwards.
    {
        std::ofstream log(dir / "versions.tsv");
        log << "version\tat\tname\tstep\tfrom\tpicture\twhole\tsize\tinode\tmtime\tfate\tgiven back\n";
        for (std::size_t i = 0; i < versions.size(); ++i) {
            const Version& v = versions[i];
            char mtime[48];
            std::snprintf(mtime, sizeof mtime, "%lld.%09ld", static_cast<long long>(v.stamp.modified.tv_sec),
                          v.stamp.modified.tv_nsec);
            const char* fate = !v.endName.empty() ? "on disk"
                               : v.replaced       ? "replaced by the writer"
                               : v.bornUnlinked   ? "written after its file was deleted"
                                                  : "deleted by the exporter";
            log << i << '\t' << v.at << '\t' << writer.folders()[static_cast<std::size_t>(v.folder)].label << '/'
                << v.name << '\t' << stepName(v.step) << '\t' << v.from << '\t' << v.picture << '\t'
                << (v.whole ? "whole" : "cut") << '\t' << v.stamp.size << '\t' << v.stamp.inode << '\t' << mtime
                << '\t' << fate << (v.endName.empty() ? "" : " as " + v.endName) << '\t'
                << (v.givenBackAs.empty() ? (v.seenAside ? "seen aside" : v.movedBack ? "back under its name" : "")
                                          : v.givenBackAs)
                << '\n';
        }
    }

    const std::string said = readAll(dir / "stderr");
    const std::string printed = readAll(dir / "stdout");
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    const int* steps = writer.steps();
    std::printf("steps:");
    for (int s = 0; s < kSteps; ++s)
        std::printf(" %s %d", stepName(static_cast<Step>(s)), steps[s]);
    std::printf(" (append or truncate on no file: a whole write instead, %d)\n", writer.fallbacks());
    std::printf("versions written: %zu (%d whole, %d cut short)\n", versions.size(), whole, cut);
    std::printf("  replaced by the writer: %d, on disk at the end: %d, deleted by the exporter: %d\n", replaced,
                onDisk, deleted);
    std::printf("  exported (a JPEG file with that very version's time): %d\n", exported);
    std::printf("  given back: %d under \"NAME (n).bmp\", %d under their own name; caught aside by a look: %d; gone "
                "from their name when the writer came back: %d\n",
                givenBack, givenBackOwn, aside, leftName);
    std::printf("  written through a descriptor to a file deleted meanwhile: %d\n", bornUnlinked);
    std::printf("  lost (deleted, no JPEG file of the picture): %d\n", lost);
    std::printf("  deleted, but only another version of the picture exported: %d; cut short and deleted: %d\n",
                notThatVersion, cutDeleted);
    std::printf("JPEG files: %zu (%d with \" (n)\" after the date, %d showing no single picture, %d of no version "
                "of their name), written by %d exports; exporter printed %ld lines\n",
                jpegs.size(), copies, garbled, strange, runs, lines(printed));
    std::printf("temporary files left in the output folder: %zu; files left in the game folders: %zu\n",
                temporaries.size(), strangers.size());
    std::printf("exporter's stderr: %ld lines\n", lines(said));
    if (!said.empty()) {
        std::map<std::string, int> kinds;
        std::size_t at = 0;
        while (at < said.size()) {
            const std::size_t end = said.find('\n', at);
            std::string line = said.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? said.size() : end + 1;
            // Alike but for the file: "...: skipped cstrike/x.bmp: reason".
            const std::size_t colon = line.rfind(": ");
            ++kinds[colon == std::string::npos ? line : line.substr(0, line.find(' ', 16)) + " ..." + line.substr(colon)];
        }
        for (const auto& [kind, count] : kinds)
            std::printf("  %4d x %s\n", count, kind.c_str());
    }
    for (const std::string& f : faults)
        std::printf("FAULT %s\n", f.c_str());

    const bool ok = faults.empty() && left == 0;
    std::printf("%s\n", ok ? "nothing lost" : "FAILED");
    if (ok && !keep)
        fs::remove_all(dir);
    return ok ? 0 : 1;
}
