// Reading a Half-Life directory full of screenshots into the file list,
// against the cheapest possible listing of the same directory: a bare
// opendir/readdir/closedir loop. The list should cost little more than that.
// The same for a Steam installation, whose screenshots lie in its game
// folders, against a bare loop over the directory and its folders.
#include "core/FileList.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int fileCount = 10'000;

// 10,000 files: screenshots of a few maps in mixed case, some other files and
// some dot-files, as a game directory holds them.
class ScreenshotDir {
public:
    ScreenshotDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vistrel-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            std::abort();
        path_ = tmpl;
        const char* maps[] = {"de_dust2", "cs_assault", "crossfire", "DE_AZTEC", "bounce"};
        char name[64];
        for (int i = 0; i < fileCount; ++i) {
            if (i % 20 == 0)
                std::snprintf(name, sizeof name, ".hidden%04d.bmp", i);
            else if (i % 20 == 1)
                std::snprintf(name, sizeof name, "config%04d.cfg", i);
            else
                std::snprintf(name, sizeof name, "%s%04d.%s", maps[i % 5], i, i % 7 == 0 ? "BMP" : "bmp");
            std::ofstream(path_ / name).put('\0');
        }
    }
    ~ScreenshotDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

const ScreenshotDir& screenshots()
{
    static const ScreenshotDir dir;
    return dir;
}

// Half-Life as Steam installs it: the game's program and libraries, ten game
// folders that share 10,000 screenshots (each also holding its liblist.gam,
// its configuration and the folders of its maps, models and sounds), and two
// folders that are no game.
class SteamInstall {
public:
    static constexpr int kGames = 10;

    SteamInstall()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vistrel-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            std::abort();
        path_ = tmpl;
        for (const char* name : {"hl_linux", "hl.sh", "libSDL2-2.0.so.0", "libsteam_api.so", "filesystem_stdio.so",
                                 "hw.so", "sw.so", "vgui.so", "libvstdlib.so", "libtier0.so"})
            std::ofstream(path_ / name).put('\0');
        for (const char* other : {"platform", "logos"}) {
            std::filesystem::create_directory(path_ / other);
            for (int i = 0; i < 20; ++i)
                std::ofstream(path_ / other / ("file" + std::to_string(i) + ".txt")).put('\0');
        }
        const char* games[kGames] = {"valve", "cstrike", "czero", "gearbox", "bshift",
                                     "dod", "tfc", "dmc", "ricochet", "mymod"};
        const char* maps[] = {"de_dust2", "cs_assault", "crossfire", "DE_AZTEC", "c1a0"};
        char name[64];
        for (int g = 0; g < kGames; ++g) {
            const auto game = path_ / games[g];
            std::filesystem::create_directory(game);
            for (const char* sub : {"maps", "models", "sound", "sprites", "dlls", "cl_dlls"})
                std::filesystem::create_directory(game / sub);
            for (const char* file : {"liblist.gam", "config.cfg", "autoexec.cfg", "userconfig.cfg", "halflife.wad",
                                     "decals.wad", "custom.hpk", "server.cfg"})
                std::ofstream(game / file).put('\0');
            for (int i = 0; i < fileCount / kGames; ++i) {
                std::snprintf(name, sizeof name, "%s%04d.%s", maps[i % 5], i, i % 7 == 0 ? "BMP" : "bmp");
                std::ofstream(game / name).put('\0');
            }
        }
    }
    ~SteamInstall()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

const SteamInstall& steamInstall()
{
    static const SteamInstall install;
    return install;
}

void BM_BareReaddir(benchmark::State& state)
{
    const std::string dir = screenshots().str();
    for (auto _ : state) {
        DIR* d = ::opendir(dir.c_str());
        int n = 0;
        while (::readdir(d) != nullptr)
            ++n;
        ::closedir(d);
        benchmark::DoNotOptimize(n);
    }
}
// The machine is shared: the fastest repetition shows the work itself, the
// median what others left of the machine.
double fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

BENCHMARK(BM_BareReaddir)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

void BM_FileListReread(benchmark::State& state)
{
    vistrel::FileList list;
    list.setDirectory(screenshots().str());
    for (auto _ : state) {
        list.reread();
        benchmark::DoNotOptimize(list.count());
    }
}
BENCHMARK(BM_FileListReread)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// Every folder directly in the directory listed, nothing else looked at.
void BM_BareReaddirGameFolders(benchmark::State& state)
{
    const std::string dir = steamInstall().str();
    for (auto _ : state) {
        DIR* d = ::opendir(dir.c_str());
        int n = 0;
        while (const dirent* e = ::readdir(d)) {
            ++n;
            if (e->d_type != DT_DIR || e->d_name[0] == '.')
                continue;
            DIR* sub = ::fdopendir(::openat(::dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            while (::readdir(sub) != nullptr)
                ++n;
            ::closedir(sub);
        }
        ::closedir(d);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_BareReaddirGameFolders)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

void BM_FileListRereadGameFolders(benchmark::State& state)
{
    vistrel::FileList list;
    list.setGameFolders(true);
    list.setDirectory(steamInstall().str());
    if (list.count() != fileCount)
        state.SkipWithError("the game folders were not all read");
    for (auto _ : state) {
        list.reread();
        benchmark::DoNotOptimize(list.count());
    }
}
BENCHMARK(BM_FileListRereadGameFolders)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

} // namespace

