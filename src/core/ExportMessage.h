// What the user is told after an export that did not simply work: the window
// shows it in a message box, and the command line prints the same lines.
#pragma once

#include "core/Export.h"

#include <optional>
#include <string>
#include <vector>

namespace vistrel {

// The title of every message that says the output side failed.
inline constexpr const char* kOutputFailureTitle = "Error (Invalid Output-Directory)";

struct ExportMessage {
    std::string title;
    std::string text;
};

// Why the screenshot was skipped, in the user's words, e.g.
// "cut short: it may still be being written".
std::string skipReasonText(const SkippedScreenshot& skipped);

// "crossfire0003.bmp: cut short: it may still be being written".
std::string skipLine(const SkippedScreenshot& skipped);

// The same in one line, for a desktop notification or the tray icon's
// tooltip, where no box may open: "2 screenshots skipped: not a BMP picture",
// "export stopped: Cannot create ...", or what was written when nothing
// went wrong ("3 JPEG files written", "nothing to export").
std::string exportSummary(const ExportResult& result, const std::vector<SkippedScreenshot>& toReport);

// The message box after a batch, or nullopt when there is nothing to say: the
// batch ran to its end and none of `toReport` (the skipped screenshots the
// user is to hear of now, which may be fewer than the batch skipped) is left.
// A batch stopped on the output side keeps the old title and first sentence,
// then gives the failure and what was written before it.
std::optional<ExportMessage> exportMessage(const ExportResult& result,
                                           const std::vector<SkippedScreenshot>& toReport);

// One line for a terminal after a batch stopped on the output side: the
// failure, what was written before it, and that nothing was deleted.
std::string exportStoppedLine(const ExportResult& result);

// What the player's own deletion came to, in one line for a screen reader:
// "2 screenshots moved to the trash", "1 screenshot deleted", both joined
// when the trash took only some, "no screenshot deleted" when none went.
std::string deletionSummary(std::size_t trashed, std::size_t deleted);

} // namespace vistrel
