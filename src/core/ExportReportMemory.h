// Which skipped screenshots an export tells the user of. An export that the
// user starts reports everything at once: the user is looking. An export
// that repeats on its own while the game runs (the automatic export's ticks,
// the command line's --every) must neither nag nor cry wolf: a screenshot
// caught cut short or empty is most likely still being written, so it is only
// reported when a later run finds it the same, size and time unchanged; any
// other skip is reported once, and again only once the file has changed.
// Every skipped screenshot is still tried at each run; this only decides
// what is said.
#pragma once

#include "core/Export.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vistrel {

class ExportReportMemory {
public:
    // Of the batch's skipped screenshots, those to report after an export
    // the user started: all of them. They count as reported for later runs.
    std::vector<SkippedScreenshot> reportNow(const ExportResult& result);

    // Of the batch's skipped screenshots, those to report after a run that
    // repeats on its own, by the rules above.
    std::vector<SkippedScreenshot> reportRepeated(const ExportResult& result);

private:
    struct Seen {
        std::optional<FileStamp> stamp;
        SkipReason reason;
        bool reported;
    };

    static bool unchanged(const Seen& seen, const SkippedScreenshot& now);

    std::map<std::string, Seen> seen_; // by path
};

} // namespace vistrel
