// What reading a screenshot costs next to encoding it. A whole export of a
// 1920x1080 screenshot (open the file, rows read into the encoder) should stay
// within 1.10x of encoding the same picture alone: compare BM_ExportScreenshot
// with BM_EncodeOnly of the same depth. BM_BmpReadFile is the preview's read,
// which decodes the whole picture.
#include "BmpWriter.h"
#include "ScreenshotBmp.h"

#include "core/BmpReader.h"
#include "core/JpegEncoder.h"
#include "core/Picture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::string screenshotBmp(int bpp)
{
    return vistrel::bench::screenshotBmp(kWidth, kHeight, bpp);
}

std::string writeTemp(const std::string& bytes, int bpp)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("vistrel-bench-" + std::to_string(::getpid()) + "-" + std::to_string(bpp) + ".bmp");
    vistrel::test::writeFile(path.string(), bytes);
    return path.string();
}

void BM_BmpDecode(benchmark::State& state)
{
    const std::string bytes = screenshotBmp(static_cast<int>(state.range(0)));
    vistrel::BmpReader reader;
    vistrel::Picture picture;
    for (auto _ : state) {
        reader.decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), picture);
        benchmark::DoNotOptimize(picture.pixels().data());
    }
}

// Reading the file and decoding it: what an export adds to the encode.
void BM_BmpReadFile(benchmark::State& state)
{
    const int bpp = static_cast<int>(state.range(0));
    const std::string path = writeTemp(screenshotBmp(bpp), bpp);
    vistrel::BmpReader reader;
    vistrel::Picture picture;
    for (auto _ : state) {
        reader.readFile(path, picture);
        benchmark::DoNotOptimize(picture.pixels().data());
    }
    std::filesystem::remove(path);
}

void BM_EncodeOnly(benchmark::State& state)
{
    const std::string bytes = screenshotBmp(static_cast<int>(state.range(0)));
    vistrel::BmpReader reader;
    vistrel::Picture picture;
    reader.decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), picture);
    vistrel::JpegEncoder encoder;
    for (auto _ : state)
        benchmark::DoNotOptimize(encoder.encode(picture).size());
}

void BM_ExportScreenshot(benchmark::State& state)
{
    const int bpp = static_cast<int>(state.range(0));
    const std::string path = writeTemp(screenshotBmp(bpp), bpp);
    vistrel::BmpReader reader;
    vistrel::JpegEncoder encoder;
    for (auto _ : state)
        benchmark::DoNotOptimize(encoder.encode(reader.open(path)).size());
    std::filesystem::remove(path);
}

// The machine is shared while these run; the fastest repetition shows the
// cost itself, the others add whatever else was running.
void depths(benchmark::internal::Benchmark* b)
{
    b->Arg(24)->Arg(8)->ArgName("bpp")->Unit(benchmark::kMillisecond);
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

} // namespace

BENCHMARK(BM_BmpDecode)->Apply(depths);
BENCHMARK(BM_BmpReadFile)->Apply(depths);
BENCHMARK(BM_EncodeOnly)->Apply(depths);
BENCHMARK(BM_ExportScreenshot)->Apply(depths);
