/*
 * Checks, by exact strings, the texts made from an export's outcome: one line per skipped
 * screenshot, a one-line summary of a batch, a summary of a deletion, and the optional titled
 * message shown after a batch. Each test builds ExportResult and SkippedScreenshot values with the
 * two helpers below and compares the text it gets back to a fixed expectation, so any change of
 * wording fails here. The list of skips to report is passed apart from the result's own skipped
 * list, and the message tests show that an empty list keeps a batch that was not stopped silent.
 */
#include "core/ExportMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vistrel;

namespace {

// The path is the entry under "/hl/" and the stamp is a default FileStamp; the system's reason
// stays empty unless given, and only the Unreadable case gives one.
SkippedScreenshot skip(const std::string& entry, SkipReason reason, const std::string& systemReason = {})
{
    return {entry, "/hl/" + entry, reason, systemReason, FileStamp{}};
}

// The texts count the written files and never read their names, so one repeated path is enough.
ExportResult writing(std::size_t count)
{
    ExportResult r;
    r.written.assign(count, "/out/x.jpg");
    return r;
}

// Only Unreadable adds the system's reason after the plain words; CutShort, Empty and Changing all
// end in "it may still be being written".
TEST(ExportMessage, SaysWhyEachScreenshotWasSkippedInPlainWords)
{
    const struct {
        SkippedScreenshot skipped;
        const char* line;
    } cases[] = {
        {skip("a.bmp", SkipReason::CutShort), "a.bmp: cut short: it may still be being written"},
        {skip("b.bmp", SkipReason::Empty), "b.bmp: empty: it may still be being written"},
        {skip("c.bmp", SkipReason::NotBitmap), "c.bmp: not a BMP picture"},
        {skip("d.bmp", SkipReason::Damaged), "d.bmp: damaged, or a kind of BMP picture that cannot be read"},
        {skip("f.bmp", SkipReason::Unreadable, "Permission denied"), "f.bmp: cannot be read: Permission denied"},
        {skip("g.bmp", SkipReason::BadDate), "g.bmp: its date lies outside the years 1980 to 2107"},
        {skip("h.bmp", SkipReason::Changing), "h.bmp: written to while it was read: it may still be being written"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(skipLine(c.skipped), c.line);
}

// The cases show the order in which the summary picks its text: a stop wins over skips, skips to
// report win over the count written, and only then does the count decide. For example, writing(3)
// with one NotBitmap skip gives the skip line, not "3 JPEG files written". Two skips with one
// reason name it; two different reasons give "for several reasons".
TEST(ExportMessage, OneLineSaysWhatABatchDidForANotification)
{
    ExportResult stopped = writing(2);
    // The summary repeats this text after "export stopped: ".
    stopped.stop("Cannot create /out/x.jpg: No space left on device");
    const std::vector<SkippedScreenshot> notBmp = {skip("a.bmp", SkipReason::NotBitmap),
                                                   skip("cstrike/b.bmp", SkipReason::NotBitmap)};
    const std::vector<SkippedScreenshot> mixed = {skip("a.bmp", SkipReason::NotBitmap),
                                                  skip("b.bmp", SkipReason::CutShort)};
    const struct {
        ExportResult result;
        std::vector<SkippedScreenshot> toReport;
        const char* line;
    } cases[] = {
        {writing(0), {}, "nothing to export"},
        {writing(1), {}, "1 JPEG file written"},
        {writing(3), {}, "3 JPEG files written"},
        {writing(3), {notBmp.front()}, "1 screenshot skipped: not a BMP picture"},
        {writing(0), notBmp, "2 screenshots skipped: not a BMP picture"},
        {writing(0), mixed, "2 screenshots skipped for several reasons"},
        {stopped, notBmp, "export stopped: Cannot create /out/x.jpg: No space left on device"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportSummary(c.result, c.toReport), c.line);
}

// Each nonzero part gets its own singular or plural, a zero part is left out, and zero of both
// gives "no screenshot deleted".
TEST(ExportMessage, DeletionSaysWhereTheScreenshotsWent)
{
    struct Case {
        std::size_t trashed;
        std::size_t deleted;
        const char* line;
    };
    const std::vector<Case> cases{
        {2, 0, "2 screenshots moved to the trash"},
        {1, 0, "1 screenshot moved to the trash"},
        {0, 1, "1 screenshot deleted"},
        {0, 3, "3 screenshots deleted"},
        {2, 1, "2 screenshots moved to the trash, 1 deleted"},
        {0, 0, "no screenshot deleted"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deletionSummary(c.trashed, c.deleted), c.line);
}

TEST(ExportMessage, NothingToSayAfterABatchThatWorkedOrWhoseSkipsAreNotToBeReported)
{
    EXPECT_FALSE(exportMessage(writing(3), {}).has_value());
    ExportResult r = writing(0);
    r.skipped = {skip("a.bmp", SkipReason::CutShort)};
    // r.skipped holds a skip, yet the empty list of skips to report leaves nothing to say.
    EXPECT_FALSE(exportMessage(r, {}).has_value());
}

TEST(ExportMessage, SkippedScreenshotsAreNamedUpToAHandfulThenCounted)
{
    ExportResult r = writing(1);
    r.skipped = {skip("a.bmp", SkipReason::CutShort), skip("b.bmp", SkipReason::NotBitmap)};
    auto m = exportMessage(r, r.skipped);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->title, "Error (Screenshot skipped)");
    EXPECT_EQ(m->text, "These Screenshot(s) could not be exported and were left as they are:\n"
                       "a.bmp: cut short: it may still be being written\n"
                       "b.bmp: not a BMP picture\n"
                       "\n"
                       "1 JPEG file was written.");

    // Seven skips: the first five are named and the other two counted as "and 2 more"; zero
    // written still gets its line, in the plural.
    r = writing(0);
    for (const char* name : {"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp", "6.bmp", "7.bmp"})
        r.skipped.push_back(skip(name, SkipReason::NotBitmap));
    m = exportMessage(r, r.skipped);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, "These Screenshot(s) could not be exported and were left as they are:\n"
                       "1.bmp: not a BMP picture\n"
                       "2.bmp: not a BMP picture\n"
                       "3.bmp: not a BMP picture\n"
                       "4.bmp: not a BMP picture\n"
                       "5.bmp: not a BMP picture\n"
                       "and 2 more\n"
                       "\n"
                       "0 JPEG files were written.");
}

TEST(ExportMessage, AStoppedBatchKeepsTheOldTitleAndNamesTheSystemsReason)
{
    ExportResult r = writing(2);
    r.stop("Cannot create /out/c(7-March-2001_09-05-02).jpg: No space left on device");
    auto m = exportMessage(r, {});
    ASSERT_TRUE(m);
    // A stop takes this title even with files written; the failure text gets a closing full stop,
    // and skips to report come after "Skipped before that:".
    EXPECT_EQ(m->title, "Error (Invalid Output-Directory)");
    EXPECT_EQ(m->text, "The Screenshot(s) could not be exported! Cannot create /out/c(7-March-2001_09-05-02).jpg: "
                       "No space left on device.\n"
                       "2 JPEG files were written. No screenshot was deleted.\n");

    r.skipped = {skip("a.bmp", SkipReason::NotBitmap)};
    m = exportMessage(r, r.skipped);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, "The Screenshot(s) could not be exported! Cannot create /out/c(7-March-2001_09-05-02).jpg: "
                       "No space left on device.\n"
                       "2 JPEG files were written. No screenshot was deleted.\n"
                       "\n"
                       "Skipped before that:\n"
                       "a.bmp: not a BMP picture\n");
}

} // namespace
