// vistrel-export --watch as a game meets it: screenshots written in pieces,
// renamed into place, a game folder that comes later, a stop in the middle,
// and no inotify watch left.
#include "BmpWriter.h"
#include "ExportProcess.h"
#include "InotifyLimit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using vistrel::test::ExportProcess;

namespace {

struct Folders {
    Folders()
    {
        fs::create_directory(shots);
        fs::create_directory(out);
    }
    // The JPEG files of a screenshot named `stem`, made so far.
    int jpegsOf(const std::string& stem) const
    {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(out))
            n += entry.path().filename().string().starts_with(stem + "(") ? 1 : 0;
        return n;
    }
    // The JPEG is there and the screenshot deleted: the export is through.
    bool exported(const std::string& stem, const fs::path& bmp) const
    {
        return jpegsOf(stem) == 1 && !fs::exists(bmp);
    }

    vistrel::test::TempDir dir;
    fs::path shots = dir.path() / "shots";
    fs::path out = dir.path() / "out";
};

std::string picture(int width, int height, std::uint8_t grey)
{
    return vistrel::test::makeBmp24(width, height,
                                    std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, grey));
}

} // namespace

TEST(VistrelExportWatch, ExportsEachScreenshotOnceTheGameHasWrittenIt)
{
    Folders f;
    vistrel::test::writeFile((f.shots / "first.bmp").string(), picture(4, 4, 10));
    ExportProcess p({"--watch", "--delete", f.shots.string(), f.out.string()});
    // What is there at the start goes at once.
    ASSERT_TRUE(ExportProcess::waitFor([&] { return f.exported("first", f.shots / "first.bmp"); })) << p.err();

    // The game writes a screenshot in pieces. Another one finished meanwhile
    // is exported, the unfinished one is neither exported nor deleted.
    const std::string shot = picture(64, 64, 120);
    const fs::path writing = f.shots / "c1a0000.bmp";
    const int fd = ::open(writing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, shot.data(), 2000), 2000);
    vistrel::test::writeFile((f.shots / "second.bmp").string(), picture(4, 4, 200));
    ASSERT_TRUE(ExportProcess::waitFor([&] { return f.exported("second", f.shots / "second.bmp"); })) << p.err();
    EXPECT_TRUE(fs::exists(writing));
    EXPECT_EQ(f.jpegsOf("c1a0000"), 0);
    // Once closed it goes.
    ASSERT_EQ(::write(fd, shot.data() + 2000, shot.size() - 2000), static_cast<ssize_t>(shot.size() - 2000));
    ASSERT_EQ(::close(fd), 0);
    ASSERT_TRUE(ExportProcess::waitFor([&] { return f.exported("c1a0000", writing); })) << p.err();

    // Written under another name and renamed into place.
    vistrel::test::writeFile((f.shots / "renamed.part").string(), picture(4, 4, 60));
    fs::rename(f.shots / "renamed.part", f.shots / "renamed.bmp");
    ASSERT_TRUE(ExportProcess::waitFor([&] { return f.exported("renamed", f.shots / "renamed.bmp"); })) << p.err();

    // A game folder that comes after the start.
    fs::create_directory(f.shots / "mymod");
    vistrel::test::writeFile((f.shots / "mymod" / "liblist.gam").string(), "game \"My mod\"\n");
    vistrel::test::writeFile((f.shots / "mymod" / "mod0000.bmp").string(), picture(4, 4, 90));
    ASSERT_TRUE(ExportProcess::waitFor([&] { return f.exported("mod0000", f.shots / "mymod" / "mod0000.bmp"); }))
        << p.err();

    p.signal(SIGTERM);
    const ExportProcess::Ended r = p.wait();
    EXPECT_EQ(r.status, 0);
    // The one caught unfinished was not worth a word.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(f.jpegsOf("c1a0000"), 1);
    EXPECT_TRUE(fs::exists(f.shots / "mymod" / "liblist.gam"));
}

// SIGTERM in the middle of an export ends the program once that export is
// through: every screenshot it took has its JPEG and is deleted.
TEST(VistrelExportWatch, SigtermEndsItBetweenTwoExports)
{
    Folders f;
    constexpr int kShots = 6;
    for (int i = 0; i < kShots; ++i)
        vistrel::test::writeFile((f.shots / ("shot" + std::to_string(i) + ".bmp")).string(),
                                 picture(640, 480, static_cast<std::uint8_t>(30 * i)));
    ExportProcess p({"--watch", "--delete", f.shots.string(), f.out.string()});
    ASSERT_TRUE(ExportProcess::waitFor([&] { return !p.out().empty(); })) << p.err();
    p.signal(SIGTERM);
    const ExportProcess::Ended r = p.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    for (int i = 0; i < kShots; ++i) {
        const std::string stem = "shot" + std::to_string(i);
        EXPECT_TRUE(f.exported(stem, f.shots / (stem + ".bmp"))) << stem;
    }

    // And while it waits, at once.
    ExportProcess idle({"--watch", f.shots.string(), f.out.string()});
    ASSERT_TRUE(ExportProcess::waitFor([&] { return idle.takes(SIGINT) || idle.ended(); }));
    idle.signal(SIGINT);
    ASSERT_TRUE(ExportProcess::waitFor([&] { return idle.ended(); }, std::chrono::seconds(10)));
    EXPECT_EQ(idle.wait().status, 0);
}

// No inotify watch left for this user: it says so, exports what is there,
// and stays until stopped, looking every minute.
TEST(VistrelExportWatch, OutOfInotifyWatchesItSaysSoAndChecksEveryMinute)
{
    Folders f;
    vistrel::test::writeFile((f.shots / "first.bmp").string(), picture(4, 4, 10));
    ExportProcess p({"--watch", "--delete", f.shots.string(), f.out.string()},
                    [] { return vistrel::test::limitInotify("watches", 0); });
    ASSERT_TRUE(ExportProcess::waitFor([&] { return f.exported("first", f.shots / "first.bmp") || p.ended(); }));
    if (p.ended() && p.wait().status == 126)
        GTEST_SKIP() << "no user namespace to lower inotify's limits in";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(p.ended());
    p.signal(SIGTERM);
    const ExportProcess::Ended r = p.wait();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "vistrel-export: cannot watch " + f.shots.string() +
                         " for new screenshots: the limit of inotify watches is reached "
                         "(fs.inotify.max_user_watches); checking every minute instead\n");
}
