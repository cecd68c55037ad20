// vistrel-export among others on the same folders: other users in a shared
// output folder, and other exports taking screenshots away under it. What
// another process takes care of is nobody's failure: no message, exit 0.
#include "BmpWriter.h"
#include "ExportProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using vistrel::test::ExportProcess;
using vistrel::test::TempDir;

namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kSomeoneElse = 1; // daemon

// Every screenshot is dated 7 March 2001, 09:05:02 UTC; `n` makes its picture its own.
void writeShot(const fs::path& path, int n)
{
    std::vector<std::uint8_t> pixels(12);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>((n * 37 + static_cast<int>(i) * 11) % 256);
    vistrel::test::writeFile(path.string(), vistrel::test::makeBmp24(2, 2, pixels));
    const timespec t{983'955'902, 0};
    const timespec times[2] = {t, t};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string jpegName(const std::string& stem, const std::string& suffix = "")
{
    return stem + "(7-March-2001_09-05-02)" + suffix + ".jpg";
}

std::set<std::string> namesIn(const fs::path& dir, const std::string& ending)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.ends_with(ending))
            names.insert(name);
    }
    return names;
}

std::size_t linesIn(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

// In a sticky folder that everyone may write to, another user's link at the
// JPEG name cannot be replaced: the name is taken, the picture goes to
// " (2)", and the export goes on.
TEST(VistrelExportShared, AnotherUsersLinkInAStickyFolderIsATakenName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the export as one user beside another user's link";
    TempDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    const fs::path shots = dir.path() / "shots";
    const fs::path out = dir.path() / "out";
    fs::create_directory(shots);
    fs::create_directory(out);
    fs::permissions(out, fs::perms(01777));
    writeShot(shots / "a.bmp", 1);
    const fs::path link = out / jpegName("a");
    fs::create_symlink("/nowhere", link);
    ASSERT_EQ(::lchown(link.c_str(), kSomeoneElse, kSomeoneElse), 0);

    ExportProcess program({shots.string(), out.string()}, [] {
        return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
    });
    const ExportProcess::Ended r = program.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, (out / jpegName("a", " (2)")).string() + "\n");
    EXPECT_TRUE(fs::is_symlink(link));
    struct stat st {};
    ASSERT_EQ(::stat((out / jpegName("a", " (2)")).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
}

// Screenshots listed, then taken away before their turn (by the player, or
// another export): no message, exit 0, and the others are exported.
TEST(VistrelExportShared, ScreenshotsGoneBeforeTheirTurnAreNoError)
{
    TempDir dir;
    const fs::path shots = dir.path() / "shots";
    const fs::path out = dir.path() / "out";
    fs::create_directory(shots);
    fs::create_directory(out);
    constexpr int kShots = 240;
    for (int i = 0; i < kShots; ++i)
        writeShot(shots / ("s" + std::to_string(1000 + i) + ".bmp"), i);

    ExportProcess program({shots.string(), out.string()});
    // Held once it has reported its first JPEG file: it has listed every
    // screenshot by then, and most are still to come.
    ASSERT_TRUE(ExportProcess::waitFor([&] { return linesIn(program.out()) > 0 || program.ended(); }));
    program.signal(SIGSTOP);
    const std::size_t before = namesIn(out, ".jpg").size();
    for (const std::string& name : namesIn(shots, ".bmp"))
        fs::remove(shots / name);
    program.signal(SIGCONT);
    const ExportProcess::Ended r = program.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::size_t written = namesIn(out, ".jpg").size();
    EXPECT_EQ(linesIn(r.out), written);
    // Some may have been read ahead before they went; most never were.
    EXPECT_LT(written, static_cast<std::size_t>(kShots)) << before;
}

// The user service (--watch --delete) and exports started over and over on
// the same folders while screenshots keep coming: every screenshot gets
// exactly one JPEG file and is deleted, and neither says a word.
TEST(VistrelExportShared, TwoExportersSideBySideLoseNothingAndExportNothingTwice)
{
    TempDir dir;
    const fs::path shots = dir.path() / "shots";
    const fs::path out = dir.path() / "out";
    fs::create_directory(shots);
    fs::create_directory(out);

    ExportProcess watcher({"--watch", "--delete", shots.string(), out.string()});
    constexpr int kShots = 300;
    std::atomic<bool> writing{true};
    std::thread game([&] {
        // Each screenshot appears whole, as a renamed file, every 50 ms:
        // some fifteen seconds of them.
        for (int i = 0; i < kShots; ++i) {
            const fs::path hidden = shots / (".new-" + std::to_string(i));
            writeShot(hidden, i);
            fs::rename(hidden, shots / ("s" + std::to_string(1000 + i) + ".bmp"));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        writing = false;
    });
    int runs = 0;
    std::vector<std::string> failures;
    while (writing || !namesIn(shots, ".bmp").empty()) {
        const ExportProcess::Ended r = ExportProcess({"--delete", shots.string(), out.string()}).wait();
        ++runs;
        if (r.status != 0 || !r.err.empty())
            failures.push_back(std::to_string(r.status) + ": " + r.err);
        if (watcher.ended() || runs > 10'000)
            break;
    }
    game.join();
    ASSERT_TRUE(ExportProcess::waitFor([&] { return namesIn(shots, ".bmp").empty(); }));
    watcher.signal(SIGTERM);
    const ExportProcess::Ended w = watcher.wait();
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.err, "");
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << runs << " runs, first: " << failures.front();

    std::set<std::string> expected;
    for (int i = 0; i < kShots; ++i)
        expected.insert(jpegName("s" + std::to_string(1000 + i)));
    EXPECT_EQ(namesIn(out, ""), expected);
    EXPECT_TRUE(namesIn(shots, "").empty());
}
