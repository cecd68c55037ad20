// The export of marked screenshots to JPEG files and the deletion of
// screenshots. The windows and the command line run these same routines; they
// report through the two small sinks below (the main window's gauge and status
// bar, or the terminal).
#pragma once

#include "core/ContentDigest.h"
#include "core/DateLocale.h"
#include "core/FileStamp.h"
#include "core/TimeSource.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vistrel {

class FileList;

// How far a batch has got. The window's gauge redraws at once on each call:
// the batch runs on the window's own thread, which only lets the windows
// repaint between its steps.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // Setting the maximum clamps the progress to it; 0 brings the bar back to 0 %.
    virtual void setProgressMaximum(int maximum) = 0;
    // Adds to the progress, clamped to 0..maximum.
    virtual void addProgress(int delta) = 0;
    // Called on the batch's thread between files and, while it waits for
    // screenshots being encoded, at least every 50 ms, so that a window can
    // repaint and answer its window manager meanwhile. It must not change the
    // list or start anything of the program's own.
    virtual void stillBusy() {}
};

// The running count ("  3 Screenshots have been exported") and, for callers
// that list them, every JPEG file as soon as it is safely on disk.
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void setStatusText(const std::string& text) = 0;
    virtual void fileExported(const std::string& screenshotPath, const std::string& jpegPath)
    {
        (void)screenshotPath;
        (void)jpegPath;
    }
};

// "  <n> Screenshots have been exported".
std::string exportStatusText(std::int32_t count);

// Why a screenshot was left out of a batch. Each is a fault of that one file:
// the batch goes on with the others. A screenshot deleted or moved before it
// was read is none of these: see ExportResult::gone.
enum class SkipReason {
    CutShort,  // shorter than its headers declare; the game may still be writing it
    Empty,     // no bytes at all; the game may just have created it
    NotBitmap, // does not start like a BMP file
    Damaged,   // a BMP file, but not one that can be read
    Unreadable, // cannot be opened or read; systemReason says why
    BadDate,   // its last-write time lies outside the years 1980 to 2107
    Changing,  // written to while it was read; the game may still be writing it
};

// True for the reasons a screenshot shows while the game is still writing it.
bool mayStillBeWritten(SkipReason reason);

struct SkippedScreenshot {
    std::string entry; // as the list shows it
    std::string path;
    SkipReason reason = SkipReason::Damaged;
    std::string systemReason; // for Unreadable
    // The file as it was when it was tried; nullopt when there was none.
    std::optional<FileStamp> stamp;
};

// A screenshot that was exported: its file as it was read, and its JPEG
// file as it was put on disk.
struct ExportedScreenshot {
    int index = -1; // in the list
    std::string source;
    FileStamp shot;
    // What its bytes were as they were read for the JPEG.
    ContentDigest content;
    std::string jpegPath;
    FileStamp jpeg;
};

struct ExportResult {
    // The JPEG files, each complete and on disk, in the order written.
    std::vector<std::string> written;
    // The same, with what each was made from, for the deletion afterwards.
    std::vector<ExportedScreenshot> exported;
    // The screenshots left out, in the order tried.
    std::vector<SkippedScreenshot> skipped;
    // The screenshots listed but no longer there when their turn came
    // (deleted or moved by the player, another export, the game): taken
    // care of elsewhere, so neither skipped nor anything to report.
    std::vector<std::string> gone;
    // Why the batch stopped, when it did: the output side (a JPEG that cannot
    // be created or written, the folder, the disk, a JPEG gone before the
    // batch ended) or the encoder, with the file and the system's reason.
    std::string failure;

    bool stopped() const { return stopped_; }
    void stop(std::string why)
    {
        stopped_ = true;
        failure = why.empty() ? "The export failed for a reason the system did not give" : std::move(why);
    }

private:
    bool stopped_ = false;
};

// Writes one JPEG file per marked entry of the list into outputDirectory,
// from the last marked entry to the first. Every JPEG file is written under
// a temporary name, flushed to disk and only then given its name, so a name
// never holds half a picture and a link at the name is replaced, not
// followed; it is reported once the folder is on disk too.
//
// A JPEG file of the same name that holds another picture is never
// replaced: the new one gets " (2)", " (3)" ... instead. One that holds the
// very same picture is kept and taken as this screenshot's, if it belongs to
// the user running the export (the effective user id); another user's is a
// taken name. So is a link at the name that may not be replaced (another
// user's, in a sticky folder).
//
// A screenshot that cannot be read (cut short, empty, not a bitmap,
// unreadable, a date out of range) is skipped: no JPEG file is created for
// it, it is not counted, it is unmarked, and the batch goes on. One that is
// gone when its turn comes is unmarked and listed in `gone`, not skipped.
// One that goes while it is read is exported from what was read, and then
// unmarked like any screenshot no longer the file exported. A failure of
// the output side stops the batch: the files written before it stay, the
// failure is returned, and every mark is cleared, since a later screenshot
// would have failed the same way and none of the batch should be deleted.
// A JPEG file that is no longer under its name, as written, when the batch
// ends is such a failure too (the folder was removed, say).
//
// On return the entries left marked are exactly the screenshots that are
// safe to delete. Beside the skipped ones, an entry is unmarked when the
// file under its name is no longer the one exported, looked at after every
// JPEG is on disk: its size or last-write time changed, or it was replaced
// or removed. Such a screenshot stays for the next export.
//
// The status text counts the JPEG files written, going on from
// `countedBefore` (a count the caller keeps over several batches); the
// result's `written` is this batch's count. The
// progress maximum is set back to 0 in every case. Only a failure that is
// neither (memory, for instance) is thrown.
ExportResult ConvertSelected(FileList& list, const std::string& outputDirectory, ProgressSink& progress,
                             StatusSink& status, const DateLocale& locale, const TimeSource& time,
                             std::int32_t countedBefore = 0);

// Deletes the screenshots that an export left marked, each only if it is
// still exactly the version that was exported, by its stamp and by the
// content read for its JPEG, and, where the file system grants leases, not
// open for writing (see removeIfUnchanged), and
// only while every JPEG file of the export is still there as written:
// otherwise nothing is deleted and StreamWriteError names the JPEG file.
// After a stopped export nothing is deleted. Then reads the list again in
// every case; throws InOutError when that fails.
void DeleteExportedScreenshots(FileList& list, const ExportResult& result);

// How DeleteSelectedFiles takes a screenshot away: returns whether it went.
using FileRemoval = std::function<bool(const std::string& path)>;

// Deletes the file for good.
bool unlinkFile(const std::string& path);

// Takes every marked screenshot away with `remove`, from the last to the
// first; the player's own deletion passes a move into the desktop's trash.
// A write-protected file stays: the user meant to keep it. Then reads the
// list again in every case; throws InOutError when that fails. Returns the
// screenshots that `remove` could not take and that are still there, so
// the caller can say so; a file gone meanwhile is none of them.
std::vector<std::string> DeleteSelectedFiles(FileList& list, const FileRemoval& remove = unlinkFile);

// Deletes the given screenshots for good, by the same rule; the list is not
// read again.
void DeleteFiles(const std::vector<std::string>& paths);

} // namespace vistrel
