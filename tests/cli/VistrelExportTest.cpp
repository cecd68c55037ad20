// Runs the built vistrel-export on real folders and looks at what it leaves,
// prints and returns.
#include "core/Errors.h"
#include "core/JpegDecoder.h"
#include "core/Picture.h"
#include "BmpWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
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

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// The program with stdout and stderr in files, English month names and UTC,
// so that the names it prints are known.
class Program {
public:
    explicit Program(const std::vector<std::string>& args)
    {
        pid_ = ::fork();
        if (pid_ != 0)
            return;
        const int out = ::open(outPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::setenv("LC_ALL", "C", 1);
        ::setenv("TZ", "UTC0", 1);
        std::vector<char*> argv{const_cast<char*>(VISTREL_EXPORT_BIN)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(VISTREL_EXPORT_BIN, argv.data());
        ::_exit(127);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program()
    {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    std::string out() const { return readAll(outPath()); }
    void signal(int sig) const { ::kill(pid_, sig); }
    Result wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), out(), readAll(errPath())};
    }

private:
    fs::path outPath() const { return io_.path() / "stdout"; }
    fs::path errPath() const { return io_.path() / "stderr"; }

    TempDir io_;
    pid_t pid_ = -1;
    bool waited_ = false;
};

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
                           "The Screenshot(s) could not be exported! Cannot create " +
                               (f.out / "missing" / "b(7-March-2001_09-05-02).jpg").string() +
                               ": No such file or directory.\n"
                               "0 JPEG files were written. No screenshot was deleted.\n");
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        EXPECT_TRUE(fs::exists(f.shots / name)) << name;

    const Result noShots = run({(f.shots / "missing").string(), f.out.string()});
    EXPECT_EQ(noShots.status, 1);
    EXPECT_NE(noShots.err, "");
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
    for (const char* word : {"usage: vistrel-export", "--delete", "--every MINUTES", "Exit status"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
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
    // Empty when the screenshot is safe, else what is wrong with it.
    auto problemWith = [&](int i) -> std::string {
        const fs::path bmp = f.shots / (name(i) + ".bmp");
        if (fs::exists(bmp))
            return readAll(bmp) == bmps[static_cast<std::size_t>(i)] ? "" : "the screenshot was changed";
        const fs::path jpeg = f.jpeg(name(i));
        if (!fs::exists(jpeg))
            return "neither the screenshot nor its JPEG is there";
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
    }
    EXPECT_GT(killedMidway, 0);

    // Started once more and left alone, it finishes the work.
    ASSERT_EQ(run({"--delete", f.shots.string(), f.out.string()}).status, 0);
    for (int i = 0; i < kShots; ++i) {
        EXPECT_FALSE(fs::exists(f.shots / (name(i) + ".bmp"))) << name(i);
        EXPECT_EQ(problemWith(i), "") << name(i);
    }
}

} // namespace
