/*
 * Round-trip and failure tests for the JPEG decoder, using pictures made by the project's own JPEG
 * encoder. `ramps` builds a test picture, `encoded` turns it into JPEG bytes, and each test feeds
 * those bytes, whole, cut short or patched, to `decodeJpeg`. They check that size and colours
 * survive within a small error, that a broken stream throws and leaves the output picture empty,
 * and that an oversized declared size is refused before any memory is taken.
 */
#include "core/JpegDecoder.h"

#include "core/Errors.h"
#include "core/JpegEncoder.h"
#include "core/Picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using vistrel::Picture;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Smooth ramps that JPEG keeps close, a different one per channel so that a
// swap of blue and red shows.
Picture ramps(int width, int height)
{
    Picture p;
    p.resize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixels are three bytes each, so byte `3 * x` starts pixel x; x * 255 / width stays
            // below 255, e.g. 639 * 255 / 640 = 254.
            std::uint8_t* px = p.row(y) + 3 * x;
            px[0] = static_cast<std::uint8_t>(x * 255 / width);                // blue
            px[1] = 96;                                                       // green
            px[2] = static_cast<std::uint8_t>(255 - y * 255 / height);         // red
        }
    }
    return p;
}

Bytes encoded(const Picture& p)
{
    return vistrel::JpegEncoder().encode(p);
}

} // namespace

TEST(JpegDecoder, RoundTripKeepsSizeAndColours)
{
    Picture decoded;
    // Decoding the smaller picture second checks that a reused picture takes the new size.
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{37, 21}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Picture original = ramps(w, h);
        const Bytes jpeg = encoded(original);
        vistrel::decodeJpeg(jpeg.data(), jpeg.size(), decoded);
        ASSERT_EQ(decoded.width(), w);
        ASSERT_EQ(decoded.height(), h);
        // `worst` holds the largest difference over every byte of every row; 8 leaves room for
        // JPEG's loss on smooth ramps.
        int worst = 0;
        for (int y = 0; y < h; ++y) {
            for (int i = 0; i < w * 3; ++i)
                worst = std::max(worst, std::abs(int(decoded.row(y)[i]) - int(original.row(y)[i])));
        }
        EXPECT_LE(worst, 8);
    }
}

TEST(JpegDecoder, BrokenStreamsThrowAndLeaveThePictureEmpty)
{
    const Bytes good = encoded(ramps(64, 48));
    std::size_t scanStart = 0;
    // The search starts at 2 to skip the start marker, so a `scanStart` of 0 can only mean no
    // start-of-scan marker was found.
    for (std::size_t i = 2; i + 1 < good.size(); ++i) {
        if (good[i] == 0xff && good[i + 1] == 0xda) {
            scanStart = i;
            break;
        }
    }
    ASSERT_NE(scanStart, 0u);
    const std::string text = "this is not a JPEG file";

    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"text", Bytes(text.begin(), text.end())},
        {"only the start marker", Bytes(good.begin(), good.begin() + 2)},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 100)},
        {"cut before the scan", Bytes(good.begin(), good.begin() + static_cast<long>(scanStart))},
        {"cut halfway through the scan", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"missing only the end marker", Bytes(good.begin(), good.end() - 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filling `out` first with an 8x8 picture lets `isEmpty` show that the decoder cleared it
        // on failure.
        Picture out = ramps(8, 8);
        EXPECT_THROW(vistrel::decodeJpeg(c.bytes.data(), c.bytes.size(), out), vistrel::EncoderError);
        EXPECT_TRUE(out.isEmpty());
    }

    // The same decoder path still works after all those failures.
    Picture out;
    vistrel::decodeJpeg(good.data(), good.size(), out);
    EXPECT_EQ(out.width(), 64);
}

TEST(JpegDecoder, RefusesAHugeDeclaredSizeBeforeAllocating)
{
    Bytes jpeg = encoded(ramps(16, 16));
    std::size_t sof = 0;
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
            sof = i;
            break;
        }
    }
    ASSERT_NE(sof, 0u);
    // 65000 x 65000 pixels would take 12 GB.
    jpeg[sof + 5] = 0xfd;
    jpeg[sof + 6] = 0xe8;
    jpeg[sof + 7] = 0xfd;
    jpeg[sof + 8] = 0xe8;
    Picture out;
    try {
        vistrel::decodeJpeg(jpeg.data(), jpeg.size(), out);
        FAIL() << "no exception";
    } catch (const vistrel::Error& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(out.isEmpty());
}
