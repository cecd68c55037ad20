// The model behind a file list control: the files of one directory that match
// a mask, sorted without regard to case, each with a mark, and a focused
// entry. The screenshot list ("*.bmp") and the Half-Life directory dialog's
// executable list are two of them.
//
// The screenshot list also reads the game folders: a Steam installation's
// engine writes each screenshot into the folder of the game being played
// ("valve", "cstrike", a mod's folder), not into the Half-Life directory.
#pragma once

#include "core/FileListObserver.h"
#include "core/FileNameSort.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

class FileList {
public:
    static constexpr const char* kScreenshotMask = "*.bmp";

    // Whether the screenshot list shows a regular file of this name: not a
    // hidden one, and matched by kScreenshotMask. Whatever else waits for
    // screenshots or loads them asks this, so that it cannot disagree with
    // what the user sees listed.
    static bool isScreenshotName(std::string_view name);
    // Whether a regular file of this name makes its folder a game folder.
    static bool isGameInfoName(std::string_view name);

    // The directory starts as the process's working directory. Nothing is read
    // yet: the owner calls reread() once its control exists.
    explicit FileList(std::string mask = kScreenshotMask);

    // Absolute, without a trailing "/" except for "/" itself; empty while the
    // list has no directory.
    const std::string& directory() const { return directory_; }
    bool hasDirectory() const { return !directory_.empty(); }

    // Forgets the directory and every entry. The list then stays empty, and
    // reading it finds nothing, until a directory is set: for a list that must
    // show no folder at all rather than one the user did not choose.
    void clearDirectory();

    // Patterns with "*" and "?", separated by ";", matched without regard to
    // case. Setting a different mask reads the list again; when that read
    // fails the new mask stays and the old entries remain until the next read.
    const std::string& mask() const { return mask_; }
    void setMask(std::string mask);

    // Whether a reading also takes the matching files of every game folder:
    // a folder directly inside the directory that holds a file named
    // "liblist.gam" (without regard to case). Its files become entries
    // "folder/name", sorted together with the directory's own. Only that one
    // level is read; a game folder that cannot be listed is left out without
    // an error. Off by default; takes effect at the next reading.
    bool gameFolders() const { return gameFolders_; }
    void setGameFolders(bool on) { gameFolders_ = on; }

    // Points the list at a directory and reads it when it is another one than
    // the list shows. An empty path, or one equal to focusedFilePath() without
    // regard to case, changes nothing. Throws InOutError when the path is not
    // a directory or cannot be listed; directory, entries and marks then stay.
    void setDirectory(const std::string& path);

    // Reads the directory anew: every mark goes, the focus is on the first
    // entry. Throws InOutError when the directory is gone or cannot be listed;
    // entries and marks then stay, unless emptyWhenUnreadable is set.
    // Without a directory the list stays empty.
    void reread();

    // For a list whose entries are acted on (exported, deleted): when the
    // directory can no longer be read, the entries go too, so nothing is
    // shown of a folder that is not there. The directory stays, so a later
    // reading finds it again once it is back (a library remounted). Off by
    // default.
    void setEmptyWhenUnreadable(bool on) { emptyWhenUnreadable_ = on; }

    int count() const { return static_cast<int>(listing_.entries.size()); }
    // Entry and mark accessors throw std::out_of_range for an index outside the list.
    const std::string& entry(int i) const;
    bool isMarked(int i) const;
    void mark(int i, bool on);
    void markAll(bool on);
    int markedCount() const { return markedCount_; }

    // -1 when the list is empty; setFocused clamps into the list.
    int focused() const { return focused_; }
    void setFocused(int i);

    // The directory joined with the focused entry when that entry is marked,
    // else "". An entry of a game folder gives directory/folder/name.
    std::string focusedFilePath() const;
    // The directory joined with entry i.
    std::string filePath(int i) const;

    // One observer at most; nullptr removes it. The list does not own it.
    void setObserver(FileListObserver* observer) { observer_ = observer; }

private:
    // One pattern of the mask, with the two shapes that masks almost always
    // have ("hl.exe", "*.bmp") told apart so they need no general matching.
    struct Pattern {
        enum class Shape { Exact, Suffix, General };
        Shape shape;
        std::string text; // folded to lower case for Exact and Suffix
        bool matches(std::string_view name) const;
    };

    // What one reading found: the names, and the entries as pieces of them.
    struct Listing {
        std::string names;
        std::vector<NameSpan> entries;
    };

    // One reading of the directory and its game folders.
    struct Reader;

    static std::vector<Pattern> compileMask(const std::string& mask);
    // `expected` is how many names to make room for: the last reading's count.
    static Listing read(const std::string& directory, const std::vector<Pattern>& patterns, bool gameFolders,
                        std::size_t expected);

    void checkIndex(int i) const;
    std::string_view entryView(int i) const;
    void replaceEntries(Listing listing);

    std::string directory_;
    std::string mask_;
    std::vector<Pattern> patterns_;
    bool gameFolders_ = false;
    bool emptyWhenUnreadable_ = false;
    Listing listing_;
    // Entries as strings, made when first asked for: a view shows a few
    // dozen rows of a list that may hold thousands.
    mutable std::vector<std::string> entryText_;
    std::vector<char> marks_;
    int markedCount_ = 0;
    int focused_ = -1;
    FileListObserver* observer_ = nullptr;
};

} // namespace vistrel
