/*
 * Checks ExportReportMemory, which keeps what it has seen across export runs and filters each
 * run's skips down to those worth reporting. reportRepeated serves runs the user did not start: a
 * screenshot that may still be being written stays silent until a later run finds it with the same
 * stamp, and then is reported once; any other skip is reported at once and again only when its
 * stamp changes. reportNow reports every skip and records it, so the runs after it stay silent. A
 * skip missing from a finished run is forgotten, while a stopped run forgets nothing.
 */
#include "core/ExportReportMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vistrel;

namespace {

// Only size and modifiedSeconds are set; the tests change them to show a file as rewritten between
// runs.
FileStamp stamp(std::int64_t size, std::int64_t seconds)
{
    FileStamp s;
    s.size = size;
    s.modifiedSeconds = seconds;
    return s;
}

// A stamp of nullopt stands for a file that could not even be looked at.
SkippedScreenshot skip(const std::string& entry, SkipReason reason, std::optional<FileStamp> at)
{
    return {entry, "/hl/" + entry, reason, {}, at};
}

// A stopped batch with no skips is a run that ended before it tried any screenshot.
ExportResult batch(std::vector<SkippedScreenshot> skipped, bool stopped = false)
{
    ExportResult r;
    r.skipped = std::move(skipped);
    if (stopped)
        r.stop("Cannot create /out/x.jpg: No space left on device");
    return r;
}

std::vector<std::string> names(const std::vector<SkippedScreenshot>& skipped)
{
    std::vector<std::string> out;
    for (const SkippedScreenshot& s : skipped)
        out.push_back(s.entry);
    return out;
}

using Names = std::vector<std::string>;

// The game writes a screenshot over a few seconds: every run that meets it
// half written finds it grown, and says nothing.
TEST(ExportReportMemory, AScreenshotBeingWrittenIsNeverReported)
{
    ExportReportMemory memory;
    // Sizes 0, 54 and 4000 give three different stamps, so every run meets the file as new and
    // stays silent.
    EXPECT_EQ(names(memory.reportRepeated(batch({skip("a.bmp", SkipReason::Empty, stamp(0, 100))}))), Names{});
    EXPECT_EQ(names(memory.reportRepeated(batch({skip("a.bmp", SkipReason::CutShort, stamp(54, 101))}))), Names{});
    EXPECT_EQ(names(memory.reportRepeated(batch({skip("a.bmp", SkipReason::CutShort, stamp(4000, 102))}))), Names{});
    // Exported at last; cut short again later (a new file under the same
    // name) is a new story that starts silent again.
    EXPECT_EQ(names(memory.reportRepeated(batch({}))), Names{});
    // The run without a.bmp dropped it, so the same stamp of 4000 bytes at second 102 counts as a
    // first sight again.
    EXPECT_EQ(names(memory.reportRepeated(batch({skip("a.bmp", SkipReason::CutShort, stamp(4000, 102))}))), Names{});
}

TEST(ExportReportMemory, ACutShortScreenshotThatStaysTheSameIsReportedOnceAtTheNextRun)
{
    ExportReportMemory memory;
    const auto cut = skip("a.bmp", SkipReason::CutShort, stamp(500, 100));
    EXPECT_EQ(names(memory.reportRepeated(batch({cut}))), Names{});
    // The second run finds the stamp unchanged, so it reports once; the third and fourth runs know
    // it is already reported.
    EXPECT_EQ(names(memory.reportRepeated(batch({cut}))), Names{"a.bmp"});
    EXPECT_EQ(names(memory.reportRepeated(batch({cut}))), Names{});
    EXPECT_EQ(names(memory.reportRepeated(batch({cut}))), Names{});
    // Written to again and left cut short once more: silent, then reported.
    const auto later = skip("a.bmp", SkipReason::CutShort, stamp(700, 200));
    // The new stamp (700 bytes, second 200) starts the count again: silent now, reported on the
    // next run.
    EXPECT_EQ(names(memory.reportRepeated(batch({later}))), Names{});
    EXPECT_EQ(names(memory.reportRepeated(batch({later}))), Names{"a.bmp"});
}

TEST(ExportReportMemory, OtherSkipsAreReportedAtOnceAndAgainOnlyWhenTheFileChanged)
{
    ExportReportMemory memory;
    const auto text = skip("text.bmp", SkipReason::NotBitmap, stamp(20, 100));
    const auto old = skip("old.bmp", SkipReason::BadDate, stamp(5000, 1));
    // Both are reported in the batch's order, though neither has been seen before.
    EXPECT_EQ(names(memory.reportRepeated(batch({text, old}))), (Names{"text.bmp", "old.bmp"}));
    EXPECT_EQ(names(memory.reportRepeated(batch({text, old}))), Names{});
    const auto edited = skip("text.bmp", SkipReason::NotBitmap, stamp(25, 300));
    // Size 25 and time 300 differ from what was reported, so text.bmp comes again while old.bmp
    // stays silent.
    EXPECT_EQ(names(memory.reportRepeated(batch({edited, old}))), Names{"text.bmp"});
    // One that could not even be looked at is reported once; the list no
    // longer holds it afterwards.
    const auto gone = skip("gone.bmp", SkipReason::Unreadable, std::nullopt);
    // gone.bmp has no stamp to compare, and the next run without it shows that nothing of it is
    // kept.
    EXPECT_EQ(names(memory.reportRepeated(batch({gone, edited, old}))), Names{"gone.bmp"});
    EXPECT_EQ(names(memory.reportRepeated(batch({edited, old}))), Names{});
}

TEST(ExportReportMemory, AStoppedRunForgetsNothingItDidNotTry)
{
    ExportReportMemory memory;
    const auto text = skip("text.bmp", SkipReason::NotBitmap, stamp(20, 100));
    const auto cut = skip("cut.bmp", SkipReason::CutShort, stamp(500, 100));
    EXPECT_EQ(names(memory.reportRepeated(batch({text, cut}))), Names{"text.bmp"});
    EXPECT_EQ(names(memory.reportRepeated(batch({}, true))), Names{});
    // The stopped run kept both: text.bmp is known as reported, and cut.bmp's second sight with
    // the same stamp reports it.
    EXPECT_EQ(names(memory.reportRepeated(batch({text, cut}))), Names{"cut.bmp"});
}

TEST(ExportReportMemory, AnExportTheUserStartedReportsEverythingAndTheRunsAfterItKnowIt)
{
    ExportReportMemory memory;
    const auto cut = skip("cut.bmp", SkipReason::CutShort, stamp(500, 100));
    const auto text = skip("text.bmp", SkipReason::NotBitmap, stamp(20, 100));
    EXPECT_EQ(names(memory.reportNow(batch({cut, text}))), (Names{"cut.bmp", "text.bmp"}));
    // reportNow ignores what it recorded before and returns every skip on each call.
    EXPECT_EQ(names(memory.reportNow(batch({cut, text}))), (Names{"cut.bmp", "text.bmp"}));
    EXPECT_EQ(names(memory.reportRepeated(batch({cut, text}))), Names{});
}

} // namespace
