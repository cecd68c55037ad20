#include "core/Export.h"

#include "core/DateLocale.h"
#include "core/DateTime.h"
#include "core/EncodePipeline.h"
#include "core/Errors.h"
#include "core/ExportMessage.h"
#include "core/FileList.h"
#include "core/FileMoves.h"
#include "core/JpegDecoder.h"
#include "core/Picture.h"
#include "core/TimeSource.h"
#include "BmpWriter.h"
#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// A folder whose sync fails (some network and FUSE mounts report errors
// only there). The test binary's own fsync stands in for the C library's, so
// the export's calls come here; it fails only while a test asks it to.
namespace {
std::atomic<bool> failFolderSync{false};
}

extern "C" int fsync(int fd)
{
    struct stat st {};
    if (failFolderSync.load() && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

// The moment a screenshot is moved aside to be deleted: the test binary's own
// renameat2 stands in for the C library's, so a test can act as the game
// right before or right after that move.
namespace {
std::function<void(const std::string& from)> beforeSetAside;
std::function<void(const std::string& from)> afterSetAside;
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    const std::string target = to;
    const bool setAside = target.find("/.vistrel-") != std::string::npos && !target.ends_with(".tmp");
    if (setAside && beforeSetAside)
        beforeSetAside(from);
    const int result = static_cast<int>(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
    const int error = errno;
    if (setAside && result == 0 && afterSetAside)
        afterSetAside(from);
    errno = error;
    return result;
}

// The moment a file is first read: the test binary's own pread stands in for
// the C library's, so a test can write a screenshot anew while it is read.
namespace {
std::function<void(const std::string& path)> onFirstRead;
}

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset)
{
    if (onFirstRead) {
        char link[4096];
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link);
        if (n > 0) {
            auto hook = std::move(onFirstRead);
            onFirstRead = nullptr;
            hook(std::string(link, static_cast<std::size_t>(n)));
        }
    }
    return static_cast<ssize_t>(::syscall(SYS_pread64, fd, buffer, size, offset));
}

namespace fs = std::filesystem;
using namespace vistrel;
using vistrel::test::TempDir;

namespace {

std::int64_t utc(int y, int mo, int d, int h, int mi, int s)
{
    return daysFromCivil(y, mo, d) * 86'400 + (h * 60 + mi) * 60 + s;
}

// One hour east of UTC at every moment, whatever the machine's zone.
class FrozenClock : public TimeSource {
public:
    std::int64_t nowUtc() const override { return utc(2024, 6, 1, 12, 0, 0); }
    long utcOffsetAt(std::int64_t) const override { return 3600; }
};

DateLocale germanMonths()
{
    DateLocale loc = DateLocale::english();
    loc.longMonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                          "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    return loc;
}

// 09:05:03 local time; names show 09-05-02.
const std::int64_t kShotTime = utc(2001, 3, 7, 8, 5, 3);
const std::string kShotDate = "(7-März-2001_09-05-02)";

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Picture decodeFile(const fs::path& path)
{
    const std::string bytes = readAll(path);
    Picture p;
    decodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), p);
    return p;
}

std::string flatBmp(int width, int height, std::uint8_t grey = 128)
{
    return vistrel::test::makeBmp24(width, height,
                                    std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, grey));
}

// Noise compresses badly, so its JPEG is many kilobytes even for a small picture.
std::string noiseBmp(int width, int height)
{
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t state = 1;
    for (auto& b : bgr) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return vistrel::test::makeBmp24(width, height, bgr);
}

class Recorder : public ProgressSink, public StatusSink {
public:
    void setProgressMaximum(int maximum) override { events.push_back("max " + std::to_string(maximum)); }
    void addProgress(int delta) override { events.push_back("add " + std::to_string(delta)); }
    void setStatusText(const std::string& text) override { events.push_back("status" + text); }
    void fileExported(const std::string& screenshotPath, const std::string& jpegPath) override
    {
        events.push_back("exported " + fs::path(screenshotPath).filename().string() + " -> " +
                         fs::path(jpegPath).filename().string());
        std::error_code gone;
        sizeWhenReported[jpegPath] = fs::file_size(jpegPath, gone);
        if (onExported)
            onExported(screenshotPath);
    }

    // Runs once a JPEG is reported, while the batch goes on.
    std::function<void(const std::string& screenshotPath)> onExported;

    std::vector<std::string> events;
    std::map<std::string, std::uintmax_t> sizeWhenReported;
};

// A screenshot folder, an output folder and everything an export is run with.
struct Scene {
    Scene()
    {
        fs::create_directory(shots);
        fs::create_directory(out);
    }

    void shot(const std::string& name, const std::string& bytes, std::int64_t mtime = kShotTime, long ns = 0)
    {
        const std::string path = (shots / name).string();
        vistrel::test::writeFile(path, bytes);
        setMtime(path, mtime, ns);
    }
    static void setMtime(const std::string& path, std::int64_t seconds, long ns)
    {
        const timespec times[2] = {{static_cast<time_t>(seconds), ns}, {static_cast<time_t>(seconds), ns}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    void listAll()
    {
        list.setDirectory(shots.string());
        list.reread();
        list.markAll(true);
    }
    // As the main window does, the count of JPEG files goes on from batch to batch.
    ExportResult convert()
    {
        ExportResult result = ConvertSelected(list, out.string(), recorder, recorder, locale, clock, counted);
        counted += static_cast<std::int32_t>(result.written.size());
        return result;
    }
    std::int32_t counted = 0;
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < list.count(); ++i)
            names.push_back(list.entry(i));
        return names;
    }
    std::vector<std::string> marked() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < list.count(); ++i) {
            if (list.isMarked(i))
                names.push_back(list.entry(i));
        }
        return names;
    }
    std::vector<std::string> outNames() const
    {
        std::vector<std::string> names;
        if (fs::is_directory(out)) {
            for (const auto& e : fs::directory_iterator(out))
                names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    fs::path shots = dir.path() / "shots";
    fs::path out = dir.path() / "out";
    FileList list;
    Recorder recorder;
    FrozenClock clock;
    DateLocale locale = germanMonths();
};

// Runs fn in a forked child, so that it can lower the child's limits, and
// returns what fn returned (or the text of what it threw).
std::string inChild(const std::function<std::string()>& fn)
{
    const vistrel::test::ChildRun run = vistrel::test::runInChild([&]() -> std::string {
        try {
            return fn();
        } catch (const std::exception& e) {
            return std::string("unexpected ") + typeid(e).name() + ": " + e.what();
        }
    });
    return run.exited ? run.report : "child crashed";
}

TEST(ConvertSelected, NamesCarryPrefixAndLocalDateWithLocaleMonthAndKeepTheShotsTime)
{
    struct Case {
        const char* entry;
        std::int64_t mtime;
        const char* jpeg;
    };
    const Case cases[] = {
        {"crossfire0003.bmp", kShotTime, "crossfire0003(7-März-2001_09-05-02).jpg"},
        {"de_dust2.0003.bmp", utc(1999, 12, 31, 22, 59, 59), "de_dust2(31-Dezember-1999_23-59-58).jpg"},
        {"late.bmp", utc(2020, 1, 31, 23, 30, 1), "late(1-Februar-2020_00-30-00).jpg"},
        {"SHOT.BMP", utc(2107, 12, 31, 21, 0, 0), "SHOT(31-Dezember-2107_22-00-00).jpg"},
        {"no extension", kShotTime, ""}, // not a .bmp: not listed
    };
    Scene s;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        s.shot(c.entry, flatBmp(3, 2), c.mtime, 123'456'789);
        if (*c.jpeg != '\0')
            expected.push_back(c.jpeg);
    }
    s.listAll();
    const std::vector<std::string> written = s.convert().written;

    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(s.outNames(), expected);
    ASSERT_EQ(written.size(), expected.size());
    for (const Case& c : cases) {
        if (*c.jpeg == '\0')
            continue;
        SCOPED_TRACE(c.entry);
        const fs::path jpeg = s.out / c.jpeg;
        EXPECT_NE(std::find(written.begin(), written.end(), jpeg.string()), written.end());
        const Picture p = decodeFile(jpeg);
        EXPECT_EQ(p.width(), 3);
        EXPECT_EQ(p.height(), 2);
        // The exact last-write time, not the even second of the name.
        struct stat st {};
        ASSERT_EQ(::stat(jpeg.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, c.mtime);
        EXPECT_EQ(st.st_mtim.tv_nsec, 123'456'789);
    }
}

TEST(ConvertSelected, GoesFromLastToFirstCountsAcrossBatchesAndReportsEachCompleteFile)
{
    Scene s;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        s.shot(name, noiseBmp(16, 16));
    s.listAll();
    const std::vector<std::string> written = s.convert().written;

    const std::string jpeg = kShotDate + ".jpg";
    EXPECT_EQ(written, (std::vector<std::string>{(s.out / ("c" + jpeg)).string(), (s.out / ("b" + jpeg)).string(),
                                                 (s.out / ("a" + jpeg)).string()}));
    // A file is counted and reported once it is on disk, which may be after
    // later ones were read.
    EXPECT_EQ(s.recorder.events, (std::vector<std::string>{
                                     "max 3",
                                     "add 1",
                                     "add 1",
                                     "add 1",
                                     "status  1 Screenshots have been exported",
                                     "exported c.bmp -> c" + jpeg,
                                     "status  2 Screenshots have been exported",
                                     "exported b.bmp -> b" + jpeg,
                                     "status  3 Screenshots have been exported",
                                     "exported a.bmp -> a" + jpeg,
                                     "max 0",
                                 }));
    for (const auto& [path, size] : s.recorder.sizeWhenReported) {
        EXPECT_GT(size, 0u) << path;
        EXPECT_EQ(size, fs::file_size(path)) << path;
    }

    // Only the marked entry; the count goes on from the first batch.
    s.recorder.events.clear();
    s.list.markAll(false);
    s.list.mark(1, true);
    EXPECT_EQ(s.convert().written, std::vector<std::string>{(s.out / ("b" + jpeg)).string()});
    EXPECT_EQ(s.recorder.events, (std::vector<std::string>{
                                     "max 1",
                                     "add 1",
                                     "status  4 Screenshots have been exported",
                                     "exported b.bmp -> b" + jpeg,
                                     "max 0",
                                 }));
    EXPECT_EQ(s.counted, 4);
}

TEST(ConvertSelected, NothingMarkedWritesAndCountsNothing)
{
    Scene s;
    s.shot("a.bmp", flatBmp(2, 2));
    s.listAll();
    s.list.markAll(false);
    const ExportResult result = s.convert();
    EXPECT_TRUE(result.written.empty() && result.skipped.empty() && !result.stopped());
    EXPECT_EQ(s.recorder.events, (std::vector<std::string>{"max 0", "max 0"}));
    EXPECT_TRUE(s.outNames().empty());
    EXPECT_EQ(s.counted, 0);
}

// a, b and c are marked; c is done first, and the output side fails at b
// or, for a missing folder, at once.
TEST(ConvertSelected, OutputFailureStopsTheBatchNamesItsCauseAndLeavesNothingToDelete)
{
    // A name the file system cannot hold: the batch meets it at b, after c.
    const std::string longB = "b" + std::string(240, 'x');
    const std::string cName = "c" + kShotDate + ".jpg";
    struct Case {
        const char* what;
        std::function<void(Scene&)> arrange;
        std::string failure; // the failure's text after the output folder's path
        std::vector<std::string> outNames; // what the output folder holds afterwards
        std::vector<std::string> skipped;
    };
    const Case cases[] = {
        {"missing output folder", [](Scene& s) { fs::remove(s.out); },
         "/c" + kShotDate + ".jpg: No such file or directory", {}, {}},
        {"a file where the output folder should be",
         [](Scene& s) {
             fs::remove(s.out);
             vistrel::test::writeFile(s.out.string(), "not a folder");
         },
         "/c" + kShotDate + ".jpg: Not a directory", {}, {}},
        {"a JPEG name too long for the file system",
         [&](Scene& s) { fs::rename(s.shots / "b.bmp", s.shots / (longB + ".bmp")); },
         "/" + longB + kShotDate + ".jpg: File name too long", {cName}, {}},
        {"a skipped screenshot before the failure",
         [&](Scene& s) {
             s.shot("c.bmp", "not a picture");
             fs::rename(s.shots / "b.bmp", s.shots / (longB + ".bmp"));
         },
         "/" + longB + kShotDate + ".jpg: File name too long", {}, {"c.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
            s.shot(name, flatBmp(4, 4));
        c.arrange(s);
        s.listAll();
        const std::vector<std::string> before = s.entries();

        const ExportResult result = s.convert();
        EXPECT_TRUE(result.stopped());
        EXPECT_EQ(result.failure, "Cannot create " + s.out.string() + c.failure);
        std::vector<std::string> skipped;
        for (const SkippedScreenshot& k : result.skipped)
            skipped.push_back(k.entry);
        EXPECT_EQ(skipped, c.skipped);
        const bool cDone = std::find(c.outNames.begin(), c.outNames.end(), cName) != c.outNames.end();
        EXPECT_EQ(result.written.size(), cDone ? 1u : 0u);
        EXPECT_EQ(s.counted, cDone ? 1 : 0);
        EXPECT_EQ(s.recorder.events.back(), "max 0");
        // c's file was finished before the failure, and the caller hears of it.
        EXPECT_EQ(s.recorder.sizeWhenReported.count((s.out / cName).string()), cDone ? 1u : 0u);
        if (fs::is_directory(s.out)) {
            // Nothing half done is left, not even a temporary file.
            EXPECT_EQ(s.outNames(), c.outNames);
            if (cDone) {
                EXPECT_EQ(decodeFile(s.out / cName).width(), 4);
            }
        }
        // Nothing of a stopped batch is to be deleted, and nothing was.
        EXPECT_TRUE(s.marked().empty());
        DeleteExportedScreenshots(s.list, result);
        EXPECT_EQ(s.entries(), before);
    }
}

// Five screenshots, one of them bad: first, in the middle or last. The bad
// one is skipped whatever its fault; the others are exported, counted and
// left marked for deletion as if it were not there. One gone since the
// listing is not skipped: nobody needs to hear of it.
TEST(ConvertSelected, AScreenshotThatCannotBeReadIsSkippedAndTheBatchGoesOn)
{
    const std::string good = flatBmp(4, 4);
    std::string damaged = good;
    damaged[26] = 2; // two colour planes
    struct Kind {
        const char* what;
        std::function<void(Scene&, const std::string& name)> make; // after the listing
        std::optional<SkipReason> reason; // nullopt: gone
    };
    const auto write = [](std::string bytes) {
        return [bytes](Scene& s, const std::string& name) { s.shot(name, bytes); };
    };
    const Kind kinds[] = {
        {"cut short in its pixels", write(good.substr(0, good.size() - 5)), SkipReason::CutShort},
        {"only its header written", write(good.substr(0, 54)), SkipReason::CutShort},
        {"only its first byte written", write("B"), SkipReason::CutShort},
        {"zero length", write(""), SkipReason::Empty},
        {"a text file named .bmp", write("just some text\n"), SkipReason::NotBitmap},
        {"damaged", write(damaged), SkipReason::Damaged},
        {"dated before 1980",
         [&](Scene& s, const std::string& name) { s.shot(name, good, utc(1979, 12, 31, 12, 0, 0)); },
         SkipReason::BadDate},
        {"gone since the listing", [](Scene& s, const std::string& name) { fs::remove(s.shots / name); },
         std::nullopt},
    };
    const std::vector<std::string> names = {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"};
    for (const Kind& kind : kinds) {
        for (const std::string& bad : {names.front(), names[2], names.back()}) {
            SCOPED_TRACE(std::string(kind.what) + ", " + bad);
            Scene s;
            for (const std::string& name : names)
                s.shot(name, good);
            s.listAll();
            kind.make(s, bad);
            const std::string badBytes = fs::exists(s.shots / bad) ? readAll(s.shots / bad) : "";

            const ExportResult result = s.convert();
            EXPECT_FALSE(result.stopped()) << result.failure;
            if (kind.reason) {
                ASSERT_EQ(result.skipped.size(), 1u);
                EXPECT_EQ(result.skipped[0].entry, bad);
                EXPECT_EQ(result.skipped[0].path, (s.shots / bad).string());
                EXPECT_EQ(result.skipped[0].reason, *kind.reason);
                EXPECT_TRUE(result.skipped[0].stamp.has_value());
                EXPECT_TRUE(result.gone.empty());
            } else {
                EXPECT_TRUE(result.skipped.empty());
                EXPECT_EQ(result.gone, std::vector<std::string>{(s.shots / bad).string()});
                EXPECT_FALSE(exportMessage(result, result.skipped).has_value());
            }
            EXPECT_EQ(s.marked().size(), 4u);

            std::vector<std::string> expectedOut;
            for (const std::string& name : names) {
                if (name != bad)
                    expectedOut.push_back(fs::path(name).stem().string() + kShotDate + ".jpg");
            }
            EXPECT_EQ(s.outNames(), expectedOut);
            EXPECT_EQ(result.written.size(), 4u);
            EXPECT_EQ(s.counted, 4);
            EXPECT_EQ(s.recorder.sizeWhenReported.size(), 4u);
            EXPECT_EQ(std::count(s.recorder.events.begin(), s.recorder.events.end(), "add 1"), 5);

            DeleteSelectedFiles(s.list);
            if (!kind.reason) {
                EXPECT_TRUE(s.entries().empty());
            } else {
                EXPECT_EQ(s.entries(), std::vector<std::string>{bad});
                EXPECT_EQ(readAll(s.shots / bad), badBytes);
            }
        }
    }
}

// The same screenshot, exported once, is caught cut short later on with the
// same time (the game rewriting it, or a copy going on): its earlier JPEG
// file keeps its picture.
TEST(ConvertSelected, ASkippedScreenshotLeavesTheJpegOfAnEarlierExportAlone)
{
    Scene s;
    const std::string bmp = flatBmp(6, 6);
    s.shot("a.bmp", bmp);
    s.listAll();
    ASSERT_EQ(s.convert().written.size(), 1u);
    const fs::path jpeg = s.out / ("a" + kShotDate + ".jpg");
    const std::string before = readAll(jpeg);

    s.shot("a.bmp", bmp.substr(0, bmp.size() / 2));
    s.listAll();
    const ExportResult result = s.convert();
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].reason, SkipReason::CutShort);
    EXPECT_EQ(readAll(jpeg), before);
    EXPECT_EQ(s.outNames().size(), 1u);
}

// The output folder cannot be synced: the batch stops and nothing is
// reported or deleted, but the JPEG files already written and synced stay
// whole (a second try at the group must not take them for failed ones).
TEST(ConvertSelected, AFolderThatCannotBeSyncedStopsTheBatchAndKeepsTheFinishedFiles)
{
    Scene s;
    const std::string bmp = flatBmp(4, 4);
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        s.shot(name, bmp);
    s.listAll();
    failFolderSync = true;
    const ExportResult result = s.convert();
    failFolderSync = false;

    EXPECT_TRUE(result.stopped());
    EXPECT_NE(result.failure.find("Input/output error"), std::string::npos) << result.failure;
    EXPECT_TRUE(result.written.empty());
    EXPECT_TRUE(s.marked().empty());
    ASSERT_EQ(s.outNames().size(), 3u);
    for (const std::string& name : s.outNames()) {
        const std::string jpeg = readAll(s.out / name);
        Picture picture;
        ASSERT_NO_THROW(decodeJpeg(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), picture)) << name;
        EXPECT_EQ(picture.width(), 4) << name;
    }
}

// A pipe takes a listed screenshot's name after the list was read: it is
// skipped, as any file that is no bitmap, instead of the batch waiting on it
// for ever.
TEST(ConvertSelected, APipeInPlaceOfAScreenshotIsSkippedWithoutBlocking)
{
    Scene s;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        s.shot(name, flatBmp(4, 4));
    s.listAll();
    fs::remove(s.shots / "b.bmp");
    ASSERT_EQ(::mkfifo((s.shots / "b.bmp").c_str(), 0600), 0);

    const auto outcome = vistrel::test::childWithin([&] {
        const ExportResult result = s.convert();
        if (result.stopped())
            return "stopped: " + result.failure;
        std::string text = std::to_string(result.written.size()) + " written";
        for (const auto& skip : result.skipped)
            text += ", skipped " + skip.entry;
        return text;
    });
    EXPECT_EQ(outcome.value_or("blocked"), "2 written, skipped b.bmp");
    EXPECT_EQ(s.outNames(), (std::vector<std::string>{"a" + kShotDate + ".jpg", "c" + kShotDate + ".jpg"}));
}

// The folders change under a running batch. JPEG files are reported once a
// group of 32 is flushed, so with 34 screenshots s33 .. s02 are done and
// reported before s01 is due; the change happens before the batch or at that
// report. A screenshot that changes is skipped and s00 is still exported; an
// output folder that goes stops the batch at s01. No screenshot that still
// exists is touched either way.
TEST(ConvertSelected, FoldersChangingDuringTheBatch)
{
    constexpr int kShots = 34;
    auto shotName = [](int i) { return std::string(i < 10 ? "s0" : "s") + std::to_string(i) + ".bmp"; };
    struct Case {
        const char* what;
        bool beforeTheBatch; // else when s02's JPEG is reported
        std::function<void(Scene&)> change;
        std::optional<SkipReason> s01Skipped; // else the batch stops at s01, or s01 is gone
        bool s01Left;
        bool stops = false;
    };
    const Case cases[] = {
        {"s01 vanishes after the listing", true, [](Scene& s) { fs::remove(s.shots / "s01.bmp"); },
         std::nullopt, false},
        {"s01 is cut short after the listing", true, [](Scene& s) { fs::resize_file(s.shots / "s01.bmp", 100); },
         SkipReason::CutShort, true},
        {"s01 vanishes during the batch", false, [](Scene& s) { fs::remove(s.shots / "s01.bmp"); },
         std::nullopt, false},
        {"s01 is cut short during the batch", false, [](Scene& s) { fs::resize_file(s.shots / "s01.bmp", 100); },
         SkipReason::CutShort, true},
        {"the output folder is removed during the batch", false, [](Scene& s) { fs::remove_all(s.out); },
         std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        for (int i = 0; i < kShots; ++i)
            s.shot(shotName(i), flatBmp(8, 8));
        s.listAll();
        if (c.beforeTheBatch) {
            c.change(s);
        } else {
            s.recorder.onExported = [&](const std::string& shot) {
                if (fs::path(shot).filename() == "s02.bmp")
                    c.change(s);
            };
        }

        const ExportResult result = s.convert();
        EXPECT_EQ(s.recorder.events.back(), "max 0");
        EXPECT_EQ(fs::exists(s.shots / "s01.bmp"), c.s01Left);
        for (int i = 0; i < kShots; ++i) {
            if (i != 1) {
                EXPECT_EQ(readAll(s.shots / shotName(i)), flatBmp(8, 8)) << shotName(i);
            }
        }
        if (!c.stops) {
            EXPECT_FALSE(result.stopped());
            if (c.s01Skipped) {
                ASSERT_EQ(result.skipped.size(), 1u);
                EXPECT_EQ(result.skipped[0].reason, *c.s01Skipped);
            } else {
                EXPECT_TRUE(result.skipped.empty());
                EXPECT_EQ(result.gone, std::vector<std::string>{(s.shots / "s01.bmp").string()});
            }
            EXPECT_EQ(result.written.size(), static_cast<std::size_t>(kShots - 1));
            EXPECT_EQ(s.outNames().size(), static_cast<std::size_t>(kShots - 1));
            EXPECT_EQ(s.marked().size(), static_cast<std::size_t>(kShots - 1));
            EXPECT_EQ(decodeFile(s.out / ("s00" + kShotDate + ".jpg")).width(), 8);
        } else {
            EXPECT_EQ(result.failure.rfind("Cannot create " + (s.out / "s01").string(), 0), 0u) << result.failure;
            EXPECT_TRUE(result.skipped.empty());
            EXPECT_EQ(result.written.size(), static_cast<std::size_t>(kShots - 2));
            EXPECT_FALSE(fs::exists(s.out));
            EXPECT_TRUE(s.marked().empty());
        }
    }
}

TEST(ConvertSelected, ALongBatchReportsAndReturnsEveryFileOnce)
{
    Scene s;
    constexpr int kShots = 150;
    for (int i = 0; i < kShots; ++i)
        s.shot("s" + std::to_string(1000 + i) + ".bmp", flatBmp(1, 1));
    s.listAll();
    const std::vector<std::string> written = s.convert().written;
    ASSERT_EQ(written.size(), static_cast<std::size_t>(kShots));
    EXPECT_EQ(written.front(), (s.out / ("s" + std::to_string(1000 + kShots - 1) + kShotDate + ".jpg")).string());
    EXPECT_EQ(s.recorder.sizeWhenReported.size(), static_cast<std::size_t>(kShots));
    EXPECT_EQ(std::count_if(s.recorder.events.begin(), s.recorder.events.end(),
                            [](const std::string& e) { return e.rfind("exported ", 0) == 0; }),
              kShots);
    for (const std::string& path : written)
        EXPECT_GT(fs::file_size(path), 0u) << path;
}

TEST(ConvertSelected, ShotsOfTheSameSecondAndPrefixBothKeepTheirPicture)
{
    Scene s;
    s.shot("shot.1.bmp", flatBmp(2, 1), kShotTime);
    s.shot("shot.2.bmp", flatBmp(3, 1), kShotTime - 1); // the same even second
    s.listAll();
    const std::string first = "shot" + kShotDate + ".jpg";
    const std::string second = "shot" + kShotDate + " (2).jpg";
    EXPECT_EQ(s.convert().written, (std::vector<std::string>{(s.out / first).string(), (s.out / second).string()}));
    EXPECT_EQ(decodeFile(s.out / first).width(), 3);  // shot.2, written first
    EXPECT_EQ(decodeFile(s.out / second).width(), 2); // shot.1

    // A second export replaces both files of the first instead of adding more.
    s.listAll();
    s.convert();
    EXPECT_EQ(s.outNames(), (std::vector<std::string>{second, first}));
    EXPECT_EQ(decodeFile(s.out / first).width(), 3);
    EXPECT_EQ(decodeFile(s.out / second).width(), 2);
}

// A bitmap without pixels is a whole file, not one still being written.
TEST(ConvertSelected, PicturesWithoutPixelsGiveEmptyFilesAndThinOnesExportNormally)
{
    struct Case {
        const char* entry;
        std::string bmp;
        int width; // 0: an empty JPEG file
        int height;
    };
    const Case cases[] = {
        {"zero-width.bmp", flatBmp(0, 5), 0, 0},
        {"one-row.bmp", flatBmp(17, 1), 17, 1},
        {"one-column.bmp", flatBmp(1, 9), 1, 9},
    };
    Scene s;
    for (const Case& c : cases)
        s.shot(c.entry, c.bmp);
    s.listAll();
    EXPECT_EQ(s.convert().written.size(), std::size(cases));
    EXPECT_EQ(s.counted, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const fs::path jpeg = s.out / (fs::path(c.entry).stem().string() + kShotDate + ".jpg");
        if (c.width == 0) {
            ASSERT_TRUE(fs::exists(jpeg));
            EXPECT_EQ(fs::file_size(jpeg), 0u);
        } else {
            const Picture p = decodeFile(jpeg);
            EXPECT_EQ(p.width(), c.width);
            EXPECT_EQ(p.height(), c.height);
        }
    }
}

TEST(ConvertSelected, FullDiskFailsAndLeavesNoFinishedLookingJpeg)
{
    Scene s;
    s.shot("b.bmp", noiseBmp(64, 64)); // a JPEG of several kilobytes
    s.shot("c.bmp", flatBmp(1, 1));    // well under a kilobyte
    // What an earlier export left under b's name.
    vistrel::test::writeFile((s.out / ("b" + kShotDate + ".jpg")).string(), "earlier");
    s.listAll();
    const std::string report = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const ExportResult result = s.convert();
        return result.failure + " " + std::to_string(s.counted);
    });
    const fs::path b = s.out / ("b" + kShotDate + ".jpg");
    EXPECT_EQ(report, "Cannot write " + b.string() + ": File too large 1");
    // No name holds a piece of a picture: the earlier file is as it was, and
    // nothing of the new one is left.
    EXPECT_EQ(s.outNames(), (std::vector<std::string>{b.filename().string(), "c" + kShotDate + ".jpg"}));
    EXPECT_EQ(readAll(b), "earlier");
    EXPECT_EQ(decodeFile(s.out / ("c" + kShotDate + ".jpg")).width(), 1);
}

// A picture as wide as the reader allows makes libjpeg take about a megabyte
// of row buffers; an address-space limit that leaves less than that once the
// picture is read makes the encoder itself fail.
TEST(ConvertSelected, EncoderFailureStopsTheBatchBeforeItsFileIsCreated)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address-space limit cannot be set under a sanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "an address-space limit cannot be set under a sanitizer";
#endif
#endif
    constexpr int kWidth = 32768;
    constexpr int kHeight = 16;
    const auto exportUnderLimit = [] {
        vistrel::test::Bmp wide;
        wide.width = kWidth;
        wide.height = kHeight;
        wide.bpp = 8;
        wide.compression = vistrel::test::kBiRle8;
        wide.palette = {0x808080};
        wide.coloursUsed = 1;
        wide.raw = {0, 1}; // end of bitmap: every pixel takes colour 0
        Scene s;
        s.shot("wide.bmp", vistrel::test::build(wide));
        s.listAll();
        const std::string report = inChild([&] {
            std::ifstream statm("/proc/self/statm");
            rlim_t pages = 0;
            statm >> pages;
            const rlim_t picture = static_cast<rlim_t>(kWidth) * 3 * kHeight;
            const rlim_t limit = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + picture + (256 << 10);
            const rlimit as{limit, limit};
            ::setrlimit(RLIMIT_AS, &as);
            const ExportResult result = s.convert();
            return result.failure.substr(0, 13) + " " + std::to_string(result.skipped.size()) + " " +
                   std::to_string(s.counted);
        });
        return report + (s.outNames().empty() ? ", no file" : ", a file");
    };
    // In a freshly started copy of this program: one that has exported before
    // keeps the malloc arenas of the workers of those exports, whose address
    // space is reserved already, and malloc falls back on them once the
    // limit stops it, so the encoder would not fail.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::fputs(exportUnderLimit().c_str(), stderr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "^JPEG encoder: 0 0, no file$");
}

// A screenshot may be written to after its export; deleting it would lose
// the picture. Such screenshots come out of the export unmarked, and the
// deletion leaves them.
TEST(ConvertSelected, LeavesMarkedOnlyTheScreenshotsThatAreSafeToDelete)
{
    struct Case {
        const char* entry;
        std::string bmp;
        std::function<void(const std::string& path)> afterExport; // may be empty
        bool deleted;
    };
    const std::string picture = flatBmp(4, 4);
    const Case cases[] = {
        {"unchanged.bmp", picture, nullptr, true},
        {"appended-to.bmp", picture,
         [](const std::string& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "more"; }, false},
        {"rewritten-same-size.bmp", picture,
         [&](const std::string& p) {
             vistrel::test::writeFile(p, flatBmp(4, 4, 7));
             Scene::setMtime(p, kShotTime + 60, 0);
         },
         false},
        {"replaced.bmp", picture,
         [&](const std::string& p) {
             const std::string other = p + ".new";
             vistrel::test::writeFile(other, picture);
             Scene::setMtime(other, kShotTime, 0);
             fs::rename(other, p);
         },
         false},
    };
    Scene s;
    std::map<std::string, std::function<void(const std::string&)>> hooks;
    for (const Case& c : cases) {
        s.shot(c.entry, c.bmp);
        if (c.afterExport)
            hooks[(s.shots / c.entry).string()] = c.afterExport;
    }
    s.recorder.onExported = [&hooks](const std::string& shot) {
        if (hooks.count(shot))
            hooks[shot](shot);
    };
    s.listAll();
    EXPECT_EQ(s.convert().written.size(), std::size(cases));
    for (int i = 0; i < s.list.count(); ++i) {
        const auto c = std::find_if(std::begin(cases), std::end(cases),
                                    [&](const Case& k) { return s.list.entry(i) == k.entry; });
        ASSERT_NE(c, std::end(cases));
        EXPECT_EQ(s.list.isMarked(i), c->deleted) << c->entry;
    }

    DeleteSelectedFiles(s.list);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(s.shots / c.entry), !c.deleted) << c.entry;
}

// Screenshots are encoded ahead on several cores, yet everything a batch does
// that anyone can see is what one thread doing one screenshot after another
// does: the same files with the same bytes, created, counted and reported in
// the same order, the same screenshots skipped, the same failure at the same
// screenshot, and after a failure exactly the same files left. Each case runs
// without workers (the reference) and with 1, 2 and 4.
TEST(ConvertSelected, AnyNumberOfWorkersDoesWhatOneThreadDoes)
{
    struct Case {
        const char* what;
        int shots;
        std::function<void(Scene&)> arrange; // after the shots are written, before the listing
        std::function<void(Scene&, const std::string& reported)> onExported;
    };
    auto name = [](int i) { return std::string(i < 10 ? "s0" : "s") + std::to_string(i) + ".bmp"; };
    const Case cases[] = {
        {"every screenshot fine, one empty, two of the same second", 12,
         [](Scene& s) {
             s.shot("s04.bmp", "");
             s.shot("s07.bmp", noiseBmp(20, 10), kShotTime);
             s.shot("s07.x.bmp", noiseBmp(10, 20), kShotTime - 1);
         },
         nullptr},
        {"a screenshot in the middle is no picture", 12, [](Scene& s) { s.shot("s05.bmp", "hello"); }, nullptr},
        {"a screenshot in the middle is cut short", 12,
         [&](Scene& s) { s.shot("s06.bmp", noiseBmp(30, 30).substr(0, 900)); }, nullptr},
        {"the output side fails in the middle", 12,
         [](Scene& s) {
             const fs::path jpeg = s.out / ("s06" + kShotDate + ".jpg");
             vistrel::test::writeFile(jpeg.string(), "earlier");
             fs::permissions(jpeg, fs::perms::owner_read);
         },
         nullptr},
        {"a screenshot encoded ahead is cut short before its turn", 36, nullptr,
         [&](Scene& s, const std::string& reported) {
             if (fs::path(reported).filename() == name(4))
                 fs::resize_file(s.shots / name(3), 100);
         }},
        {"a screenshot encoded ahead is rewritten before its turn", 36, nullptr,
         [&](Scene& s, const std::string& reported) {
             if (fs::path(reported).filename() == name(4))
                 s.shot(name(2), flatBmp(5, 5, 9), kShotTime + 2);
         }},
        {"a screenshot read too early is finished before its turn", 36,
         [&](Scene& s) { s.shot(name(1), noiseBmp(30, 30).substr(0, 900)); },
         [&](Scene& s, const std::string& reported) {
             if (fs::path(reported).filename() == name(4))
                 s.shot(name(1), noiseBmp(30, 30));
         }},
    };

    struct Outcome {
        std::string failure;
        std::vector<std::string> events;
        std::vector<std::string> written;
        std::vector<std::string> skipped;
        std::map<std::string, std::string> files; // output folder: name -> bytes
        std::string marks;
        std::int32_t counted = 0;
        bool operator==(const Outcome&) const = default;
    };
    const int savedWorkers = EncodeWorkers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Outcome> outcomes;
        for (int workers : {0, 1, 2, 4}) {
            EncodeWorkers = workers;
            Scene s;
            for (int i = 0; i < c.shots; ++i)
                s.shot(name(i), noiseBmp(8 + i, 8));
            if (c.arrange)
                c.arrange(s);
            s.listAll();
            if (c.onExported)
                s.recorder.onExported = [&](const std::string& shot) { c.onExported(s, shot); };
            Outcome o;
            const ExportResult result = s.convert();
            // Texts name files below this run's own folder.
            const std::string here = s.dir.path().string();
            o.failure = result.failure;
            if (const auto at = o.failure.find(here); at != std::string::npos)
                o.failure.replace(at, here.size(), "<dir>");
            for (const std::string& path : result.written)
                o.written.push_back(fs::path(path).filename().string());
            for (const SkippedScreenshot& skipped : result.skipped)
                o.skipped.push_back(skipped.entry + " " + std::to_string(static_cast<int>(skipped.reason)));
            o.events = s.recorder.events;
            for (const std::string& n : s.outNames())
                o.files[n] = readAll(s.out / n);
            for (int i = 0; i < s.list.count(); ++i)
                o.marks += s.list.isMarked(i) ? 'x' : '.';
            o.counted = s.counted;
            outcomes.push_back(std::move(o));
        }
        EncodeWorkers = savedWorkers;
        ASSERT_FALSE(outcomes[0].files.empty());
        for (std::size_t k = 1; k < outcomes.size(); ++k) {
            SCOPED_TRACE("run " + std::to_string(k));
            EXPECT_EQ(outcomes[k].failure, outcomes[0].failure);
            EXPECT_EQ(outcomes[k].events, outcomes[0].events);
            EXPECT_EQ(outcomes[k].written, outcomes[0].written);
            EXPECT_EQ(outcomes[k].skipped, outcomes[0].skipped);
            EXPECT_EQ(outcomes[k].files, outcomes[0].files);
            EXPECT_EQ(outcomes[k].marks, outcomes[0].marks);
            EXPECT_EQ(outcomes[k].counted, outcomes[0].counted);
        }
    }
}

TEST(DeleteSelectedFiles, DeletesMarkedFilesButKeepsReadOnlyOnesAndRereads)
{
    Scene s;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "gone.bmp"})
        s.shot(name, flatBmp(2, 2));
    fs::permissions(s.shots / "a.bmp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    s.listAll();
    s.list.mark(2, false); // c.bmp
    s.convert();           // a read-only screenshot is still exported
    fs::remove(s.shots / "gone.bmp");
    s.shot("new.bmp", flatBmp(2, 2));

    DeleteSelectedFiles(s.list);

    EXPECT_TRUE(fs::exists(s.out / ("a" + kShotDate + ".jpg")));
    std::vector<std::string> entries;
    for (int i = 0; i < s.list.count(); ++i)
        entries.push_back(s.list.entry(i));
    EXPECT_EQ(entries, (std::vector<std::string>{"a.bmp", "c.bmp", "new.bmp"}));
    EXPECT_EQ(s.list.markedCount(), 0);
}

// The player's own deletion hands each file to a remover (the desktop's
// trash); what it could not take and is still there comes back to be asked
// about, a file gone meanwhile does not, and a write-protected one is not
// offered at all.
TEST(DeleteSelectedFiles, ReportsWhatTheRemoverCouldNotTake)
{
    Scene s;
    for (const char* name : {"kept.bmp", "taken.bmp", "gone.bmp", "locked.bmp"})
        s.shot(name, flatBmp(2, 2));
    fs::permissions(s.shots / "locked.bmp", fs::perms::owner_read);
    s.listAll();
    std::vector<std::string> offered;
    const auto kept = DeleteSelectedFiles(s.list, [&](const std::string& path) {
        offered.push_back(fs::path(path).filename().string());
        if (path.ends_with("taken.bmp"))
            return fs::remove(path);
        if (path.ends_with("gone.bmp"))
            fs::remove(path);
        return false;
    });
    EXPECT_EQ(offered, (std::vector<std::string>{"taken.bmp", "kept.bmp", "gone.bmp"}));
    EXPECT_EQ(kept, (std::vector<std::string>{(s.shots / "kept.bmp").string()}));
    EXPECT_EQ(s.list.count(), 2);

    DeleteFiles({(s.shots / "kept.bmp").string(), (s.shots / "locked.bmp").string()});
    EXPECT_FALSE(fs::exists(s.shots / "kept.bmp"));
    EXPECT_TRUE(fs::exists(s.shots / "locked.bmp"));
}

TEST(DeleteSelectedFiles, FailsWhenTheFolderCannotBeReadAgain)
{
    Scene s;
    s.shot("a.bmp", flatBmp(2, 2));
    s.listAll();
    fs::rename(s.shots, s.dir.path() / "moved");
    EXPECT_THROW(DeleteSelectedFiles(s.list), InOutError);
    EXPECT_TRUE(fs::exists(s.dir.path() / "moved" / "a.bmp"));
}

// The middle pixel's grey of a JPEG file, or -1 when it does not decode.
int greyOf(const fs::path& jpeg)
{
    try {
        const Picture p = decodeFile(jpeg);
        return p.pixels().empty() ? -1 : p.pixels()[p.pixels().size() / 2];
    } catch (const Error&) {
        return -1;
    }
}

bool near(int grey, int expected)
{
    return grey >= expected - 4 && grey <= expected + 4;
}

// A process id that no process has: a child that has ended and been reaped.
pid_t pidOfAnEndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// What stands at the JPEG name decides where the new picture goes: another
// picture, whatever it is, stays and the new one takes the next name; the
// same picture is taken as it is; a link is replaced, never followed.
TEST(ConvertSelected, ANameHoldingAnotherPictureKeepsItAndLinksAreNeverFollowed)
{
    const std::string name = "de_dust0000" + kShotDate + ".jpg";
    const std::string next = "de_dust0000" + kShotDate + " (2).jpg";
    struct Case {
        const char* what;
        std::function<void(Scene&)> arrange;
        std::string pictureAt; // the name that gets the new picture
        std::vector<std::string> outNames;
    };
    const Case cases[] = {
        {"nothing there", [](Scene&) {}, name, {name}},
        {"another picture of an earlier export",
         [&](Scene& s) { vistrel::test::writeFile((s.out / name).string(), "earlier"); }, next, {name, next}},
        {"another picture, write-protected",
         [&](Scene& s) {
             vistrel::test::writeFile((s.out / name).string(), "earlier");
             fs::permissions(s.out / name, fs::perms::owner_read);
         },
         next, {name, next}},
        {"a folder", [&](Scene& s) { fs::create_directory(s.out / name); }, next, {name, next}},
        {"the same picture, exported before", [&](Scene& s) { s.listAll(), s.convert(); }, name, {name}},
        {"a link to a file outside the folder",
         [&](Scene& s) {
             vistrel::test::writeFile((s.dir.path() / "victim").string(), "victim");
             fs::create_symlink(s.dir.path() / "victim", s.out / name);
         },
         name, {name}},
        {"a link to nowhere", [&](Scene& s) { fs::create_symlink(s.dir.path() / "nowhere", s.out / name); }, name,
         {name}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        s.shot("de_dust0000.bmp", flatBmp(4, 4, 60));
        c.arrange(s);
        s.listAll();
        const ExportResult result = s.convert();
        ASSERT_FALSE(result.stopped()) << result.failure;
        EXPECT_EQ(result.written, std::vector<std::string>{(s.out / c.pictureAt).string()});
        std::vector<std::string> outNames = c.outNames;
        std::sort(outNames.begin(), outNames.end());
        EXPECT_EQ(s.outNames(), outNames);
        EXPECT_FALSE(fs::is_symlink(s.out / c.pictureAt));
        EXPECT_TRUE(near(greyOf(s.out / c.pictureAt), 60)) << greyOf(s.out / c.pictureAt);
        if (c.pictureAt == next && fs::is_regular_file(s.out / name)) {
            EXPECT_EQ(readAll(s.out / name), "earlier");
        }
        if (fs::exists(s.dir.path() / "victim")) {
            EXPECT_EQ(readAll(s.dir.path() / "victim"), "victim");
        }
        EXPECT_EQ(s.list.markedCount(), 1);
    }
}

// The game names a screenshot after the first free number, so once one is
// exported and deleted the next gets its name, often within the same two
// seconds that the JPEG name shows.
TEST(ConvertSelected, AScreenshotNameTheGameReusesKeepsBothPictures)
{
    Scene s;
    s.shot("de_dust0000.bmp", flatBmp(4, 4, 40));
    s.listAll();
    DeleteExportedScreenshots(s.list, s.convert());
    EXPECT_EQ(s.list.count(), 0);
    s.shot("de_dust0000.bmp", flatBmp(4, 4, 200), kShotTime - 1);
    s.listAll();
    DeleteExportedScreenshots(s.list, s.convert());
    EXPECT_EQ(s.list.count(), 0);

    const std::string first = "de_dust0000" + kShotDate + ".jpg";
    const std::string second = "de_dust0000" + kShotDate + " (2).jpg";
    EXPECT_EQ(s.outNames(), (std::vector<std::string>{second, first}));
    EXPECT_TRUE(near(greyOf(s.out / first), 40));
    EXPECT_TRUE(near(greyOf(s.out / second), 200));
}

TEST(ConvertSelected, RemovesOnlyTheTemporaryFilesItsKindLeftBehind)
{
    Scene s;
    s.shot("a.bmp", flatBmp(2, 2));
    const std::string ended = std::to_string(pidOfAnEndedProcess());
    const std::vector<std::string> kept = {
        ".vistrel-1-abcdefABCDEF.tmp",                // a process that still runs
        ".vistrel-" + ended + "-abcdef.tmp",          // not the pattern
        ".vistrel-" + ended + "-abcdefABCDEF.tmp.jpg", // not the pattern
        ".vistrel-notes.tmp",
        "notes.tmp",
        ".vistrel-" + ended + "-linkABCDEFGH.tmp",     // a link, not a file
        ".vistrel-" + ended + "-folderABCDEF.tmp",     // a folder
    };
    for (const std::string& name : kept) {
        if (name.find("link") != std::string::npos)
            fs::create_symlink(s.dir.path() / "victim", s.out / name);
        else if (name.find("folder") != std::string::npos)
            fs::create_directory(s.out / name);
        else
            vistrel::test::writeFile((s.out / name).string(), "keep");
    }
    vistrel::test::writeFile((s.out / (".vistrel-" + ended + "-abcdefABCDEF.tmp")).string(), "half a picture");
    s.listAll();
    ASSERT_FALSE(s.convert().stopped());

    std::vector<std::string> expected = kept;
    expected.push_back("a" + kShotDate + ".jpg");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(s.outNames(), expected);
}

// The output folder goes away while the batch runs (a player tidies up, a
// drive is unplugged): syncing a file that no folder holds still succeeds,
// so every JPEG is looked for under its name before anything is deleted.
TEST(ConvertSelected, AnOutputFolderRemovedDuringTheBatchDeletesNothing)
{
    constexpr int kShots = 40; // more than one group of files synced together
    struct Case {
        const char* what;
        int removeAtReport; // the JPEG whose report removes the folder, from 1
        bool recreate;      // an empty folder of the same name takes its place
    };
    const Case cases[] = {
        {"after the first JPEG", 1, false},
        {"after the last JPEG", kShots, false},
        {"after the last JPEG, with a new folder in its place", kShots, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        for (int i = 0; i < kShots; ++i)
            s.shot("s" + std::to_string(100 + i) + ".bmp", flatBmp(2, 2));
        int reports = 0;
        s.recorder.onExported = [&](const std::string&) {
            if (++reports == c.removeAtReport) {
                fs::remove_all(s.out);
                if (c.recreate)
                    fs::create_directory(s.out);
            }
        };
        s.listAll();
        const ExportResult result = s.convert();
        EXPECT_TRUE(result.stopped());
        EXPECT_NE(result.failure.find(s.out.string()), std::string::npos) << result.failure;
        EXPECT_EQ(s.list.markedCount(), 0);
        DeleteExportedScreenshots(s.list, result);
        EXPECT_EQ(s.list.count(), kShots);
    }
}

TEST(DeleteExportedScreenshots, NothingIsDeletedWhenAJpegIsNoLongerAsWritten)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& jpeg)> change;
    };
    const Case cases[] = {
        {"removed", [](const fs::path& jpeg) { fs::remove(jpeg); }},
        {"replaced by another file", [](const fs::path& jpeg) {
             const fs::path other = jpeg.string() + ".other";
             fs::copy_file(jpeg, other);
             fs::rename(other, jpeg);
         }},
        {"cut short", [](const fs::path& jpeg) { fs::resize_file(jpeg, 10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        s.shot("a.bmp", flatBmp(2, 2));
        s.shot("b.bmp", flatBmp(2, 2, 9));
        s.listAll();
        const ExportResult result = s.convert();
        ASSERT_EQ(result.written.size(), 2u);
        c.change(result.written.back());
        EXPECT_THROW(DeleteExportedScreenshots(s.list, result), StreamWriteError);
        EXPECT_EQ(s.entries(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    }
}

// Between "this is the version that was exported" and its deletion the game
// may write it anew. Whenever that happens, the version deleted is only ever
// the one exported; any other is kept under its name, or beside a screenshot
// that the game wrote under that name meanwhile.
TEST(DeleteExportedScreenshots, DeletesOnlyTheVersionThatWasExported)
{
    const std::string exported = flatBmp(4, 4, 50);
    const std::string newer = flatBmp(4, 4, 150);
    struct Case {
        const char* what;
        std::function<void(Scene&, const std::string& path, int& fd)> act;
        std::map<std::string, std::string> after; // the shots folder afterwards: name -> content
    };
    const auto rewrite = [&](const std::string& path) {
        const std::string other = path + ".new";
        vistrel::test::writeFile(other, newer);
        fs::rename(other, path);
    };
    const Case cases[] = {
        {"unchanged", nullptr, {}},
        {"rewritten between the check and the deletion",
         [&](Scene& s, const std::string& path, int&) {
             vistrel::test::writeFile(path, newer);
             s.list.markAll(true); // as if the check had passed just before
         },
         {{"shot.bmp", newer}}},
        {"replaced just before it is moved aside",
         [&](Scene&, const std::string&, int&) { beforeSetAside = [&](const std::string& p) { rewrite(p); }; },
         {{"shot.bmp", newer}}},
        {"written on through an open file once it is aside",
         [&](Scene&, const std::string& path, int& fd) {
             fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
             afterSetAside = [&fd](const std::string&) { (void)!::write(fd, "more", 4); };
         },
         {{"shot.bmp", exported + "more"}}},
        {"a new screenshot at its name once it is aside",
         [&](Scene&, const std::string&, int&) {
             afterSetAside = [&](const std::string& p) { vistrel::test::writeFile(p, newer); };
         },
         {{"shot.bmp", newer}}},
        {"a new screenshot at its name, and the old one written on",
         [&](Scene&, const std::string& path, int& fd) {
             fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
             afterSetAside = [&](const std::string& p) {
                 vistrel::test::writeFile(p, newer);
                 (void)!::write(fd, "more", 4);
             };
         },
         {{"shot.bmp", newer}, {"shot (2).bmp", exported + "more"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        s.shot("shot.bmp", exported);
        s.listAll();
        const ExportResult result = s.convert();
        ASSERT_EQ(result.written.size(), 1u);
        int fd = -1;
        if (c.act)
            c.act(s, (s.shots / "shot.bmp").string(), fd);
        DeleteExportedScreenshots(s.list, result);
        beforeSetAside = nullptr;
        afterSetAside = nullptr;
        if (fd >= 0)
            ::close(fd);

        std::map<std::string, std::string> after;
        for (const auto& e : fs::directory_iterator(s.shots))
            after[e.path().filename().string()] = readAll(e.path());
        EXPECT_EQ(after, c.after);
        EXPECT_TRUE(near(greyOf(result.written[0]), 50));
    }
}

// A deletion killed between moving a screenshot aside and deleting it leaves
// it under a hidden name; the next deletion in that folder gives it back.
// Whether the kernel grants read leases on files in `dir` (local file
// systems do; FUSE and network ones do not).
bool grantsLeases(const fs::path& dir)
{
    const std::string probe = (dir / "lease-probe").string();
    vistrel::test::writeFile(probe, "x");
    const int fd = ::open(probe.c_str(), O_RDONLY);
    const bool granted = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    if (granted)
        (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
    if (fd >= 0)
        ::close(fd);
    fs::remove(probe);
    return granted;
}

// Changes that the file's stamp cannot show: a file system that keeps times
// to the second or two (FAT, exFAT) lets a rewrite at the same size keep
// device, inode, size and time, here put back by hand; a writer that opened
// the screenshot before it was moved aside can write into it after any
// check. Either way the screenshot stays, and only the version exported is
// ever deleted.
TEST(DeleteExportedScreenshots, KeepsAChangeTheStampCannotShow)
{
    const std::string exported = flatBmp(4, 4, 50);
    const std::string newer = flatBmp(4, 4, 150);
    ASSERT_EQ(exported.size(), newer.size());
    struct Case {
        const char* what;
        bool needsLeases;
        std::function<void(const std::string& path, int& fd)> act;
        std::string after; // shot.bmp afterwards, "" when deleted
    };
    const auto rewriteInPlace = [&](const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, newer.data(), newer.size(), 0), static_cast<ssize_t>(newer.size()));
        ::close(fd);
        Scene::setMtime(path, kShotTime, 0);
    };
    const Case cases[] = {
        {"unchanged", false, nullptr, ""},
        {"rewritten at the same size, its time put back", false,
         [&](const std::string& path, int&) { rewriteInPlace(path); }, newer},
        {"the same, once it is aside", false,
         [&](const std::string&, int&) {
             afterSetAside = [&](const std::string& p) {
                 for (const auto& e : fs::directory_iterator(fs::path(p).parent_path())) {
                     if (e.path().filename().string().starts_with(".vistrel-"))
                         rewriteInPlace(e.path().string());
                 }
             };
         },
         newer},
        {"held open for writing across the deletion", true,
         [&](const std::string& path, int& fd) { fd = ::open(path.c_str(), O_WRONLY); }, exported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        if (c.needsLeases && !grantsLeases(s.shots)) {
            std::printf("skipped \"%s\": %s grants no read leases\n", c.what, s.shots.c_str());
            continue;
        }
        s.shot("shot.bmp", exported);
        s.listAll();
        const ExportResult result = s.convert();
        ASSERT_EQ(result.written.size(), 1u);
        const std::string path = (s.shots / "shot.bmp").string();
        int fd = -1;
        if (c.act)
            c.act(path, fd);
        DeleteExportedScreenshots(s.list, result);
        afterSetAside = nullptr;
        if (fd >= 0)
            ::close(fd);
        if (c.after.empty()) {
            EXPECT_FALSE(fs::exists(path));
        } else {
            EXPECT_EQ(readAll(path), c.after);
        }
        EXPECT_EQ(s.entries(), c.after.empty() ? std::vector<std::string>{} : std::vector<std::string>{"shot.bmp"});
        EXPECT_TRUE(near(greyOf(result.written[0]), 50));
    }
}

// A JPEG file of another user at the name holding the very same picture is
// not taken as this screenshot's: that user may remove it once the
// screenshot is gone. The export writes its own under " (2)".
TEST(ConvertSelected, AnotherUsersCopyOfThePictureIsNotTakenAsOurs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    Scene s;
    s.shot("shot.bmp", flatBmp(4, 4, 80));
    s.listAll();
    const ExportResult first = s.convert();
    ASSERT_EQ(first.written.size(), 1u);
    const std::string theirs = first.written[0];
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);

    s.listAll();
    const ExportResult second = s.convert();
    ASSERT_EQ(second.written.size(), 1u);
    const std::string ours = (s.out / ("shot" + kShotDate + " (2).jpg")).string();
    EXPECT_EQ(second.written[0], ours);
    struct stat st {};
    ASSERT_EQ(::stat(ours.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(readAll(ours), readAll(theirs));

    // Given back to us, the same file is ours again and nothing new is written.
    ASSERT_EQ(::chown(theirs.c_str(), 0, 0), 0);
    fs::remove(ours);
    s.listAll();
    EXPECT_EQ(s.convert().written, std::vector<std::string>{theirs});
    EXPECT_EQ(s.outNames().size(), 1u);
}

TEST(DeleteExportedScreenshots, GivesBackWhatAKilledDeletionLeftAside)
{
    Scene s;
    const std::string ended = std::to_string(pidOfAnEndedProcess());
    vistrel::test::writeFile((s.shots / (".vistrel-" + ended + ".old.bmp")).string(), "left aside");
    vistrel::test::writeFile((s.shots / (".vistrel-" + ended + ".taken.bmp")).string(), "left aside too");
    vistrel::test::writeFile((s.shots / "taken.bmp").string(), "written since");
    vistrel::test::writeFile((s.shots / ".vistrel-1.running.bmp").string(), "a running process's");
    s.shot("new.bmp", flatBmp(2, 2));
    s.listAll();
    DeleteExportedScreenshots(s.list, s.convert());

    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(s.shots))
        after[e.path().filename().string()] = readAll(e.path());
    EXPECT_EQ(after, (std::map<std::string, std::string>{{".vistrel-1.running.bmp", "a running process's"},
                                                         {"old.bmp", "left aside"},
                                                         {"taken (2).bmp", "left aside too"},
                                                         {"taken.bmp", "written since"}}));
    EXPECT_EQ(s.entries(), (std::vector<std::string>{"old.bmp", "taken (2).bmp", "taken.bmp"}));
}

// Two deletions killed while the same screenshot lay aside leave two copies
// of it; given back both, the one picture would be exported twice, the
// second time under " (2)". A copy is only dropped for one at its name with
// the same bytes and the same last write.
TEST(DeleteExportedScreenshots, GivesBackOneCopyOfAScreenshotLeftAsideTwice)
{
    Scene s;
    const std::string picture = flatBmp(4, 4, 90);
    const auto aside = [&](pid_t pid, const std::string& name, const std::string& bytes, std::int64_t mtime) {
        const fs::path path = s.shots / (".vistrel-" + std::to_string(pid) + "." + name);
        vistrel::test::writeFile(path.string(), bytes);
        Scene::setMtime(path.string(), mtime, 0);
    };
    aside(pidOfAnEndedProcess(), "twice.bmp", picture, kShotTime);
    aside(pidOfAnEndedProcess(), "twice.bmp", picture, kShotTime);
    // The same bytes taken at another moment, and another picture: both kept.
    s.shot("later.bmp", picture, kShotTime);
    aside(pidOfAnEndedProcess(), "later.bmp", picture, kShotTime + 1);
    s.shot("other.bmp", flatBmp(4, 4, 91), kShotTime);
    aside(pidOfAnEndedProcess(), "other.bmp", picture, kShotTime);
    s.shot("new.bmp", flatBmp(2, 2));
    // Only new.bmp is exported: the others stay at their names.
    s.list.setDirectory(s.shots.string());
    s.list.reread();
    const std::vector<std::string> entries = s.entries();
    s.list.mark(static_cast<int>(std::find(entries.begin(), entries.end(), "new.bmp") - entries.begin()), true);
    DeleteExportedScreenshots(s.list, s.convert());

    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(s.shots))
        after[e.path().filename().string()] = readAll(e.path());
    EXPECT_EQ(after, (std::map<std::string, std::string>{{"later (2).bmp", picture},
                                                         {"later.bmp", picture},
                                                         {"other (2).bmp", picture},
                                                         {"other.bmp", flatBmp(4, 4, 91)},
                                                         {"twice.bmp", picture}}));
}

// The game writes a screenshot anew, in place, while the export reads it:
// its rows may then come from two pictures, so it is skipped for the next
// export, as a screenshot still being written, never exported torn.
TEST(ConvertSelected, AScreenshotWrittenWhileItIsReadIsLeftForTheNextExport)
{
    const int savedWorkers = EncodeWorkers;
    EncodeWorkers = 0; // the batch's own thread reads it
    Scene s;
    s.shot("shot.bmp", flatBmp(64, 64, 40));
    s.listAll();
    const std::string path = (s.shots / "shot.bmp").string();
    onFirstRead = [&](const std::string&) {
        const int fd = ::open(path.c_str(), O_WRONLY);
        const std::string newer = flatBmp(64, 64, 200);
        (void)!::pwrite(fd, newer.data(), newer.size(), 0);
        ::close(fd);
    };
    const ExportResult result = s.convert();
    onFirstRead = nullptr;
    EncodeWorkers = savedWorkers;

    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].reason, SkipReason::Changing);
    EXPECT_TRUE(mayStillBeWritten(result.skipped[0].reason));
    EXPECT_TRUE(result.written.empty());
    EXPECT_TRUE(s.outNames().empty());
    DeleteExportedScreenshots(s.list, result);
    EXPECT_TRUE(fs::exists(path));
    // The next export takes it whole.
    s.listAll();
    const ExportResult next = s.convert();
    ASSERT_EQ(next.written.size(), 1u);
    EXPECT_TRUE(near(greyOf(next.written[0]), 200));
}

} // namespace
