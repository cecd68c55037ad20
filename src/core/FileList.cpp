#include "core/FileList.h"

#include "core/Errors.h"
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

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string joinPath(const std::string& directory, const std::string& name)
{
    if (!directory.empty() && directory.back() == '/')
        return directory + name;
    return directory + '/' + name;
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

std::vector<std::string> splitMask(const std::string& mask)
{
    std::vector<std::string> patterns;
    std::size_t start = 0;
    for (;;) {
        const auto end = mask.find(';', start);
        patterns.push_back(mask.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return patterns;
}

class DirHandle {
public:
    explicit DirHandle(DIR* dir)
        : dir_(dir)
    {
    }
    ~DirHandle()
    {
        if (dir_ != nullptr)
            ::closedir(dir_);
    }
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

[[noreturn]] void throwUnreadable(const std::string& directory, int err)
{
    if (err == ENOENT || err == ENOTDIR)
        throw InOutError("The directory " + directory + " does not exist");
    throw InOutError("The directory " + directory + " cannot be read: " + std::strerror(err));
}

// The names of one listing, kept in two flat buffers (as found and folded to
// lower case) so that sorting compares bytes without chasing a string each.
struct Listing {
    struct Name {
        std::uint32_t offset;
        std::uint32_t length;
    };
    std::string raw;
    std::string folded;
    std::vector<Name> names;

    std::string_view rawName(std::uint32_t i) const { return {raw.data() + names[i].offset, names[i].length}; }
    std::string_view foldedName(std::uint32_t i) const
    {
        return {folded.data() + names[i].offset, names[i].length};
    }
};

// Sorts names case-insensitively, ties broken by the raw bytes so that
// SHOT.BMP and shot.bmp always come in the same order. Most comparisons are
// settled by one integer: eight folded bytes taken after the prefix that all
// names share (screenshots of one map share a long one).
void sortNames(const Listing& listing, std::vector<std::uint32_t>& indices)
{
    if (indices.size() < 2)
        return;

    std::string_view first = listing.foldedName(indices[0]);
    std::size_t common = first.size();
    for (const auto i : indices) {
        const std::string_view name = listing.foldedName(i);
        const std::size_t limit = std::min(common, name.size());
        std::size_t k = 0;
        while (k < limit && name[k] == first[k])
            ++k;
        common = k;
    }

    struct Item {
        std::uint64_t head;
        std::uint32_t index;
    };
    std::vector<Item> items;
    items.reserve(indices.size());
    for (const auto i : indices) {
        const std::string_view name = listing.foldedName(i);
        std::uint64_t head = 0;
        for (std::size_t k = common; k < common + 8; ++k)
            head = (head << 8) | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0u);
        items.push_back({head, i});
    }

    const std::size_t tailStart = common + 8;
    std::sort(items.begin(), items.end(), [&listing, tailStart](const Item& a, const Item& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const std::string_view fa = listing.foldedName(a.index);
        const std::string_view fb = listing.foldedName(b.index);
        const int byFolded = fa.substr(std::min(tailStart, fa.size())).compare(fb.substr(std::min(tailStart, fb.size())));
        if (byFolded != 0)
            return byFolded < 0;
        return listing.rawName(a.index) < listing.rawName(b.index);
    });

    for (std::size_t k = 0; k < items.size(); ++k)
        indices[k] = items[k].index;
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

// The regular, non-hidden files of a directory, for each pattern in order its
// matches sorted; a name that two patterns match comes twice.
std::vector<std::string> readEntries(const std::string& directory, const std::vector<std::string>& patterns)
{
    const DirHandle dir(::opendir(directory.c_str()));
    if (dir.get() == nullptr)
        throwUnreadable(directory, errno);
    const int dirFd = ::dirfd(dir.get());

    Listing listing;
    std::vector<std::vector<std::uint32_t>> matches(patterns.size());
    std::vector<std::size_t> hits;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr)
            break;
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue;
        const std::string_view nameView(name);

        hits.clear();
        for (std::size_t p = 0; p < patterns.size(); ++p) {
            if (matchesWildcard(patterns[p], nameView))
                hits.push_back(p);
        }
        // Only now, as a link or an unknown type costs a stat.
        if (hits.empty() || !isRegularFile(dirFd, *entry))
            continue;

        const auto index = static_cast<std::uint32_t>(listing.names.size());
        for (const auto p : hits)
            matches[p].push_back(index);
        const auto offset = static_cast<std::uint32_t>(listing.raw.size());
        listing.raw.append(nameView);
        for (const char c : nameView)
            listing.folded.push_back(lower(c));
        listing.names.push_back({offset, static_cast<std::uint32_t>(nameView.size())});
    }
    if (errno != 0)
        throwUnreadable(directory, errno);

    std::size_t total = 0;
    for (auto& m : matches) {
        sortNames(listing, m);
        total += m.size();
    }
    std::vector<std::string> entries;
    entries.reserve(total);
    for (const auto& m : matches) {
        for (const auto i : m)
            entries.emplace_back(listing.rawName(i));
    }
    return entries;
}

} // namespace

FileList::FileList(std::string mask)
    : directory_(currentDirectory())
    , mask_(std::move(mask))
    , patterns_(splitMask(mask_))
{
}

void FileList::setMask(std::string mask)
{
    if (mask == mask_)
        return;
    mask_ = std::move(mask);
    patterns_ = splitMask(mask_);
    reread();
}

void FileList::setDirectory(const std::string& path)
{
    if (path.empty() || equalsIgnoringCase(path, focusedFilePath()))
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
    auto entries = readEntries(real, patterns_);
    directory_ = std::move(real);
    replaceEntries(std::move(entries));
}

void FileList::reread()
{
    replaceEntries(readEntries(directory_, patterns_));
}

void FileList::replaceEntries(std::vector<std::string> entries)
{
    entries_ = std::move(entries);
    marks_.assign(entries_.size(), 0);
    markedCount_ = 0;
    focused_ = entries_.empty() ? -1 : 0;
    if (observer_ != nullptr)
        observer_->entriesChanged();
}

void FileList::checkIndex(int i) const
{
    if (i < 0 || i >= count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
}

const std::string& FileList::entry(int i) const
{
    checkIndex(i);
    return entries_[static_cast<std::size_t>(i)];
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
    const int clamped = entries_.empty() ? -1 : std::clamp(i, 0, count() - 1);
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
    return joinPath(directory_, entries_[static_cast<std::size_t>(focused_)]);
}

std::string FileList::filePath(int i) const
{
    return joinPath(directory_, entry(i));
}

} // namespace vistrel
