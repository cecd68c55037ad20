#include "core/ExportMessage.h"

namespace vistrel {

namespace {

// Names listed in the box before the rest is only counted, so that the box
// stays on the screen however many screenshots were skipped.
constexpr std::size_t kNamesShown = 5;

std::string skipList(const std::vector<SkippedScreenshot>& skipped)
{
    std::string text;
    for (std::size_t i = 0; i < skipped.size() && i < kNamesShown; ++i)
        text += skipLine(skipped[i]) + "\n";
    if (skipped.size() > kNamesShown)
        text += "and " + std::to_string(skipped.size() - kNamesShown) + " more\n";
    return text;
}

std::string writtenSentence(std::size_t written)
{
    if (written == 1)
        return "1 JPEG file was written.";
    return std::to_string(written) + " JPEG files were written.";
}

} // namespace

std::string skipReasonText(const SkippedScreenshot& skipped)
{
    switch (skipped.reason) {
    case SkipReason::CutShort:
        return "cut short: it may still be being written";
    case SkipReason::Empty:
        return "empty: it may still be being written";
    case SkipReason::NotBitmap:
        return "not a BMP picture";
    case SkipReason::Damaged:
        return "damaged, or a kind of BMP picture that cannot be read";
    case SkipReason::Unreadable:
        return "cannot be read: " + (skipped.systemReason.empty() ? std::string("unknown reason") : skipped.systemReason);
    case SkipReason::BadDate:
        return "its date lies outside the years 1980 to 2107";
    case SkipReason::Changing:
        return "written to while it was read: it may still be being written";
    }
    return "cannot be read";
}

std::string skipLine(const SkippedScreenshot& skipped)
{
    return skipped.entry + ": " + skipReasonText(skipped);
}

std::string exportSummary(const ExportResult& result, const std::vector<SkippedScreenshot>& toReport)
{
    if (result.stopped())
        return "export stopped: " + result.failure;
    if (!toReport.empty()) {
        std::string line = std::to_string(toReport.size()) +
                           (toReport.size() == 1 ? " screenshot skipped" : " screenshots skipped");
        // One reason is worth naming; several are for the report itself.
        const std::string reason = skipReasonText(toReport.front());
        for (const SkippedScreenshot& s : toReport) {
            if (skipReasonText(s) != reason)
                return line + " for several reasons";
        }
        return line + ": " + reason;
    }
    const std::size_t written = result.written.size();
    if (written == 0)
        return "nothing to export";
    return written == 1 ? "1 JPEG file written" : std::to_string(written) + " JPEG files written";
}

std::optional<ExportMessage> exportMessage(const ExportResult& result,
                                           const std::vector<SkippedScreenshot>& toReport)
{
    if (result.stopped()) {
        std::string text = "The Screenshot(s) could not be exported! " + result.failure + ".\n";
        text += writtenSentence(result.written.size()) + " No screenshot was deleted.\n";
        if (!toReport.empty()) {
            text += "\nSkipped before that:\n";
            text += skipList(toReport);
        }
        return ExportMessage{kOutputFailureTitle, text};
    }
    if (toReport.empty())
        return std::nullopt;
    std::string text = "These Screenshot(s) could not be exported and were left as they are:\n" + skipList(toReport);
    text += '\n';
    text += writtenSentence(result.written.size());
    return ExportMessage{"Error (Screenshot skipped)", text};
}

std::string exportStoppedLine(const ExportResult& result)
{
    return "export stopped: " + result.failure + ". " + writtenSentence(result.written.size()) +
           " No screenshot was deleted.";
}

std::string deletionSummary(std::size_t trashed, std::size_t deleted)
{
    const auto screenshots = [](std::size_t n) {
        return std::to_string(n) + (n == 1 ? " screenshot" : " screenshots");
    };
    if (trashed == 0 && deleted == 0)
        return "no screenshot deleted";
    if (deleted == 0)
        return screenshots(trashed) + " moved to the trash";
    if (trashed == 0)
        return screenshots(deleted) + " deleted";
    return screenshots(trashed) + " moved to the trash, " + std::to_string(deleted) + " deleted";
}

} // namespace vistrel
