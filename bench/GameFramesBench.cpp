// A game beside each kind of export: how many frames it drops, and how long
// the export takes with the game and without it.
//
// The stand-in game runs one thread per usable core, each drawing 60 frames a
// second, and each frame costs 6 ms of that thread's own CPU time (counted on
// the thread's clock, so the work is the same however busy the machine is).
// A frame whose work ends after its 16.7 ms slot is dropped, and the thread
// starts again on the next slot, as a game tied to the display does.
//
//   BM_GameFrames/kind/game   one export of 200 screenshots of 1920x1080 into
//                             an empty folder, deleting them, as each kind
//                             runs it; game:1 with the game beside it, game:0
//                             without. kind:
//     0 Alone               no export: the game for four seconds on its own
//     1 WindowByHand        the window's Export all, pressed by hand (the core
//                           routines on a thread standing in for the window's)
//     2 WindowTick          the same run as the automatic export's tick
//     3 WindowTickAsUser    the tick on a thread without CAP_SYS_NICE, as an
//                           ordinary user's window has it: that thread cannot
//                           come back from idle CPU priority, so only its I/O
//                           priority is lowered
//     4 Plain               vistrel-export --delete
//     5 Background          vistrel-export --delete --background
//     6 Every               vistrel-export --delete --every 1, until its first
//                           export has deleted every screenshot
//     7 Watch               vistrel-export --delete --watch, likewise
//     8 EveryOwnSession     kind 6 in a session of its own, as a systemd user
//                           service or a terminal's job runs beside a game
//                           started elsewhere: where the kernel groups each
//                           session's threads (autogroup), priorities only
//                           count within a group
//     9 WindowTickOwnGroups the tick with the game's threads in one cgroup
//                           and the window's thread (with its workers) in
//                           another that holds nothing else, as a desktop
//                           puts each application in a scope of its own: the
//                           tick makes its group idle
//    10 WindowTickSharedGroup kind 9 with another process in the window's
//                           group, which the tick therefore leaves at its
//                           normal weight: the threads' idle priority alone
//    11 WindowTickGameGroup the tick and the game together in one made group
//                           that also holds another process, as the game's
//                           would: to compare with 9 and 10 under the same
//                           outside load
//                           Kinds 9 to 11 make their groups in the version 1
//                           cpu hierarchy (/sys/fs/cgroup/cpu), which needs
//                           root; without it they are skipped.
//
// Counters: dropped_pct, the share of frames dropped while the export ran;
// export_s, the export's own time. Goal: at most 1 % of frames dropped beside
// the background kinds (2, 3, 5, 6, 7, 8, 9). Run on a quiet machine, one
// repetition at a time; the screenshots are hard links to ten files, as in
// ExportBench.
#include "BmpWriter.h"
#include "ScreenshotBmp.h"
#include "TempDir.h"

#include "core/BackgroundPriority.h"
#include "core/DateLocale.h"
#include "core/EncodePipeline.h"
#include "core/Export.h"
#include "core/FileList.h"
#include "core/TimeSource.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// VISTREL_GAME_SHOTS sets another count, for a machine so busy that an
// export at idle priority would take minutes.
int shotCount()
{
    const char* text = std::getenv("VISTREL_GAME_SHOTS");
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : 200;
}
constexpr int kDistinct = 10;
constexpr auto kFrame = std::chrono::microseconds(16667);
constexpr auto kWork = std::chrono::microseconds(6000);

std::chrono::nanoseconds threadCpuTime()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The stand-in game. Counts frames only while `counting` is set, so that the
// figures cover the export and nothing else.
// A cgroup in the version 1 cpu hierarchy for one run; threads and processes
// are put in it by id, and it goes once they have left it.
class CpuGroup {
public:
    // Below `parent`, or at the top of the hierarchy.
    explicit CpuGroup(const std::string& name, const CpuGroup* parent = nullptr)
    {
        const fs::path hierarchy = "/sys/fs/cgroup/cpu";
        if (::geteuid() != 0 || !fs::exists(hierarchy / "cpu.idle") || (parent != nullptr && !parent->made()))
            return;
        const fs::path path = parent != nullptr ? parent->path_ / name : hierarchy / (name + std::to_string(::getpid()));
        std::error_code ec;
        if (fs::create_directory(path, ec))
            path_ = path;
    }
    ~CpuGroup()
    {
        if (!path_.empty())
            ::rmdir(path_.c_str());
    }
    CpuGroup(const CpuGroup&) = delete;
    CpuGroup& operator=(const CpuGroup&) = delete;

    bool made() const { return !path_.empty(); }
    // The calling thread; the threads it starts afterwards follow it.
    void addThisThread() const { add("tasks", static_cast<long>(::syscall(SYS_gettid))); }
    void addProcess(pid_t pid) const { add("cgroup.procs", pid); }
    void setShares(long shares) const { add("cpu.shares", shares); }
    int idle() const
    {
        std::ifstream in(path_ / "cpu.idle");
        int value = -1;
        in >> value;
        return value;
    }

private:
    void add(const char* file, long id) const
    {
        if (!path_.empty())
            std::ofstream(path_ / file) << id << std::flush;
    }

    fs::path path_;
};

class Game {
public:
    explicit Game(int threads, const CpuGroup* group = nullptr)
    {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this, group] {
                if (group != nullptr)
                    group->addThisThread();
                play();
            });
    }
    ~Game() { stop(); }

    void count(bool on) { counting_ = on; }
    void stop()
    {
        stop_ = true;
        for (std::thread& t : threads_) {
            if (t.joinable())
                t.join();
        }
    }
    long frames() const { return frames_; }
    long dropped() const { return dropped_; }

private:
    void play()
    {
        auto slot = Clock::now();
        volatile std::uint64_t sink = 0;
        while (!stop_) {
            const auto deadline = slot + kFrame;
            const auto until = threadCpuTime() + kWork;
            while (threadCpuTime() < until) {
                for (int i = 0; i < 2000; ++i)
                    sink = sink + static_cast<std::uint64_t>(i) * 2654435761u;
            }
            const auto end = Clock::now();
            if (counting_) {
                ++frames_;
                if (end > deadline)
                    ++dropped_;
            }
            if (end > deadline) {
                // Late: the next frame waits for the next slot.
                const auto late = (end - slot) / kFrame;
                slot += kFrame * late;
            } else {
                slot = deadline;
            }
            std::this_thread::sleep_until(slot);
        }
    }

    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> counting_{false};
    std::atomic<long> frames_{0};
    std::atomic<long> dropped_{0};
};

class NullSinks : public vistrel::ProgressSink, public vistrel::StatusSink {
public:
    void setProgressMaximum(int) override {}
    void addProgress(int) override {}
    void setStatusText(const std::string&) override {}
};

struct Folders {
    Folders()
    {
        fs::create_directory(shots);
        fs::create_directory(out);
        const std::string bytes = vistrel::bench::screenshotBmp(1920, 1080, 24);
        for (int i = 0; i < shotCount(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "shot%04d.bmp", i);
            if (i < kDistinct)
                vistrel::test::writeFile((shots / name).string(), bytes);
            else
                fs::create_hard_link(shots / ("shot000" + std::to_string(i % kDistinct) + ".bmp"), shots / name);
        }
        // Written just now, as a game's screenshots are: in the page cache.
        ::sync();
    }
    bool emptied() const { return fs::is_empty(shots); }

    vistrel::test::TempDir dir;
    fs::path shots = dir.path() / "shots";
    fs::path out = dir.path() / "out";
};

// As an ordinary user's thread: without CAP_SYS_NICE (capabilities belong to
// each thread), so it may lower its priority but not raise it again.
void dropRaisingRight()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    data[0].effective &= ~(1u << CAP_SYS_NICE);
    data[0].permitted &= ~(1u << CAP_SYS_NICE);
    (void)::syscall(SYS_capset, &header, data);
}

// The window's Export all with the delete box ticked, on a thread of its own
// standing in for the window's, which starts at normal priority.
void windowExport(const Folders& f, bool tick, bool asUser, const CpuGroup* group = nullptr)
{
    std::thread window([&] {
        if (group != nullptr)
            group->addThisThread();
        if (asUser)
            dropRaisingRight();
        vistrel::FileList list("*.bmp");
        list.setDirectory(f.shots.string());
        list.reread();
        list.markAll(true);
        NullSinks sinks;
        {
            const vistrel::BackgroundPriority background(tick);
            (void)vistrel::ConvertSelected(list, f.out.string(), sinks, sinks, vistrel::DateLocale::english(),
                                           vistrel::systemTimeSource());
        }
        const vistrel::BackgroundPriority background(tick);
        vistrel::DeleteSelectedFiles(list);
    });
    window.join();
}

// vistrel-export with `options`; for the kinds that keep running, until its
// first export has deleted every screenshot.
void commandLineExport(const Folders& f, const std::vector<std::string>& options, bool keepsRunning,
                       bool ownSession = false)
{
    // The session's group keeps the standing of the bench's own (which a
    // shared machine's figures may have raised with /proc/self/autogroup).
    std::string standing;
    if (std::ifstream autogroup("/proc/self/autogroup"); autogroup) {
        std::string group, word;
        autogroup >> group >> word >> standing;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (ownSession && ::setsid() >= 0 && !standing.empty())
            std::ofstream("/proc/self/autogroup") << standing;
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        std::vector<std::string> args{VISTREL_EXPORT_BIN, "--delete"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(f.shots.string());
        args.push_back(f.out.string());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(VISTREL_EXPORT_BIN, argv.data());
        ::_exit(127);
    }
    if (keepsRunning) {
        while (!f.emptied())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(pid, SIGTERM);
    }
    ::waitpid(pid, nullptr, 0);
}

void BM_GameFrames(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const bool withGame = state.range(1) != 0;
    const bool ownGroups = kind >= 9;
    double dropped = 0;
    double seconds = 0;
    int windowGroupIdle = -1;
    for (auto _ : state) {
        state.PauseTiming();
        Folders f;
        // Made before the game and the window's thread, and removed after
        // they have ended.
        // The two groups sit in one, as a desktop's applications sit in
        // its application slice. VISTREL_GROUP_SHARES weighs that group
        // as so many ordinary tasks' worth of cpu.shares (1024 each) against
        // everything else the machine runs, so that on a shared machine the
        // other users' work does not decide the figures.
        std::optional<CpuGroup> session;
        std::optional<CpuGroup> gameGroup;
        std::optional<CpuGroup> windowGroup;
        pid_t sharer = -1;
        if (ownGroups) {
            session.emplace("vistrel-bench-");
            gameGroup.emplace("game", &*session);
            windowGroup.emplace("window", &*session);
            if (!gameGroup->made() || !windowGroup->made()) {
                state.SkipWithError("kinds 9 to 11 need root and a cpu hierarchy with cpu.idle at /sys/fs/cgroup/cpu");
                break;
            }
            if (const char* shares = std::getenv("VISTREL_GROUP_SHARES"); shares != nullptr && std::atol(shares) > 0)
                session->setShares(1024 * std::atol(shares));
            // The game's group holds the game's process as well as ours:
            // a group the tick shares with it.
            if (kind == 10 || kind == 11) {
                sharer = ::fork();
                if (sharer == 0) {
                    for (;;)
                        ::pause();
                }
                (kind == 10 ? *windowGroup : *gameGroup).addProcess(sharer);
            }
        }
        const CpuGroup* windowIn = kind == 11 ? &*gameGroup : kind >= 9 ? &*windowGroup : nullptr;
        std::optional<Game> game;
        if (withGame) {
            game.emplace(vistrel::usableCores(), ownGroups ? &*gameGroup : nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            game->count(true);
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        switch (kind) {
        case 0:
            std::this_thread::sleep_for(std::chrono::seconds(4));
            break;
        case 1:
        case 2:
        case 3:
            windowExport(f, kind != 1, kind == 3);
            break;
        case 4:
            commandLineExport(f, {}, false);
            break;
        case 5:
            commandLineExport(f, {"--background"}, false);
            break;
        case 6:
            commandLineExport(f, {"--every", "1"}, true);
            break;
        case 7:
            commandLineExport(f, {"--watch"}, true);
            break;
        case 8:
            commandLineExport(f, {"--every", "1"}, true, true);
            break;
        case 9:
        case 10:
        case 11: {
            // What the window's group ran at during the tick (1 idle).
            std::atomic<bool> done{false};
            std::thread look([&] {
                while (!done) {
                    windowGroupIdle = std::max(windowGroupIdle, windowIn->idle());
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
            windowExport(f, true, false, windowIn);
            done = true;
            look.join();
            break;
        }
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        if (game) {
            game->count(false);
            game->stop();
            dropped = game->frames() > 0 ? 100.0 * static_cast<double>(game->dropped()) / game->frames() : 0;
        }
        if (sharer > 0) {
            ::kill(sharer, SIGKILL);
            ::waitpid(sharer, nullptr, 0);
        }
        if (kind != 0 && !f.emptied())
            state.SkipWithError("the export left screenshots behind");
        state.ResumeTiming();
    }
    state.counters["dropped_pct"] = dropped;
    state.counters["export_s"] = seconds;
    if (ownGroups)
        state.counters["window_group_idle"] = windowGroupIdle;
}

} // namespace

BENCHMARK(BM_GameFrames)
    ->Args({0, 1})
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 0}})
    ->ArgNames({"kind", "game"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
