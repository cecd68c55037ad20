// The priority vistrel-export's threads run at, read back from /proc while
// it encodes: normal for a plain run, which somebody waits for; idle, CPU and
// I/O, for --background and for the unattended --every and --watch.
#include "BmpWriter.h"
#include "ExportProcess.h"
#include "TempDir.h"
#include "ThreadPriority.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vistrel::test::ExportProcess;
using vistrel::test::ThreadPriority;

namespace {

struct Kind {
    const char* name;
    std::vector<std::string> options;
    bool idle;
};

class ExportPriority : public ::testing::TestWithParam<Kind> {};

} // namespace

TEST_P(ExportPriority, WorkersAndTheirStarterRunAtTheirKindsPriority)
{
    const Kind kind = GetParam();
    if (!vistrel::test::priorityOf(::getpid(), ::getpid()).normal())
        GTEST_SKIP() << "the test runs niced";
    vistrel::test::TempDir dir;
    fs::create_directory(dir.path() / "shots");
    fs::create_directory(dir.path() / "out");
    const std::string shot = vistrel::test::busyScreenshot();
    for (int i = 0; i < 4; ++i)
        vistrel::test::writeFile(dir.file("shots/shot" + std::to_string(i) + ".bmp"), shot);

    std::vector<std::string> args = kind.options;
    args.push_back(dir.file("shots"));
    args.push_back(dir.file("out"));
    ExportProcess p(args);
    vistrel::test::PrioritySampler sampler(p.pid());
    // Enough looks to be sure; the batch itself need not end.
    ASSERT_TRUE(ExportProcess::waitFor([&] { return sampler.workerLooks() >= 20 || p.ended(); }));
    sampler.stop();
    p.signal(SIGKILL);
    p.wait();

    ASSERT_FALSE(sampler.workers().empty()) << "no worker was seen";
    ASSERT_FALSE(sampler.mainThread().empty());
    const auto expected = [&](const ThreadPriority& t) { return kind.idle ? t.idle() : t.normal(); };
    EXPECT_EQ(vistrel::test::firstNotHolding(sampler.workers(), expected), "");
    EXPECT_EQ(vistrel::test::firstNotHolding(sampler.mainThread(), expected), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExportPriority,
                         ::testing::Values(Kind{"Plain", {}, false}, Kind{"Background", {"--background"}, true},
                                           Kind{"Every", {"--delete", "--every", "1"}, true},
                                           Kind{"Watch", {"--watch"}, true}),
                         [](const auto& p) { return std::string(p.param.name); });
