#include "core/FileList.h"

#include "core/AsciiCase.h"
#include "core/Errors.h"
#include "core/FileNameSort.h"
#include "core/Paths.h"
#include "core/Wildcard.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

namespace {

std::string currentDirectory()
{
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
            return buffer.c_str();
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

class DirHandle {
public:
    explicit DirHandle(DIR* dir)
        : dir_(dir)
    {
    }
    ~DirHandle() { close(); }
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;
    DIR* get() const { return dir_; }
    void close()
    {
        if (dir_ != nullptr)
            ::closedir(dir_);
        dir_ = nullptr;
    }

private:
    DIR* dir_;
};

[[noreturn]] void throwUnreadable(const std::string& directory, int err)
{
    if (err == ENOENT || err == ENOTDIR)
        throw InOutError("The directory " + directory + " does not exist");
    throw InOutError("The directory " + directory + " cannot be read: " + std::strerror(err));
}

enum class Kind { Regular, Folder, Other };

// Whether an entry may be a folder without looking closer: a link or an
// unknown type may be one.
bool mayBeFolder(const dirent& entry)
{
    return entry.d_type == DT_DIR || entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN;
}

Kind kindOf(int dirFd, const dirent& entry)
{
    switch (entry.d_type) {
    case DT_REG:
        return Kind::Regular;
    case DT_DIR:
        return Kind::Folder;
    case DT_LNK:
    case DT_UNKNOWN:
        break;
    default:
        return Kind::Other;
    }
    // A link counts as what it points at; a dangling one is nothing.
    struct stat st {};
    if (::fstatat(dirFd, entry.d_name, &st, 0) != 0)
        return Kind::Other;
    if (S_ISREG(st.st_mode))
        return Kind::Regular;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

// Hidden files are never listed; among them are the ones the deletion moves
// aside, which must not come back as screenshots.
bool isHidden(std::string_view name)
{
    return name.starts_with('.');
}

} // namespace

bool FileList::isScreenshotName(std::string_view name)
{
    static const std::vector<Pattern> screenshots = compileMask(kScreenshotMask);
    return !isHidden(name)
           && std::any_of(screenshots.begin(), screenshots.end(), [name](const Pattern& p) { return p.matches(name); });
}

bool FileList::isGameInfoName(std::string_view name)
{
    return equalsIgnoringAsciiCase(name, "liblist.gam");
}

std::vector<FileList::Pattern> FileList::compileMask(const std::string& mask)
{
    std::vector<Pattern> patterns;
    std::size_t start = 0;
    for (;;) {
        const auto end = mask.find(';', start);
        std::string text = mask.substr(start, end - start);
        const bool starFirst = !text.empty() && text.front() == '*';
        const auto wildcard = text.find_first_of("*?", starFirst ? 1 : 0);
        Pattern p{Pattern::Shape::General, text};
        if (wildcard == std::string::npos) {
            p.shape = starFirst ? Pattern::Shape::Suffix : Pattern::Shape::Exact;
            p.text = text.substr(starFirst ? 1 : 0);
            std::transform(p.text.begin(), p.text.end(), p.text.begin(), asciiLower);
        }
        patterns.push_back(std::move(p));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return patterns;
}

bool FileList::Pattern::matches(std::string_view name) const
{
    switch (shape) {
    case Shape::Exact:
        return name.size() == text.size() && equalsIgnoringAsciiCase(name, text);
    case Shape::Suffix:
        return name.size() >= text.size() && equalsIgnoringAsciiCase(name.substr(name.size() - text.size()), text);
    case Shape::General:
        break;
    }
    return matchesWildcard(text, name);
}

struct FileList::Reader {
    // Each pattern's matches, in the order that the list shows the patterns.
    using Matches = std::vector<std::vector<NameSpan>>;

    // A folder inside the directory that may be a game folder.
    struct Candidate {
        std::string name;
        bool link;
    };

    // A game folder that was read: its entries follow the directory's own
    // in `matches`, a run per folder and pattern.
    struct GameFolder {
        std::string name;
        std::vector<std::size_t> begin; // per pattern, where its run starts
    };

    const std::vector<Pattern>& patterns;
    Listing found;
    Matches matches;
    std::vector<std::size_t> hits;
    std::vector<GameFolder> games;

    // Appends the regular, non-hidden files of an open folder that match the
    // mask, each name after `prefix`. When `candidates` is given, also notes
    // the entries that may be folders; `gameInfo` tells whether the folder
    // holds a "liblist.gam". Returns 0, or the errno of a failed reading.
    int readFolder(DIR* dir, std::string_view prefix, std::vector<Candidate>* candidates, bool& gameInfo)
    {
        const int dirFd = ::dirfd(dir);
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr)
                return errno;
            const std::string_view name(entry->d_name);
            if (isHidden(name))
                continue;

            hits.clear();
            for (std::size_t p = 0; p < patterns.size(); ++p) {
                if (patterns[p].matches(name))
                    hits.push_back(p);
            }
            const bool folderWanted = candidates != nullptr && mayBeFolder(*entry);
            const bool gameInfoName = isGameInfoName(name);
            // Only now, as a link or an unknown type costs a stat.
            if (hits.empty() && !folderWanted && !gameInfoName)
                continue;
            const Kind kind = kindOf(dirFd, *entry);
            if (kind == Kind::Folder && folderWanted) {
                candidates->push_back({std::string(name), entry->d_type != DT_DIR});
                continue;
            }
            if (kind != Kind::Regular)
                continue;
            if (gameInfoName)
                gameInfo = true;
            if (hits.empty())
                continue;

            const NameSpan span{static_cast<std::uint32_t>(found.names.size()),
                                static_cast<std::uint32_t>(prefix.size() + name.size())};
            found.names.append(prefix);
            found.names.append(name);
            for (const auto p : hits)
                matches[p].push_back(span);
        }
    }

    // Adds the files of every candidate that holds a "liblist.gam". Real
    // folders come before links and each in name order, so that of two
    // names for one folder the same one is always kept; a folder is read
    // once, and never the directory itself again, so links cannot loop.
    void readGameFolders(int dirFd, std::vector<Candidate> candidates)
    {
        struct stat st {};
        if (::fstat(dirFd, &st) != 0)
            return;
        std::vector<std::pair<dev_t, ino_t>> seen{{st.st_dev, st.st_ino}};
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.link != b.link ? !a.link : a.name < b.name;
        });
        std::vector<std::size_t> before(matches.size());
        std::string prefix;
        for (const Candidate& candidate : candidates) {
            // O_NONBLOCK: whatever the name turned into meanwhile, opening it
            // must not hang.
            const int fd = ::openat(dirFd, candidate.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0)
                continue;
            if (::fstat(fd, &st) != 0
                || std::find(seen.begin(), seen.end(), std::pair{st.st_dev, st.st_ino}) != seen.end()) {
                ::close(fd);
                continue;
            }
            seen.emplace_back(st.st_dev, st.st_ino);
            DIR* opened = ::fdopendir(fd);
            if (opened == nullptr) {
                ::close(fd);
                continue;
            }
            DirHandle folder(opened);

            const std::size_t namesBefore = found.names.size();
            for (std::size_t p = 0; p < matches.size(); ++p)
                before[p] = matches[p].size();
            prefix.assign(candidate.name).push_back('/');
            bool gameInfo = false;
            // One game that cannot be read must not hide the others: it is
            // left out as if it were no game.
            if (readFolder(folder.get(), prefix, nullptr, gameInfo) != 0 || !gameInfo) {
                found.names.resize(namesBefore);
                for (std::size_t p = 0; p < matches.size(); ++p)
                    matches[p].resize(before[p]);
                continue;
            }
            games.push_back({candidate.name, before});
        }
    }

    // One pattern's matches in the list's order.
    //
    // Sorting every "folder/name" whole would compare the folder again in
    // every comparison. But as no name holds a "/", an entry of a game
    // folder is ordered against a name of the directory, or against an entry
    // of another game folder, by the folder's name alone, whatever its file's
    // name: so each folder's run is sorted on its own and then put in its
    // place as one piece. Only two folders whose names differ in letter case
    // alone ("Valve", "valve") mix their entries; then all are sorted whole.
    std::vector<NameSpan> ordered(std::size_t p)
    {
        std::vector<NameSpan>& m = matches[p];
        const char* buffer = found.names.data();
        if (games.empty() || foldersDifferOnlyInCase()) {
            sortFileNames(m, buffer);
            return std::move(m);
        }
        auto runEnd = [&](std::size_t g) { return g + 1 < games.size() ? games[g + 1].begin[p] : m.size(); };
        const std::size_t ownEnd = games.front().begin[p];
        sortFileNames(m.data(), ownEnd, buffer, 0);
        std::vector<std::size_t> runs;
        for (std::size_t g = 0; g < games.size(); ++g) {
            const std::size_t begin = games[g].begin[p];
            sortFileNames(m.data() + begin, runEnd(g) - begin, buffer, games[g].name.size() + 1);
            if (runEnd(g) > begin)
                runs.push_back(g);
        }
        auto text = [buffer](const NameSpan& span) { return std::string_view(buffer + span.offset, span.length); };
        auto first = [&](std::size_t g) { return text(m[games[g].begin[p]]); };
        std::sort(runs.begin(), runs.end(),
                  [&](std::size_t a, std::size_t b) { return compareFileNames(first(a), first(b)) < 0; });

        std::vector<NameSpan> merged;
        merged.reserve(m.size());
        std::size_t own = 0;
        for (const std::size_t g : runs) {
            while (own < ownEnd && compareFileNames(text(m[own]), first(g)) < 0)
                merged.push_back(m[own++]);
            merged.insert(merged.end(), m.begin() + static_cast<std::ptrdiff_t>(games[g].begin[p]),
                          m.begin() + static_cast<std::ptrdiff_t>(runEnd(g)));
        }
        merged.insert(merged.end(), m.begin() + static_cast<std::ptrdiff_t>(own),
                      m.begin() + static_cast<std::ptrdiff_t>(ownEnd));
        return merged;
    }

    bool foldersDifferOnlyInCase() const
    {
        std::vector<std::string> folded;
        folded.reserve(games.size());
        for (const GameFolder& g : games) {
            folded.push_back(g.name);
            std::transform(folded.back().begin(), folded.back().end(), folded.back().begin(), asciiLower);
        }
        std::sort(folded.begin(), folded.end());
        return std::adjacent_find(folded.begin(), folded.end()) != folded.end();
    }
};

// The regular, non-hidden files of a directory, and of its game folders when
// asked; for each pattern in order its matches, sorted. A name that two
// patterns match comes twice.
FileList::Listing FileList::read(const std::string& directory, const std::vector<Pattern>& patterns, bool gameFolders,
                                 std::size_t expected)
{
    DirHandle dir(::opendir(directory.c_str()));
    if (dir.get() == nullptr)
        throwUnreadable(directory, errno);

    Reader reader{patterns, {}, Reader::Matches(patterns.size()), {}, {}};
    Listing& found = reader.found;
    // Room for names with a game folder in front, so that a list of thousands
    // is not copied while it grows.
    found.names.reserve(std::max<std::size_t>(expected * 32, 4096));
    if (patterns.size() == 1)
        reader.matches[0].reserve(expected);
    std::vector<Reader::Candidate> candidates;
    bool gameInfo = false;
    if (const int err = reader.readFolder(dir.get(), {}, gameFolders ? &candidates : nullptr, gameInfo); err != 0)
        throwUnreadable(directory, err);
    if (gameFolders)
        reader.readGameFolders(::dirfd(dir.get()), std::move(candidates));
    // Closed before sorting, while what the kernel keeps for the listing is
    // still in the cache.
    dir.close();

    if (patterns.size() == 1) {
        found.entries = reader.ordered(0);
    } else {
        std::size_t total = 0;
        for (const auto& m : reader.matches)
            total += m.size();
        found.entries.reserve(total);
        for (std::size_t p = 0; p < patterns.size(); ++p) {
            const std::vector<NameSpan> run = reader.ordered(p);
            found.entries.insert(found.entries.end(), run.begin(), run.end());
        }
    }
    return std::move(found);
}

FileList::FileList(std::string mask)
    : directory_(currentDirectory())
    , mask_(std::move(mask))
    , patterns_(compileMask(mask_))
{
}

void FileList::setMask(std::string mask)
{
    if (mask == mask_)
        return;
    mask_ = std::move(mask);
    patterns_ = compileMask(mask_);
    reread();
}

void FileList::setDirectory(const std::string& path)
{
    if (path.empty() || equalsIgnoringAsciiCase(path, focusedFilePath()))
        return;

    std::string absolute = path;
    if (path.front() != '/') {
        const std::string cwd = currentDirectory();
        if (cwd.empty())
            throw InOutError("The directory " + path + " cannot be found");
        absolute = joinPath(cwd, path);
    }
    struct stat st {};
    if (::stat(absolute.c_str(), &st) != 0)
        throwUnreadable(absolute, errno);
    if (!S_ISDIR(st.st_mode))
        throw InOutError(absolute + " is not a folder");

    char* resolved = ::realpath(absolute.c_str(), nullptr);
    if (resolved == nullptr)
        throwUnreadable(absolute, errno);
    std::string real(resolved);
    std::free(resolved);

    // Compared in the form the file system reports, so that another spelling
    // of the same directory (a trailing "/", a link) keeps the user's marks.
    if (real == directory_)
        return;

    // Read before taking the new directory: entries of the old directory
    // joined with the new one would name other files, and the deletion
    // works on exactly those paths.
    Listing listing = read(real, patterns_, gameFolders_, listing_.entries.size());
    directory_ = std::move(real);
    replaceEntries(std::move(listing));
}

void FileList::clearDirectory()
{
    directory_.clear();
    replaceEntries({});
}

void FileList::reread()
{
    if (!hasDirectory()) {
        replaceEntries({});
        return;
    }
    try {
        replaceEntries(read(directory_, patterns_, gameFolders_, listing_.entries.size()));
    } catch (...) {
        if (emptyWhenUnreadable_)
            replaceEntries({});
        throw;
    }
}

void FileList::replaceEntries(Listing listing)
{
    listing_ = std::move(listing);
    const std::size_t n = listing_.entries.size();
    entryText_.clear();
    marks_.assign(n, 0);
    markedCount_ = 0;
    focused_ = n == 0 ? -1 : 0;
    if (observer_ != nullptr)
        observer_->entriesChanged();
}

void FileList::checkIndex(int i) const
{
    if (i < 0 || i >= count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
}

std::string_view FileList::entryView(int i) const
{
    const auto& span = listing_.entries[static_cast<std::size_t>(i)];
    return {listing_.names.data() + span.offset, span.length};
}

const std::string& FileList::entry(int i) const
{
    checkIndex(i);
    if (entryText_.empty())
        entryText_.resize(listing_.entries.size());
    std::string& text = entryText_[static_cast<std::size_t>(i)];
    // No file name is empty, so an empty string is one not made yet.
    if (text.empty())
        text.assign(entryView(i));
    return text;
}

bool FileList::isMarked(int i) const
{
    checkIndex(i);
    return marks_[static_cast<std::size_t>(i)] != 0;
}

void FileList::mark(int i, bool on)
{
    checkIndex(i);
    char& m = marks_[static_cast<std::size_t>(i)];
    if ((m != 0) == on)
        return;
    m = on ? 1 : 0;
    markedCount_ += on ? 1 : -1;
    if (observer_ != nullptr)
        observer_->marksChanged();
}

void FileList::markAll(bool on)
{
    const int wanted = on ? count() : 0;
    if (markedCount_ == wanted)
        return;
    std::fill(marks_.begin(), marks_.end(), on ? 1 : 0);
    markedCount_ = wanted;
    if (observer_ != nullptr)
        observer_->marksChanged();
}

void FileList::setFocused(int i)
{
    const int clamped = count() == 0 ? -1 : std::clamp(i, 0, count() - 1);
    if (clamped == focused_)
        return;
    focused_ = clamped;
    if (observer_ != nullptr)
        observer_->focusChanged();
}

std::string FileList::focusedFilePath() const
{
    if (focused_ < 0 || focused_ >= count() || marks_[static_cast<std::size_t>(focused_)] == 0)
        return {};
    return joinPath(directory_, entryView(focused_));
}

std::string FileList::filePath(int i) const
{
    checkIndex(i);
    return joinPath(directory_, entryView(i));
}

} // namespace vistrel
