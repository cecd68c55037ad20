// What wakes the watcher and what does not, on real folders, and its checks
// at intervals when inotify runs out. Each case runs in a child, which
// blocks the signals that stop a wait and sends itself one to prove that a
// wait did not end by itself.
#include "core/ScreenshotWatcher.h"

#include "BmpWriter.h"
#include "ChildProcess.h"
#include "InotifyLimit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace fs = std::filesystem;
using vistrel::ScreenshotWatcher;

namespace {

sigset_t stopSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    return set;
}

// Blocks the stop signal in the calling thread and every thread started
// after it, as the command line does.
void blockStop()
{
    const sigset_t set = stopSignal();
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

// The wait, with a stop sent after `after`: true when something woke it
// before that. A stop that did not end it is taken back.
bool wokeWithin(ScreenshotWatcher& watcher, std::chrono::milliseconds after)
{
    std::mutex mutex;
    std::condition_variable done;
    bool returned = false;
    std::thread stopper([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, after, [&] { return returned; }))
            ::kill(::getpid(), SIGUSR1);
    });
    const bool woke = watcher.waitForScreenshots(stopSignal());
    {
        const std::lock_guard lock(mutex);
        returned = true;
    }
    done.notify_all();
    stopper.join();
    const sigset_t set = stopSignal();
    const timespec none{0, 0};
    (void)::sigtimedwait(&set, nullptr, &none);
    return woke;
}

const std::string kShot = vistrel::test::makeBmp24(2, 1, {0, 0, 255, 255, 0, 0});

} // namespace

TEST(ScreenshotWatcher, WakesOnceAScreenshotIsClosedOrRenamedInAndForNewFolders)
{
    vistrel::test::TempDir dir;
    fs::create_directory(dir.path() / "valve");
    vistrel::test::writeFile(dir.file("valve/liblist.gam"), "game \"Half-Life\"\n");
    const auto report = vistrel::test::childWithin([&]() -> std::string {
        blockStop();
        std::vector<std::string> warnings;
        ScreenshotWatcher watcher(dir.str(), true, [&](const std::string& w) { warnings.push_back(w); });
        const auto quiet = std::chrono::milliseconds(400);
        const auto plenty = std::chrono::seconds(20);
        if (wokeWithin(watcher, quiet))
            return "woke with nothing written";

        // Written in pieces and still open; beside it files that are no screenshots.
        const int fd = ::open(dir.file("valve/c1a00001.bmp").c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0 || ::write(fd, kShot.data(), 20) != 20)
            return "cannot write";
        vistrel::test::writeFile(dir.file("valve/config.cfg"), "name player\n");
        vistrel::test::writeFile(dir.file("notes.txt"), "x");
        if (wokeWithin(watcher, quiet))
            return "woke before the screenshot was closed";
        if (::write(fd, kShot.data() + 20, kShot.size() - 20) != static_cast<ssize_t>(kShot.size() - 20) ||
            ::close(fd) != 0)
            return "cannot finish writing";
        if (!wokeWithin(watcher, plenty))
            return "did not wake when the screenshot was closed";

        // Written under another name, then renamed into place.
        vistrel::test::writeFile(dir.file("shot.tmp"), kShot);
        if (wokeWithin(watcher, quiet))
            return "woke for a file that is no screenshot";
        fs::rename(dir.path() / "shot.tmp", dir.path() / "SHOT.BMP");
        if (!wokeWithin(watcher, plenty))
            return "did not wake for a screenshot renamed in";

        // A mod unpacked later: the folder wakes it, and so does what comes
        // into it afterwards.
        fs::create_directory(dir.path() / "mymod");
        if (!wokeWithin(watcher, plenty))
            return "did not wake for a new folder";
        vistrel::test::writeFile(dir.file("mymod/liblist.gam"), "game \"Mod\"\n");
        if (!wokeWithin(watcher, plenty))
            return "did not wake when the folder became a game folder";
        vistrel::test::writeFile(dir.file("mymod/mod0000.bmp"), kShot);
        if (!wokeWithin(watcher, plenty))
            return "did not wake for a screenshot in the new folder";

        // Deleting screenshots, as the export does, wakes nothing.
        fs::remove(dir.path() / "SHOT.BMP");
        fs::remove(dir.path() / "mymod/mod0000.bmp");
        if (wokeWithin(watcher, quiet))
            return "woke for a deletion";
        if (!warnings.empty())
            return "warned: " + warnings.front();
        return "ok";
    }, std::chrono::seconds(60));
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(*report, "ok");
}

// A game folder that is only a link to a folder elsewhere is watched too.
TEST(ScreenshotWatcher, FollowsAGameFolderThatIsALink)
{
    vistrel::test::TempDir dir;
    fs::create_directory(dir.path() / "hl");
    fs::create_directory(dir.path() / "elsewhere");
    vistrel::test::writeFile(dir.file("elsewhere/liblist.gam"), "game \"Mod\"\n");
    fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "hl" / "mod");
    const auto report = vistrel::test::childWithin([&]() -> std::string {
        blockStop();
        ScreenshotWatcher watcher(dir.file("hl"), true, {});
        vistrel::test::writeFile(dir.file("elsewhere/shot.bmp"), kShot);
        return wokeWithin(watcher, std::chrono::seconds(20)) ? "ok" : "did not wake";
    }, std::chrono::seconds(30));
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(*report, "ok");
}

struct Shortage {
    const char* name;
    const char* limit; // of inotify: "watches" or "instances"
    int value;
    const char* warning; // what cannot be watched, when not the folder itself
};

class WatcherShortage : public ::testing::TestWithParam<Shortage> {};

// Out of inotify it says so once and looks at every interval instead; a stop
// still ends the wait at once.
TEST_P(WatcherShortage, ChecksAtIntervalsAndSaysSoOnce)
{
    const Shortage s = GetParam();
    vistrel::test::TempDir dir;
    fs::create_directory(dir.path() / "valve");
    const auto report = vistrel::test::childWithin([&]() -> std::string {
        if (!vistrel::test::limitInotify(s.limit, s.value))
            return "skip: no user namespace to lower inotify's limits in";
        blockStop();
        std::vector<std::string> warnings;
        ScreenshotWatcher watcher(dir.str(), true, [&](const std::string& w) { warnings.push_back(w); },
                                  std::chrono::milliseconds(100));
        for (int i = 0; i < 3; ++i) {
            if (!wokeWithin(watcher, std::chrono::seconds(20)))
                return "did not look at the interval";
        }
        if (warnings.size() != 1)
            return std::to_string(warnings.size()) + " warnings";
        const std::string expected = *s.warning != '\0' ? std::string("cannot watch ") + s.warning
                                                          : "cannot watch " + dir.str() + " for new screenshots: ";
        if (!warnings.front().starts_with(expected) || !warnings.front().ends_with("; checking every minute instead"))
            return "warned: " + warnings.front();
        ::kill(::getpid(), SIGUSR1);
        if (watcher.waitForScreenshots(stopSignal()))
            return "a stop did not end the wait";
        return "ok";
    }, std::chrono::seconds(60));
    ASSERT_TRUE(report.has_value());
    if (report->starts_with("skip: "))
        GTEST_SKIP() << *report;
    EXPECT_EQ(*report, "ok") << dir.str();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WatcherShortage,
    ::testing::Values(Shortage{"NoWatchLeft", "watches", 0, ""}, Shortage{"NoWatchForTheGameFolders", "watches", 1,
                                                                         "the game folders in "},
                      Shortage{"NoInstanceLeft", "instances", 0, ""}),
    [](const auto& p) { return std::string(p.param.name); });
