// A plain libjpeg sequence that builds a fresh compression object and
// library-owned memory destination per picture. Compared with BM_BareEncode
// (ExportBench.cpp: JpegEncoder reused on the same pixels and sizes), it shows
// what reusing both saves.
#include "PhotoLike.h"

#include "core/Picture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

using vistrel::bench::photoLike;

// Times a full libjpeg setup, encode and teardown for each picture: a new compression object, a
// new error manager and a new memory destination in every iteration.
void BM_PlainLibjpegFreshMemDest(benchmark::State& state)
{
    // The picture is built once, outside the timed loop, so only encoding is measured. Ranges 0
    // and 1 are the width and height that sizes supplies.
    const vistrel::Picture picture = photoLike(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    unsigned long bytes = 0;
    for (auto _ : state) {
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        unsigned char* buffer = nullptr;
        bytes = 0;
        // jpeg_mem_dest lets the library allocate the output buffer; it stays valid after
        // jpeg_destroy_compress and is released with std::free below.
        jpeg_mem_dest(&cinfo, &buffer, &bytes);
        cinfo.image_width = static_cast<JDIMENSION>(picture.width());
        cinfo.image_height = static_cast<JDIMENSION>(picture.height());
        cinfo.input_components = 3;
        // With this libjpeg-turbo color space, the encoder reads three bytes per pixel in blue,
        // green, red order.
        cinfo.in_color_space = JCS_EXT_BGR;
        // jpeg_set_defaults derives the JPEG color space from in_color_space, so the input fields
        // must be set first.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 90, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            // The const_cast is needed only because JSAMPROW is a non-const pointer.
            JSAMPROW row = const_cast<JSAMPROW>(picture.row(static_cast<int>(cinfo.next_scanline)));
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    }
    // Reports the size of the last encoded picture.
    state.counters["jpeg_kB"] = static_cast<double>(bytes) / 1024;
}

void sizes(benchmark::internal::Benchmark* b)
{
    // Four sizes, from 640x480 to 3840x2160, each reported in milliseconds.
    b->Args({640, 480})->Args({1024, 768})->Args({1920, 1080})->Args({3840, 2160});
    b->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_PlainLibjpegFreshMemDest)->Apply(sizes);

