// The export of marked screenshots to JPEG files and the deletion of
// screenshots. The windows and the command line run these same routines; they
// report through the two small sinks below (the main window's gauge and status
// bar, or the terminal).
#pragma once

#include "core/DateLocale.h"
#include "core/TimeSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

class FileList;

// How far a batch has got. The window's gauge redraws at once on each call,
// because the batch blocks the event loop.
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

// Screenshots exported since the main window was last activated.
extern std::int32_t ExportCounter;

// "  <n> Screenshots have been exported".
std::string exportStatusText(std::int32_t count);

// Writes one JPEG file per marked entry of the list into outputDirectory,
// from the last marked entry to the first, and returns the JPEG paths in the
// order written. Every JPEG file is completely written and flushed to disk
// before this returns.
//
// On success the entries left marked are exactly the screenshots that are
// safe to delete, so the caller may delete the marked ones afterwards. An
// entry is unmarked when its screenshot was empty when exported (on Linux a
// screenshot the game has just created is empty for a moment), or when the
// file under its name is no longer the one exported, looked at after every
// JPEG is on disk: its size or last-write time changed, or it was replaced or
// removed. Such a screenshot stays for the next export.
//
// Throws the first failure (the batch stops there; files written before it
// stay, marks are left as they were); the progress maximum is set back to 0
// in every case.
std::vector<std::string> ConvertSelected(FileList& list, const std::string& outputDirectory,
                                         ProgressSink& progress, StatusSink& status,
                                         const DateLocale& locale, const TimeSource& time);

// Deletes every marked screenshot file, from the last to the first; a file
// that cannot be deleted (write-protected, gone) is skipped without a report.
// Then reads the list again in every case; throws InOutError when that fails.
void DeleteSelectedFiles(FileList& list);

} // namespace vistrel
