#include "core/FileList.h"

#include "core/AsciiCase.h"
#include "core/Errors.h"
#include "core/FileNameSort.h"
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

std::string joinPath(const std::string& directory, std::string_view name)
{
    std::string path = directory;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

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

bool isRegularFile(int dirFd, const dirent& entry)
{
    if (entry.d_type == DT_REG)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    // A link counts as what it points at; a dangling one is no file.
    struct stat st {};
    return ::fstatat(dirFd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

} // namespace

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

// The regular, non-hidden files of a directory; for each pattern in order its
// matches, sorted. A name that two patterns match comes twice.
FileList::Listing FileList::read(const std::string& directory, const std::vector<Pattern>& patterns,
                                 std::size_t expected)
{
    DirHandle dir(::opendir(directory.c_str()));
    if (dir.get() == nullptr)
        throwUnreadable(directory, errno);
    const int dirFd = ::dirfd(dir.get());

    Listing found;
    found.names.reserve(std::max<std::size_t>(expected * 24, 4096));
    // Each pattern's matches, in the order that the list shows the patterns.
    std::vector<std::vector<NameSpan>> matches(patterns.size());
    if (patterns.size() == 1)
        matches[0].reserve(expected);
    std::vector<std::size_t> hits;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr)
            break;
        if (entry->d_name[0] == '.')
            continue;
        const std::string_view name(entry->d_name);

        hits.clear();
        for (std::size_t p = 0; p < patterns.size(); ++p) {
            if (patterns[p].matches(name))
                hits.push_back(p);
        }
        // Only now, as a link or an unknown type costs a stat.
        if (hits.empty() || !isRegularFile(dirFd, *entry))
            continue;

        const NameSpan span{static_cast<std::uint32_t>(found.names.size()), static_cast<std::uint32_t>(name.size())};
        found.names.append(name);
        for (const auto p : hits)
            matches[p].push_back(span);
    }
    if (errno != 0)
        throwUnreadable(directory, errno);
    // Closed before sorting, while what the kernel keeps for the listing is
    // still in the cache.
    dir.close();

    for (auto& m : matches)
        sortFileNames(m, found.names.data());
    if (matches.size() == 1) {
        found.entries = std::move(matches[0]);
    } else {
        std::size_t total = 0;
        for (const auto& m : matches)
            total += m.size();
        found.entries.reserve(total);
        for (const auto& m : matches)
            found.entries.insert(found.entries.end(), m.begin(), m.end());
    }
    return found;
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
        throwUnreadable(absolute, ENOTDIR);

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
    Listing listing = read(real, patterns_, listing_.entries.size());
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
    replaceEntries(read(directory_, patterns_, listing_.entries.size()));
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
