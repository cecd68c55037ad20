// The process's own cgroup goes idle for background work only where the
// process is alone in it and may write cpu.idle, and gets its value back
// afterwards. Most cases run against a made-up /proc and /sys in a temporary
// folder; one runs in a real child group where the machine allows it.
#include "core/CgroupIdle.h"

#include "core/BackgroundPriority.h"
#include "ChildProcess.h"
#include "TempDir.h"
#include "ThreadPriority.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

const std::string kAppScope = "/user.slice/user-1000.slice/user@1000.service/app.slice/app-vistrel-42.scope";

std::string selfPid()
{
    return std::to_string(::getpid());
}

void writeText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    vistrel::test::writeFile(file.string(), text);
}

// A made-up system: the calling thread's /proc/thread-self/cgroup and one
// group folder with its cgroup.procs and, where given, cpu.idle.
struct FakeSystem {
    FakeSystem(const std::string& cgroupLines, const std::string& groupFolder, const std::string& procs,
               const std::optional<std::string>& idle)
        : idleFile(dir.path() / groupFolder / "cpu.idle")
    {
        writeText(dir.path() / "proc/thread-self/cgroup", cgroupLines);
        writeText(dir.path() / groupFolder / "cgroup.procs", procs);
        if (idle)
            writeText(idleFile, *idle);
    }
    // The file's value; "missing" when there is none.
    std::string idle() const
    {
        if (!fs::exists(idleFile))
            return "missing";
        std::string text = vistrel::test::readText(idleFile);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }

    vistrel::test::TempDir dir;
    fs::path idleFile;
};

// An application's own scope on the unified hierarchy, this process alone.
FakeSystem soleAppScope()
{
    return FakeSystem("0::" + kAppScope + "\n", "sys/fs/cgroup" + kAppScope, selfPid() + "\n", "0\n");
}

// Without CAP_DAC_OVERRIDE, so that a root test meets a read-only file as
// an ordinary user does.
bool giveUpOverridingModes()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[0].effective &= ~(1u << cap);
        data[0].permitted &= ~(1u << cap);
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

struct Case {
    const char* name;
    std::string cgroupLines;
    std::string groupFolder;
    std::string procs; // "self" is replaced by this process's id
    std::optional<std::string> idle;
    bool readOnly;
    bool changes;
};

std::string withSelf(std::string text)
{
    for (std::size_t at = text.find("self"); at != std::string::npos; at = text.find("self"))
        text.replace(at, 4, selfPid());
    return text;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class CgroupIdleCases : public ::testing::TestWithParam<Case> {};

} // namespace

// Idle (1) while the object lives and the old value after, in a group of
// this process alone; every other group keeps its file as it was.
TEST_P(CgroupIdleCases, IdlesOnlyAGroupOfThisProcessAlone)
{
    const Case c = GetParam();
    // In a child: the read-only case drops a right of the process.
    const auto report = vistrel::test::childWithin([&]() -> std::string {
        const FakeSystem fake(c.cgroupLines, c.groupFolder, withSelf(c.procs), c.idle);
        if (c.readOnly) {
            fs::permissions(fake.idleFile, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            if (::geteuid() == 0 && !giveUpOverridingModes())
                return "skip: cannot give up CAP_DAC_OVERRIDE";
        }
        const std::string before = fake.idle();
        std::string during;
        {
            const CgroupIdle group(fake.dir.path());
            if (group.applied() != c.changes)
                return std::string("applied() says ") + (group.applied() ? "yes" : "no");
            during = fake.idle();
        }
        const std::string expected = c.changes ? "1" : before;
        if (during != expected)
            return "during: " + during + ", before: " + before;
        if (fake.idle() != before)
            return "after: " + fake.idle() + ", before: " + before;
        return "ok";
    });
    ASSERT_TRUE(report.has_value());
    if (report->starts_with("skip: "))
        GTEST_SKIP() << *report;
    EXPECT_EQ(*report, "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Groups, CgroupIdleCases,
    ::testing::Values(
        Case{"UnifiedAlone", "0::" + kAppScope + "\n", "sys/fs/cgroup" + kAppScope, "self\n", "0\n", false, true},
        Case{"CpuHierarchyAlone", "5:memory:/x\n4:cpu,cpuacct:/vistrel.service\n1:name=systemd:/x\n0::/x\n",
             "sys/fs/cgroup/cpu,cpuacct/vistrel.service", "self\n", "0\n", false, true},
        // With the cpu controller on a version 1 hierarchy, the unified one
        // has no say: here its group is this process's, but the cpu one is
        // the root.
        Case{"UnifiedWhileCpuIsOnTheRoot", "1:cpu:/\n0::/app.scope\n", "sys/fs/cgroup/app.scope", "self\n", "0\n",
             false, false},
        Case{"OnlyCpusetHierarchy", "3:cpuset:/vistrel\n", "sys/fs/cgroup/cpuset/vistrel", "self\n", "0\n", false,
             false},
        Case{"SharedWithAShellBefore", "0::" + kAppScope + "\n", "sys/fs/cgroup" + kAppScope, "1\nself\n", "0\n",
             false, false},
        Case{"SharedWithTheGameAfter", "0::" + kAppScope + "\n", "sys/fs/cgroup" + kAppScope, "self\n99999999\n",
             "0\n", false, false},
        Case{"ThisProcessNotListed", "0::" + kAppScope + "\n", "sys/fs/cgroup" + kAppScope, "1\n", "0\n", false,
             false},
        Case{"RootGroup", "0::/\n", "sys/fs/cgroup", "self\n", "0\n", false, false},
        Case{"StepsUp", "0::/a/../b\n", "sys/fs/cgroup/b", "self\n", "0\n", false, false},
        Case{"NoCpuIdle", "0::" + kAppScope + "\n", "sys/fs/cgroup" + kAppScope, "self\n", std::nullopt, false,
             false},
        Case{"NotAValue", "0::" + kAppScope + "\n", "sys/fs/cgroup" + kAppScope, "self\n", "max\n", false, false},
        Case{"AlreadyIdle", "0::" + kAppScope + "\n", "sys/fs/cgroup" + kAppScope, "self\n", "1\n", false, false},
        Case{"ReadOnly", "0::" + kAppScope + "\n", "sys/fs/cgroup" + kAppScope, "self\n", "0\n", true, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Threads of one process share the group: it comes back when the last of
// overlapping objects goes, whatever order they go in.
TEST(CgroupIdle, OverlappingObjectsGiveTheGroupBackWhenTheLastGoes)
{
    const FakeSystem fake = soleAppScope();
    auto first = std::make_unique<CgroupIdle>(fake.dir.path());
    auto second = std::make_unique<CgroupIdle>(fake.dir.path());
    EXPECT_TRUE(second->applied());
    first.reset();
    EXPECT_EQ(fake.idle(), "1");
    second.reset();
    EXPECT_EQ(fake.idle(), "0");
}

// The window's tick idles the group for its scope, and an export that throws
// still gives it back; an export by hand and a process lowered for good
// leave it alone.
TEST(CgroupIdle, TheWindowsBackgroundScopeIdlesTheGroupUntilItEnds)
{
    const FakeSystem fake = soleAppScope();
    try {
        const BackgroundPriority tick(true, fake.dir.path());
        {
            const BackgroundPriority inner(true, fake.dir.path());
        }
        EXPECT_EQ(fake.idle(), "1") << "after an inner scope";
        throw std::runtime_error("the export failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(fake.idle(), "0");
    {
        const BackgroundPriority byHand(false, fake.dir.path());
        EXPECT_EQ(fake.idle(), "0") << "by hand";
    }
    const auto forGood = vistrel::test::childWithin([&] {
        BackgroundPriority::lowerForGood();
        const BackgroundPriority scope(true, fake.dir.path());
        return fake.idle();
    });
    EXPECT_EQ(forGood, "0");
}

namespace {

// This process's group in a version 1 hierarchy holding the cpu controller,
// where systemd mounts it; empty where there is none.
fs::path realCpuGroup()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos || line.substr(0, first) == "0")
            continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        if (controllers.find(",cpu,") != std::string::npos)
            return fs::path("/sys/fs/cgroup") / controllers.substr(1, controllers.size() - 2) /
                   line.substr(second + 2);
    }
    return {};
}

std::string realValue(const fs::path& file)
{
    std::ifstream in(file);
    std::string value;
    in >> value;
    return value;
}

} // namespace

// On a real hierarchy: a child that shares the test's group leaves it alone;
// moved into a group of its own, its tick idles that group, and an export
// that throws gives it back.
TEST(CgroupIdle, ARealGroupOfItsOwnIsIdleForTheTickOnly)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a cgroup needs root";
    const fs::path parent = realCpuGroup();
    if (parent.empty() || !fs::exists(parent / "cpu.idle"))
        GTEST_SKIP() << "no version 1 cpu hierarchy with cpu.idle under /sys/fs/cgroup";
    const fs::path group = parent / ("vistrel-test-" + selfPid());
    std::error_code ec;
    if (!fs::create_directory(group, ec))
        GTEST_SKIP() << "cannot make a cgroup in " << parent << ": " << ec.message();
    const std::string parentBefore = realValue(parent / "cpu.idle");
    const auto report = vistrel::test::childWithin([&]() -> std::string {
        {
            const BackgroundPriority tick;
            if (realValue(parent / "cpu.idle") != parentBefore)
                return "the group shared with the test went to " + realValue(parent / "cpu.idle");
        }
        std::ofstream procs(group / "cgroup.procs");
        procs << ::getpid() << std::flush;
        if (!procs)
            return "skip: cannot move into the new group";
        std::string during;
        try {
            const BackgroundPriority tick;
            during = realValue(group / "cpu.idle");
            throw std::runtime_error("the export failed");
        } catch (const std::runtime_error&) {
        }
        const std::string after = realValue(group / "cpu.idle");
        if (during != "1" || after != "0")
            return "during: " + during + ", after: " + after;
        return "ok";
    }, std::chrono::seconds(30));
    // The child has ended, so the group is empty and may go.
    fs::remove(group, ec);
    ASSERT_TRUE(report.has_value());
    if (report->starts_with("skip: "))
        GTEST_SKIP() << *report;
    EXPECT_EQ(*report, "ok");
    EXPECT_FALSE(fs::exists(group)) << "left behind: " << ec.message();
}
