// What reading a screenshot costs next to encoding it. A whole export of a
// 1920x1080 screenshot (open the file, rows read into the encoder) should stay
// within 1.10x of encoding the same picture alone: compare BM_ExportScreenshot
// with BM_EncodeOnly of the same depth. BM_BmpReadFile is the preview's read,
// which decodes the whole picture.
#include "BmpWriter.h"
#include "PhotoLike.h"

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

// The benchmark picture as a BMP file: 24 bits as it is, 8 bits through a
// 6x7x6 colour cube, as a palette renderer's screenshot would be.
std::string screenshotBmp(int bpp)
{
    const vistrel::Picture p = vistrel::bench::photoLike(kWidth, kHeight);
    vistrel::test::Bmp b;
    b.width = kWidth;
    b.height = kHeight;
    b.bpp = bpp;
    if (bpp == 8) {
        for (std::uint32_t r = 0; r < 6; ++r)
            for (std::uint32_t g = 0; g < 7; ++g)
                for (std::uint32_t bl = 0; bl < 6; ++bl)
                    b.palette.push_back(r * 51 << 16 | g * 42 << 8 | bl * 51);
        b.coloursUsed = static_cast<std::uint32_t>(b.palette.size()); // 252, not a full table
    }
    b.pixels.reserve(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = p.row(y);
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t blue = row[3 * x], green = row[3 * x + 1], red = row[3 * x + 2];
            b.pixels.push_back(bpp == 8 ? (red * 6 / 256) * 42 + (green * 7 / 256) * 6 + blue * 6 / 256
                                        : red << 16 | green << 8 | blue);
        }
    }
    return vistrel::test::build(b);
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
