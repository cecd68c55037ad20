// The whole export of screenshots against the bare encode of their pixels.
//
//   BM_WholeExport/w/h          ConvertSelected on a folder holding one 24-bit
//                               screenshot: date, open and check, rows read
//                               into the encoder, write, fsync of file and
//                               folder, the final look at the screenshot
//   BM_WholeExportNoSync/w/h    the same ConvertSelected with fsync skipped
//                               (see below), to show what the disk's latency
//                               adds; each pass leaves a JPEG of a new name
//   BM_BareEncode/w/h           JpegEncoder on the same pixels already in memory
//   BM_ReadRows/w/h             BmpReader::open and every row taken, objects
//                               reused: the reading that the export adds
//   BM_WholeExportPalette       an 8-bit colour-table screenshot at 1920x1080;
//                               compare with BM_BareEncode/1920/1080
//   BM_WholeExportPaletteNoSync the same with fsync skipped
//   BM_WholeExportBatch200      one ConvertSelected of 200 1920x1080 screenshots
//   BM_WholeExportBatch200NoSync the same with fsync skipped
//   BM_BareEncode200            200 encodes of the same pixels
//   BM_ExportPeakMemory         growth of the resident set while one 3840x2160
//                               screenshot is exported, measured in a child
//   BM_DistinctBatch200/workers/bpp/sync
//                               one ConvertSelected of 200 distinct 1920x1080
//                               screenshots, every file synced as always
//                               (sync:0 skips fsync, as the NoSync ones);
//                               workers 0: none (the batch on one thread, as
//                               before workers), -1: one per usable core
//   BM_BareEncode200Of/bpp      200 single-thread encodes of the pixels those
//                               screenshots decode to
//   BM_BatchPeakMemory          growth of the resident set during the 200
//                               distinct 24-bit screenshots' batch, in a child
//
// Run the batch on one core with taskset -c 0: usableCores() is then 1.
// Goals, as ratios within one run: the whole export within 1.10x the bare
// encode at 1920x1080 and above, 1.3x at 640x480; the palette screenshot
// within 1.2x; the batch within 1.10x of the 200 encodes; the peak growth no
// more than the BMP file plus 8 MB.
#include "BmpWriter.h"
#include "PhotoLike.h"
#include "ScreenshotBmp.h"
#include "TempDir.h"

#include "core/BmpReader.h"
#include "core/DateLocale.h"
#include "core/EncodePipeline.h"
#include "core/Export.h"
#include "core/FileList.h"
#include "core/JpegEncoder.h"
#include "core/Picture.h"
#include "core/RowSource.h"
#include "core/TimeSource.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The export makes every JPEG durable with fsync before it returns, and on a
// disk without a journal each of those is a synchronous write whose latency
// belongs to the disk, not to the export. This executable's own fsync stands
// in for the C library's, so that the NoSync benchmarks can run the real
// ConvertSelected with that wait left out; everything else, the writeback
// the export starts early included, runs as always.
std::atomic<bool> gSkipFsync{false};

extern "C" int fsync(int fd)
{
    if (gSkipFsync.load(std::memory_order_relaxed))
        return 0;
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

namespace {

namespace fs = std::filesystem;
using vistrel::bench::photoLike;
using vistrel::bench::screenshotBmp;

constexpr int kDistinctFiles = 10;

class NullSinks : public vistrel::ProgressSink, public vistrel::StatusSink {
public:
    void setProgressMaximum(int) override {}
    void addProgress(int) override {}
    void setStatusText(const std::string&) override {}
};

// A screenshot folder with `count` screenshots of one picture and an output
// folder, below the temp directory. Screenshots beyond the tenth are hard
// links to the first ten: ten separate files are more than a processor cache
// holds, as a game's screenshots of the last minutes would be, without
// writing a gigabyte for a batch.
struct Folders {
    Folders(int width, int height, int bpp, int count = 1)
    {
        fs::create_directory(shots);
        fs::create_directory(out);
        const std::string bytes = screenshotBmp(width, height, bpp);
        const auto name = [this](int i) {
            char text[32];
            std::snprintf(text, sizeof text, "shot%04d.bmp", i);
            return shots / text;
        };
        for (int i = 0; i < count; ++i) {
            if (i < kDistinctFiles)
                vistrel::test::writeFile(name(i).string(), bytes);
            else
                fs::create_hard_link(name(i % kDistinctFiles), name(i));
        }
        bmpBytes = bytes.size();
        list.setDirectory(shots.string());
        list.reread();
        list.markAll(true);
    }

    std::vector<std::string> convert()
    {
        return vistrel::ConvertSelected(list, out.string(), sinks, sinks, locale, vistrel::systemTimeSource())
            .written;
    }

    vistrel::test::TempDir dir;
    fs::path shots = dir.path() / "shots";
    fs::path out = dir.path() / "out";
    vistrel::FileList list;
    NullSinks sinks;
    vistrel::DateLocale locale = vistrel::DateLocale::english();
    std::uintmax_t bmpBytes = 0;
};

void BM_WholeExport(benchmark::State& state)
{
    Folders f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 24);
    std::string jpeg;
    for (auto _ : state)
        jpeg = f.convert().front();
    state.counters["jpeg_kB"] = static_cast<double>(fs::file_size(jpeg)) / 1024;
}

// Each pass leaves a file of a new name, as an export of a new screenshot
// does: without fsync, emptying the file of the pass before would wait for
// its writeback.
void exportWithoutSync(benchmark::State& state, Folders& f)
{
    gSkipFsync = true;
    int pass = 0;
    for (auto _ : state) {
        const std::string jpeg = f.convert().front();
        state.PauseTiming();
        fs::rename(jpeg, f.out / ("pass" + std::to_string(pass++) + ".jpg"));
        state.ResumeTiming();
    }
    gSkipFsync = false;
}

void BM_WholeExportNoSync(benchmark::State& state)
{
    Folders f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 24);
    exportWithoutSync(state, f);
}

void BM_BareEncode(benchmark::State& state)
{
    const vistrel::Picture picture = photoLike(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    vistrel::JpegEncoder encoder;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = encoder.encode(picture).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["jpeg_kB"] = static_cast<double>(bytes) / 1024;
}

void BM_ReadRows(benchmark::State& state)
{
    Folders f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 24);
    const std::string source = f.list.filePath(0);
    vistrel::BmpReader reader;
    const std::uint8_t* rows[32];
    for (auto _ : state) {
        vistrel::RowSource& opened = reader.open(source);
        while (opened.nextRows(rows, 32) > 0)
            benchmark::DoNotOptimize(rows[0][0]);
    }
}

void BM_WholeExportPalette(benchmark::State& state)
{
    Folders f(1920, 1080, 8);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.convert().size());
}

void BM_WholeExportPaletteNoSync(benchmark::State& state)
{
    Folders f(1920, 1080, 8);
    exportWithoutSync(state, f);
}

constexpr int kBatch = 200;

void BM_WholeExportBatch200(benchmark::State& state)
{
    Folders f(1920, 1080, 24, kBatch);
    for (auto _ : state) {
        if (f.convert().size() != kBatch)
            state.SkipWithError("not every screenshot was exported");
    }
}

// The same batch with fsync skipped: what is left of the gap to the bare
// encodes once the disk's latency is out.
void BM_WholeExportBatch200NoSync(benchmark::State& state)
{
    Folders f(1920, 1080, 24, kBatch);
    gSkipFsync = true;
    int pass = 0;
    for (auto _ : state) {
        const std::vector<std::string> written = f.convert();
        if (written.size() != kBatch)
            state.SkipWithError("not every screenshot was exported");
        // New names for the next pass, as in exportWithoutSync.
        state.PauseTiming();
        for (const std::string& jpeg : written)
            fs::rename(jpeg, jpeg + "." + std::to_string(pass));
        ++pass;
        state.ResumeTiming();
    }
    gSkipFsync = false;
}

void BM_BareEncode200(benchmark::State& state)
{
    const vistrel::Picture picture = photoLike(1920, 1080);
    vistrel::JpegEncoder encoder;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(encoder.encode(picture).size());
    }
}

long statusKilobytes(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string key;
    long value = -1;
    while (in >> key) {
        if (key == field) {
            in >> value;
            return value;
        }
        in.ignore(1 << 16, '\n');
    }
    return -1;
}

// How much a call grows the process's peak memory, in kB; -1 when it cannot
// be measured. In a child, so that neither the picture built here nor what
// earlier benchmarks left in the heap counts: the child hands its free heap
// back to the system, resets its high-water mark, runs the call, and reports
// the peak.
long peakGrowthKb(const std::function<void()>& run)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5"; // the high-water mark restarts from here
        const long before = statusKilobytes("VmRSS:");
        long growth = -1;
        if (statusKilobytes("VmHWM:") <= before + 1024) { // else the reset did not happen
            run();
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            growth = usage.ru_maxrss - before;
        }
        (void)!::write(fds[1], &growth, sizeof growth);
        ::_exit(0);
    }
    long growthKb = -1;
    ::close(fds[1]);
    if (pid < 0 || ::read(fds[0], &growthKb, sizeof growthKb) != sizeof growthKb)
        growthKb = -1;
    ::close(fds[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return growthKb;
}

void BM_ExportPeakMemory(benchmark::State& state)
{
    Folders f(3840, 2160, 24);
    long growthKb = -1;
    for (auto _ : state)
        growthKb = peakGrowthKb([&] { f.convert(); });
    if (growthKb < 0)
        state.SkipWithError("the child could not measure its peak");
    state.counters["growth_MB"] = static_cast<double>(growthKb) / 1024;
    state.counters["bmp_MB"] = static_cast<double>(f.bmpBytes) / (1024 * 1024);
    state.counters["limit_MB"] = static_cast<double>(f.bmpBytes) / (1024 * 1024) + 8;
}

// 200 distinct screenshots: the photo-like picture with its rows turned by
// a different count in each file, so that no two files are the same while
// each costs the same to encode. Made once per depth and kept for the run.
struct DistinctShots {
    explicit DistinctShots(int bpp)
    {
        fs::create_directory(shots);
        fs::create_directory(out);
        const std::string base = screenshotBmp(1920, 1080, bpp);
        const std::size_t offset = static_cast<std::uint8_t>(base[10]) | static_cast<std::uint8_t>(base[11]) << 8
                                   | static_cast<std::uint8_t>(base[12]) << 16;
        const std::size_t rowBytes = (static_cast<std::size_t>(1920) * bpp + 31) / 32 * 4;
        for (int i = 0; i < kBatch; ++i) {
            std::string bytes = base;
            std::rotate(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                        bytes.begin() + static_cast<std::ptrdiff_t>(offset + rowBytes * static_cast<std::size_t>(i * 5)),
                        bytes.end());
            char text[32];
            std::snprintf(text, sizeof text, "shot%04d.bmp", i);
            vistrel::test::writeFile((shots / text).string(), bytes);
        }
        vistrel::BmpReader().readFile((shots / "shot0000.bmp").string(), first);
    }

    std::vector<std::string> convert()
    {
        vistrel::FileList list;
        list.setDirectory(shots.string());
        list.reread();
        list.markAll(true);
        NullSinks sinks;
        return vistrel::ConvertSelected(list, out.string(), sinks, sinks, vistrel::DateLocale::english(),
                                        vistrel::systemTimeSource())
            .written;
    }

    vistrel::test::TempDir dir;
    fs::path shots = dir.path() / "shots";
    fs::path out = dir.path() / "out";
    vistrel::Picture first; // the decoded pixels of one of them
};

DistinctShots& distinctShots(int bpp)
{
    static DistinctShots shots24(24);
    static DistinctShots shots8(8);
    return bpp == 8 ? shots8 : shots24;
}

void BM_DistinctBatch200(benchmark::State& state)
{
    DistinctShots& shots = distinctShots(static_cast<int>(state.range(1)));
    vistrel::EncodeWorkers = static_cast<int>(state.range(0));
    gSkipFsync = state.range(2) == 0;
    for (auto _ : state) {
        if (shots.convert().size() != kBatch)
            state.SkipWithError("not every screenshot was exported");
    }
    state.counters["workers"] = vistrel::exportWorkers();
    vistrel::EncodeWorkers = vistrel::kOneWorkerPerCore;
    gSkipFsync = false;
}

void BM_BareEncode200Of(benchmark::State& state)
{
    const vistrel::Picture& picture = distinctShots(static_cast<int>(state.range(0))).first;
    vistrel::JpegEncoder encoder;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(encoder.encode(picture).size());
    }
}

// As BM_ExportPeakMemory, for the whole batch with its workers.
void BM_BatchPeakMemory(benchmark::State& state)
{
    DistinctShots& shots = distinctShots(24);
    long growthKb = -1;
    for (auto _ : state)
        growthKb = peakGrowthKb([&] { shots.convert(); });
    if (growthKb < 0)
        state.SkipWithError("the child could not measure its peak");
    const int workers = vistrel::exportWorkers();
    state.counters["growth_MB"] = static_cast<double>(growthKb) / 1024;
    state.counters["workers"] = workers;
    // Per worker a band of rows, the encoder's working memory and its output
    // buffer, about 4 MB at 1920x1080, and 1 MB for each JPEG stream that
    // may wait; one whole picture is 6 MB.
    state.counters["limit_MB"] = 8 + 4.0 * workers + 1.0 * vistrel::EncodePipeline::kWaitingResults;
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({640, 480})->Args({1024, 768})->Args({1920, 1080})->Args({3840, 2160});
    b->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_BareEncode)->Apply(sizes);
BENCHMARK(BM_WholeExport)->Apply(sizes);
BENCHMARK(BM_WholeExportNoSync)->Apply(sizes);
BENCHMARK(BM_ReadRows)->Apply(sizes);
BENCHMARK(BM_WholeExportPalette)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeExportPaletteNoSync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEncode200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeExportBatch200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeExportBatch200NoSync)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareEncode200Of)->Arg(24)->Arg(8)->ArgName("bpp")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DistinctBatch200)
    ->ArgsProduct({{0, 1, vistrel::kOneWorkerPerCore}, {24, 8}, {1}})
    ->Args({0, 24, 0})
    ->Args({vistrel::kOneWorkerPerCore, 24, 0})
    ->ArgNames({"workers", "bpp", "sync"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_BatchPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
