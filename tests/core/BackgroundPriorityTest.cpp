// The priority an export's threads run at, read back from /proc while they
// run. Each case runs in a child: a lowered thread may not come back, and the
// child can give up the right to raise it, as an ordinary user's program has.
#include "core/BackgroundPriority.h"

#include "core/EncodePipeline.h"
#include "BmpWriter.h"
#include "ChildProcess.h"
#include "TempDir.h"
#include "ThreadPriority.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace vistrel;
using vistrel::test::ThreadPriority;

namespace {

pid_t threadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

ThreadPriority self()
{
    return vistrel::test::priorityOf(::getpid(), threadId());
}

// As an ordinary user's program: no CAP_SYS_NICE, RLIMIT_NICE 0.
bool giveUpRaising()
{
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NICE, &none) != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective &= ~(1u << CAP_SYS_NICE);
    data[0].permitted &= ~(1u << CAP_SYS_NICE);
    data[0].inheritable &= ~(1u << CAP_SYS_NICE);
    return ::syscall(SYS_capset, &header, data) == 0;
}

// The two workers of a pipeline, looked at while they wait with their
// results for a caller that takes none yet: alive for as long as it takes.
std::vector<ThreadPriority> waitingWorkers(const std::vector<std::string>& paths)
{
    std::vector<ThreadPriority> workers;
    EncodePipeline pipeline(paths, 2);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (workers.size() < 2 && std::chrono::steady_clock::now() < until) {
        workers.clear();
        for (const ThreadPriority& t : vistrel::test::threadsOf(::getpid())) {
            if (vistrel::test::isEncodeWorker(t))
                workers.push_back(t);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::size_t i = 0; i < paths.size(); ++i)
        (void)pipeline.take(i, {});
    return workers;
}

// More than the workers may encode ahead, so that they wait for the caller.
std::vector<std::string> screenshots(const vistrel::test::TempDir& dir)
{
    std::vector<std::string> paths;
    const std::string bytes = vistrel::test::makeBmp24(2, 1, {0, 0, 255, 255, 0, 0});
    for (std::size_t i = 0; i < EncodePipeline::kWaitingResults + 6; ++i) {
        paths.push_back(dir.file("shot" + std::to_string(i) + ".bmp"));
        vistrel::test::writeFile(paths.back(), bytes);
    }
    return paths;
}

struct Case {
    const char* name;
    bool background;
    bool mayComeBack; // false: the child gives up the right to raise a thread
};

class BackgroundScope : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        paths_ = screenshots(dir_);
    }

    vistrel::test::TempDir dir_;
    std::vector<std::string> paths_;
};

} // namespace

// During the scope the workers run idle and the thread itself at idle I/O
// priority, and at idle CPU priority too where it may come back; afterwards
// it runs exactly as before. Without a background scope nothing changes.
TEST_P(BackgroundScope, LowersTheWorkersAndGivesTheThreadBackAsItWas)
{
    const Case c = GetParam();
    const auto report = vistrel::test::childWithin([&]() -> std::string {
        if (!self().normal())
            return "skip: the test runs niced";
        if (!c.mayComeBack && !giveUpRaising())
            return "skip: cannot give up CAP_SYS_NICE";
        if (c.mayComeBack && !vistrel::test::mayRaiseAThread())
            return "skip: this process may not raise a thread's priority";
        const ThreadPriority before = self();
        ThreadPriority during;
        std::vector<ThreadPriority> workers;
        {
            const BackgroundPriority scope(c.background);
            if (BackgroundPriority::active() != c.background)
                return "active() does not say whether the scope lowers";
            during = self();
            workers = waitingWorkers(paths_);
        }
        const ThreadPriority after = self();
        if (workers.size() != 2)
            return "the workers were not seen";
        if (BackgroundPriority::active())
            return "still active after the scope";
        const auto expected = [&](const ThreadPriority& t) { return c.background ? t.idle() : t.normal(); };
        if (const std::string bad = vistrel::test::firstNotHolding(workers, expected); !bad.empty())
            return "worker: " + bad;
        const bool cpuIdle = c.background && c.mayComeBack;
        if (during.cpuIdle() != cpuIdle || during.ioIdle() != c.background)
            return "the thread during the scope: " + during.describe();
        if (after.policy != before.policy || after.nice != before.nice || after.ioClass != before.ioClass)
            return "the thread after the scope: " + after.describe() + ", before: " + before.describe();
        return "ok";
    }, std::chrono::seconds(30));
    ASSERT_TRUE(report.has_value());
    if (report->starts_with("skip: "))
        GTEST_SKIP() << *report;
    EXPECT_EQ(*report, "ok");
}

INSTANTIATE_TEST_SUITE_P(Cases, BackgroundScope,
                         ::testing::Values(Case{"ByHand", false, true}, Case{"Privileged", true, true},
                                           Case{"OrdinaryUser", true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The command line lowers its one thread for good: the workers it starts,
// and any thread after them, are idle too.
TEST(BackgroundPriority, LoweredForGoodCoversEveryThreadStartedAfter)
{
    vistrel::test::TempDir dir;
    const std::vector<std::string> paths = screenshots(dir);
    const auto report = vistrel::test::childWithin([&]() -> std::string {
        if (!self().normal())
            return "skip: the test runs niced";
        if (!giveUpRaising())
            return "skip: cannot give up CAP_SYS_NICE";
        BackgroundPriority::lowerForGood();
        if (!self().idle() || !BackgroundPriority::active())
            return "the thread: " + self().describe();
        {
            // A scope inside changes nothing and gives nothing back.
            const BackgroundPriority scope;
        }
        if (!self().idle())
            return "the thread after a scope: " + self().describe();
        const std::vector<ThreadPriority> workers = waitingWorkers(paths);
        if (workers.size() != 2)
            return "the workers were not seen";
        if (const std::string bad = vistrel::test::firstNotHolding(workers, [](const auto& t) { return t.idle(); });
            !bad.empty())
            return "worker: " + bad;
        ThreadPriority later;
        std::thread([&] { later = self(); }).join();
        if (!later.idle())
            return "a later thread: " + later.describe();
        return "ok";
    }, std::chrono::seconds(30));
    ASSERT_TRUE(report.has_value());
    if (report->starts_with("skip: "))
        GTEST_SKIP() << *report;
    EXPECT_EQ(*report, "ok");
}

// The standing of the calling process's session among the others ("nice N"
// of /proc/self/autogroup); empty without autogroup.
std::string sessionNice()
{
    std::ifstream in("/proc/self/autogroup");
    std::string group, word, nice;
    in >> group >> word >> nice;
    return word == "nice" ? nice : std::string();
}

// A process leading its own session lowers the session; one in a session it
// shares with its shell leaves the session as it is.
TEST(BackgroundPriority, AProcessLowersItsSessionOnlyWhereItLeadsIt)
{
    const auto report = vistrel::test::childWithin([&]() -> std::string {
        if (sessionNice().empty())
            return "skip: no autogroup";
        if (::setsid() < 0)
            return "cannot start a session";
        const std::string before = sessionNice();
        const auto child = vistrel::test::childWithin([] {
            BackgroundPriority::lowerProcessForGood();
            return sessionNice();
        });
        if (child != before)
            return "a process that does not lead its session set it to " + child.value_or("?");
        BackgroundPriority::lowerProcessForGood();
        if (!self().idle())
            return "the thread: " + self().describe();
        return sessionNice() == "19" ? "ok" : "the session: nice " + sessionNice();
    }, std::chrono::seconds(30));
    ASSERT_TRUE(report.has_value());
    if (report->starts_with("skip: "))
        GTEST_SKIP() << *report;
    EXPECT_EQ(*report, "ok");
}
