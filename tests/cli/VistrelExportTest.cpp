// Runs the built vistrel-export on real folders and looks at what it leaves,
// prints and returns.
#include "core/Errors.h"
#include "core/JpegDecoder.h"
#include "core/Picture.h"
#include "core/Version.h"
#include "BmpWriter.h"
#include "ExportProcess.h"
#include "FakeSteam.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using vistrel::test::TempDir;

namespace {

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

using Program = vistrel::test::ExportProcess;
using Result = vistrel::test::ExportProcess::Ended;

Result run(const std::vector<std::string>& args)
{
    return Program(args).wait();
}

struct Folders {
    Folders()
    {
        fs::create_directory(shots);
        fs::create_directory(out);
    }
    // Every screenshot is dated 7 March 2001, 09:05:02 UTC.
    void shot(const std::string& name,
              const std::string& bytes = vistrel::test::makeBmp24(2, 2, std::vector<std::uint8_t>(12, 200))) const
    {
        const std::string path = (shots / name).string();
        vistrel::test::writeFile(path, bytes);
        const timespec t{983'955'902, 0};
        const timespec times[2] = {t, t};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    std::string jpeg(const std::string& prefix) const
    {
        return (out / (prefix + "(7-March-2001_09-05-02).jpg")).string();
    }

    TempDir dir;
    fs::path shots = dir.path() / "shots";
    fs::path out = dir.path() / "out";
};

TEST(VistrelExport, ExportsEveryScreenshotAndPrintsEachJpegPath)
{
    Folders f;
    f.shot("a.bmp");
    f.shot("b.bmp");
    const Result r = run({f.shots.string(), f.out.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(linesOf(r.out), (std::vector<std::string>{f.jpeg("b"), f.jpeg("a")}));
    EXPECT_EQ(r.err, ""); // no progress bar: stderr is no terminal here
    EXPECT_TRUE(fs::exists(f.shots / "a.bmp") && fs::exists(f.shots / "b.bmp"));
    EXPECT_GT(fs::file_size(f.jpeg("a")), 0u);
}

TEST(VistrelExport, DeleteRemovesExactlyTheExportedScreenshots)
{
    Folders f;
    f.shot("a.bmp");
    f.shot("b.BMP");
    f.shot("kept.bmp");
    fs::permissions(f.shots / "kept.bmp", fs::perms::owner_read);
    // Just created by the game, not yet written: its picture is still to come.
    f.shot("new.bmp", "");
    vistrel::test::writeFile((f.shots / "notes.txt").string(), "not a screenshot");

    const Result r = run({"--delete", f.shots.string(), f.out.string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "vistrel-export: skipped new.bmp: empty: it may still be being written\n");
    EXPECT_EQ(linesOf(r.out).size(), 3u);
    for (const char* prefix : {"a", "b", "kept"})
        EXPECT_TRUE(fs::exists(f.jpeg(prefix))) << prefix;
    EXPECT_FALSE(fs::exists(f.jpeg("new")));
    EXPECT_FALSE(fs::exists(f.shots / "a.bmp"));
    EXPECT_FALSE(fs::exists(f.shots / "b.BMP"));
    EXPECT_TRUE(fs::exists(f.shots / "kept.bmp"));
    EXPECT_TRUE(fs::exists(f.shots / "new.bmp"));
    EXPECT_TRUE(fs::exists(f.shots / "notes.txt"));
}

// A bad screenshot sorted first, in the middle and last: the others are
// exported and deleted, the bad ones stay and are named with the reason.
TEST(VistrelExport, BadScreenshotsAreSkippedNamedAndKept)
{
    Folders f;
    f.shot("0cut.bmp", "BM cut short");
    f.shot("a.bmp");
    f.shot("m-notes.bmp", "just some text\n");
    f.shot("n.bmp");
    const std::string whole = vistrel::test::makeBmp24(4, 4, std::vector<std::uint8_t>(48, 9));
    f.shot("z-half.bmp", whole.substr(0, whole.size() - 10));

    const Result r = run({"--delete", f.shots.string(), f.out.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(linesOf(r.out), (std::vector<std::string>{f.jpeg("n"), f.jpeg("a")}));
    EXPECT_EQ(r.err, "vistrel-export: skipped z-half.bmp: cut short: it may still be being written\n"
                     "vistrel-export: skipped m-notes.bmp: not a BMP picture\n"
                     "vistrel-export: skipped 0cut.bmp: cut short: it may still be being written\n");
    for (const char* name : {"0cut.bmp", "m-notes.bmp", "z-half.bmp"})
        EXPECT_TRUE(fs::exists(f.shots / name)) << name;
    for (const char* name : {"a.bmp", "n.bmp"})
        EXPECT_FALSE(fs::exists(f.shots / name)) << name;
}

// The colour in the middle of a JPEG file's picture, as blue, green, red.
std::vector<int> jpegColour(const std::string& path)
{
    const std::string bytes = readAll(path);
    vistrel::Picture p;
    vistrel::decodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), p);
    if (p.pixels().size() < 3)
        return {};
    return {p.pixels()[0], p.pixels()[1], p.pixels()[2]};
}

bool near(const std::vector<int>& colour, const std::vector<int>& expected)
{
    if (colour.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < colour.size(); ++i) {
        if (std::abs(colour[i] - expected[i]) > 8)
            return false;
    }
    return true;
}

TEST(VistrelExport, TakesTheGameFoldersOfASteamInstallation)
{
    Folders f;
    const vistrel::test::FakeSteam steam(f.dir.path() / "steam");
    steam.game("valve");
    steam.game("cstrike");
    // The same map and second in two games, each its own picture.
    steam.shot("valve/de_dust20000.bmp", 250, 10, 10);
    steam.shot("cstrike/de_dust20000.bmp", 10, 10, 250);
    steam.shot("valve/c1a00035.bmp", 10, 250, 10);
    steam.shot("root.bmp", 128, 128, 128);
    steam.shot("platform/config.bmp"); // no game folder

    // The old way: Half-Life's own screenshots only.
    const Result plain = run({"--no-game-folders", "--delete", steam.str(), f.out.string()});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(linesOf(plain.out), std::vector<std::string>{f.jpeg("root")});
    EXPECT_FALSE(fs::exists(steam.file("root.bmp")));
    steam.shot("root.bmp", 128, 128, 128);

    // Entries from the last to the first: valve, then Half-Life itself,
    // then cstrike, whose name valve's picture already took.
    const Result r = run({"--delete", steam.str(), f.out.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string twice = (f.out / "de_dust20000(7-March-2001_09-05-02) (2).jpg").string();
    EXPECT_EQ(linesOf(r.out), (std::vector<std::string>{f.jpeg("de_dust20000"), f.jpeg("c1a00035"), f.jpeg("root"),
                                                         twice}));
    EXPECT_TRUE(near(jpegColour(f.jpeg("de_dust20000")), {250, 10, 10}));
    EXPECT_TRUE(near(jpegColour(twice), {10, 10, 250}));
    EXPECT_TRUE(near(jpegColour(f.jpeg("c1a00035")), {10, 250, 10}));
    EXPECT_TRUE(near(jpegColour(f.jpeg("root")), {128, 128, 128}));
    for (const char* gone : {"valve/de_dust20000.bmp", "cstrike/de_dust20000.bmp", "valve/c1a00035.bmp", "root.bmp"})
        EXPECT_FALSE(fs::exists(steam.file(gone))) << gone;
    EXPECT_TRUE(fs::exists(steam.file("platform/config.bmp")));
    EXPECT_TRUE(fs::exists(steam.file("valve/liblist.gam")));
}

TEST(VistrelExport, WrongArgumentsShowTheUsage)
{
    Folders f;
    f.shot("a.bmp");
    const std::string s = f.shots.string();
    const std::string o = f.out.string();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {s},
        {s, o, "extra"},
        {"--every", "0", s, o},
        {"--every", "61", s, o},
        {"--every", "5x", s, o},
        {"--every=", s, o},
        {s, o, "--every"},
        {"--bogus", s, o},
        {s, ""},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args)
            shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        const Result r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: vistrel-export"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_empty(f.out));
}

TEST(VistrelExport, HelpExplainsOnStdout)
{
    const Result r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* word : {"usage: vistrel-export", "--delete", "--every MINUTES", "--no-game-folders", "liblist.gam",
                             "--version", "Exit status"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST(VistrelExport, VersionIsAllItDoes)
{
    Folders f;
    f.shot("a.bmp");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"},
                                                 {"--delete", f.shots.string(), f.out.string(), "--version"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "vistrel-export " VISTREL_VERSION "\n");
        EXPECT_EQ(r.err, "");
    }
    EXPECT_TRUE(fs::exists(f.shots / "a.bmp"));
    EXPECT_TRUE(fs::is_empty(f.out));
}

TEST(VistrelExport, EveryRunsUntilTerminatedAndThenEndsCleanly)
{
    Folders f;
    f.shot("a.bmp");
    Program p({"--delete", "--every", "1", f.shots.string(), f.out.string()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (p.out().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Give the deletion that follows the printed line time to finish.
    while (fs::exists(f.shots / "a.bmp") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    p.signal(SIGTERM);
    const Result r = p.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(linesOf(r.out), std::vector<std::string>{f.jpeg("a")});
    EXPECT_FALSE(fs::exists(f.shots / "a.bmp"));
}


// The unattended export killed at random moments, then started again, over
// and over: at every stop each screenshot is still there unchanged, or its
// JPEG is complete and shows its picture. No screenshot is ever lost.
TEST(VistrelExport, OutputFailureDeletesNothingAndSaysWhy)
{
    Folders f;
    f.shot("a.bmp");
    f.shot("b.bmp");
    f.shot("c.bmp", "text");

    const Result missing = run({"--delete", f.shots.string(), (f.out / "missing").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "vistrel-export: skipped c.bmp: not a BMP picture\n"
                           "vistrel-export: export stopped: Cannot create " +
                               (f.out / "missing" / "b(7-March-2001_09-05-02).jpg").string() +
                               ": No such file or directory. 0 JPEG files were written. No screenshot was deleted.\n");
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        EXPECT_TRUE(fs::exists(f.shots / name)) << name;

    const Result noShots = run({(f.shots / "missing").string(), f.out.string()});
    EXPECT_EQ(noShots.status, 1);
    EXPECT_EQ(noShots.err, "vistrel-export: The directory " + (f.shots / "missing").string() + " does not exist\n");
    const Result fileAsShots = run({(f.shots / "a.bmp").string(), f.out.string()});
    EXPECT_EQ(fileAsShots.status, 1);
    EXPECT_EQ(fileAsShots.err, "vistrel-export: " + (f.shots / "a.bmp").string() + " is not a folder\n");
}

// One line per file whatever its name holds: a newline or a control
// character in a name comes out escaped, on stdout and on stderr.
TEST(VistrelExport, NamesWithControlCharactersStayOnOneLine)
{
    Folders f;
    f.shot("two\nlines.bmp");
    f.shot("bad\x1b[31m.bmp", "not a picture");
    const Result r = run({f.shots.string(), f.out.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, (f.out / "two\\x0alines(7-March-2001_09-05-02).jpg").string() + "\n");
    EXPECT_EQ(r.err, "vistrel-export: skipped bad\\x1b[31m.bmp: not a BMP picture\n");
    EXPECT_TRUE(fs::exists(f.jpeg("two\nlines")));
}

// The output folder removed while --delete runs, once every JPEG file is
// synced: syncing a file no folder holds any more still succeeds, yet nothing
// may be deleted, and the run must not end as a success. The program's stdout
// is a pipe too small for all its long lines, so it waits there until the
// folder is gone.
TEST(VistrelExport, AnOutputFolderRemovedDuringTheRunDeletesNothing)
{
    constexpr int kShots = 24; // one group of files synced together
    Folders f;
    for (int i = 0; i < kShots; ++i)
        f.shot("shot" + std::string(180, 'x') + std::to_string(1000 + i) + ".bmp");
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    (void)::fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::setenv("LC_ALL", "C", 1);
        ::setenv("TZ", "UTC0", 1);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDERR_FILENO);
        ::execl(VISTREL_EXPORT_BIN, VISTREL_EXPORT_BIN, "--delete", f.shots.c_str(), f.out.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    char c = 0;
    ASSERT_EQ(::read(pipeEnds[0], &c, 1), 1); // the first JPEG is reported
    // Gone in one step, then emptied, as the program may still write into it.
    fs::rename(f.out, f.dir.path() / "gone");
    std::error_code ignored;
    fs::remove_all(f.dir.path() / "gone", ignored);
    std::string rest;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        rest.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    int left = 0;
    for (const auto& e : fs::directory_iterator(f.shots))
        left += e.path().extension() == ".bmp" ? 1 : 0;
    EXPECT_EQ(left, kShots);
}

// A full disk: the files that fit are finished, the one that does not is
// not left behind in any form, an earlier file of its name is untouched, and
// nothing is deleted.
TEST(VistrelExport, AFullDiskKeepsEveryScreenshotAndEveryEarlierJpeg)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    Folders f;
    fs::create_directory(f.out);
    if (::system(("mount -t tmpfs -o size=256k tmpfs " + f.out.string() + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    struct Unmount {
        std::string path;
        ~Unmount() { (void)!::system(("umount " + path).c_str()); }
    } unmount{f.out.string()};

    std::vector<std::uint8_t> noise(128 * 128 * 3);
    std::uint32_t state = 7;
    for (auto& b : noise) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    for (int i = 0; i < 40; ++i)
        f.shot("shot" + std::to_string(10 + i) + ".bmp", vistrel::test::makeBmp24(128, 128, noise));
    vistrel::test::writeFile(f.jpeg("shot49"), "an earlier picture");

    const Result r = run({"--delete", f.shots.string(), f.out.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("vistrel-export: export stopped: Cannot write "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(readAll(f.jpeg("shot49")), "an earlier picture");
    for (const auto& e : fs::directory_iterator(f.out)) {
        const std::string name = e.path().filename().string();
        EXPECT_FALSE(name.starts_with(".vistrel-")) << name;
        if (name != fs::path(f.jpeg("shot49")).filename().string()) {
            EXPECT_EQ(jpegColour(e.path().string()).size(), 3u) << name;
        }
    }
    int left = 0;
    for (const auto& e : fs::directory_iterator(f.shots))
        left += e.path().extension() == ".bmp" ? 1 : 0;
    EXPECT_EQ(left, 40);
}

TEST(VistrelExport, KilledAtAnyMomentLosesNoScreenshot)
{
    constexpr int kShots = 8;
    constexpr int kWidth = 480;
    constexpr int kHeight = 360;
    Folders f;
    std::vector<std::string> bmps;
    for (int i = 0; i < kShots; ++i) {
        // One flat grey per screenshot, far enough apart to tell after JPEG.
        const auto grey = static_cast<std::uint8_t>(20 + 28 * i);
        bmps.push_back(vistrel::test::makeBmp24(
            kWidth, kHeight, std::vector<std::uint8_t>(static_cast<std::size_t>(kWidth) * kHeight * 3, grey)));
    }
    auto name = [](int i) { return "shot" + std::to_string(i); };
    auto writeShots = [&] {
        for (int i = 0; i < kShots; ++i) {
            if (!fs::exists(f.shots / (name(i) + ".bmp"))) {
                vistrel::test::writeFile((f.shots / (name(i) + ".bmp")).string(), bmps[static_cast<std::size_t>(i)]);
                const timespec t{983'955'902, 0};
                const timespec times[2] = {t, t};
                ::utimensat(AT_FDCWD, (f.shots / (name(i) + ".bmp")).c_str(), times, 0);
            }
        }
    };
    // Empty when the JPEG file of screenshot i is whole and shows its picture.
    auto jpegProblem = [&](int i) -> std::string {
        const fs::path jpeg = f.jpeg(name(i));
        const std::string bytes = readAll(jpeg);
        if (bytes.size() < 4 || bytes.substr(bytes.size() - 2) != "\xFF\xD9")
            return "its JPEG is cut short";
        vistrel::Picture p;
        try {
            vistrel::decodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), p);
        } catch (const vistrel::Error& e) {
            return std::string("its JPEG does not decode: ") + e.what();
        }
        if (p.width() != kWidth || p.height() != kHeight)
            return "its JPEG has the wrong size";
        const int grey = 20 + 28 * i;
        for (const std::uint8_t v : p.pixels()) {
            if (v < grey - 3 || v > grey + 3)
                return "its JPEG shows another picture";
        }
        return "";
    };
    // Empty when the screenshot is safe, else what is wrong with it.
    auto problemWith = [&](int i) -> std::string {
        const fs::path bmp = f.shots / (name(i) + ".bmp");
        if (fs::exists(bmp))
            return readAll(bmp) == bmps[static_cast<std::size_t>(i)] ? "" : "the screenshot was changed";
        if (!fs::exists(f.jpeg(name(i))))
            return "neither the screenshot nor its JPEG is there";
        return jpegProblem(i);
    };

    // How long one whole run takes here, so that the kills cover all of it:
    // the exports, the flushes and the deletions.
    writeShots();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run({"--delete", f.shots.string(), f.out.string()}).status, 0);
    const auto wholeRun =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();

    std::mt19937 random(2024);
    int killedMidway = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Half the rounds start from every screenshot again, half go on from
        // whatever the killed run before left.
        if (round % 2 == 0)
            writeShots();
        {
            Program p({"--delete", f.shots.string(), f.out.string()});
            ::usleep(static_cast<useconds_t>(random() % static_cast<std::uint64_t>(wholeRun + 1)));
            p.signal(SIGKILL);
            const Result r = p.wait();
            if (r.status == 128 + SIGKILL)
                ++killedMidway;
        }
        for (int i = 0; i < kShots; ++i)
            EXPECT_EQ(problemWith(i), "") << name(i);
        // Whatever stands under a JPEG name is a whole picture; only the
        // program's own temporary files may hold less.
        for (const auto& e : fs::directory_iterator(f.out)) {
            const std::string file = e.path().filename().string();
            if (file.starts_with(".vistrel-"))
                continue;
            const auto number = std::find_if(file.begin(), file.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
            ASSERT_NE(number, file.end()) << file;
            const int i = *number - '0';
            EXPECT_EQ(fs::path(f.jpeg(name(i))).filename().string(), file);
            EXPECT_EQ(jpegProblem(i), "") << file;
        }
    }
    EXPECT_GT(killedMidway, 0);

    // Started again and left alone, it finishes the work: a screenshot that a
    // kill caught while it was moved aside is given back by the first run and
    // exported by the second.
    ASSERT_EQ(run({"--delete", f.shots.string(), f.out.string()}).status, 0);
    ASSERT_EQ(run({"--delete", f.shots.string(), f.out.string()}).status, 0);
    for (int i = 0; i < kShots; ++i) {
        EXPECT_FALSE(fs::exists(f.shots / (name(i) + ".bmp"))) << name(i);
        EXPECT_EQ(problemWith(i), "") << name(i);
    }
}

} // namespace
