// Reading a Half-Life directory full of screenshots into the file list,
// against the cheapest possible listing of the same directory: a bare
// opendir/readdir/closedir loop. The list should cost little more than that.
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

} // namespace

