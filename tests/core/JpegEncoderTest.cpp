/*
 * Checks the JPEG encoder byte for byte against two references: cjpeg at quality 90 run on PPM and
 * BMP files written from the same pixels, and libjpeg driven directly with RGB rows. Test pictures
 * come from makePicture, which stores each pixel as three bytes in B, G, R order. toPpm, toBmp and
 * encodeAsRgb reorder or copy those bytes into the form each reference reads. Further tests walk
 * the markers of one output, compare a reused or handed-over encoder with fresh ones, and check
 * that failures from the library or from a RowSource throw and leave the encoder usable. Tests
 * that need cjpeg skip when it is not on PATH.
 */
#include "core/JpegEncoder.h"

#include "core/Errors.h"
#include "core/Picture.h"
#include "core/RowSource.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn takes the environment explicitly, so cjpeg is started with this process's
// environment.
extern char** environ;

using vistrel::JpegEncoder;
using vistrel::Picture;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A colour in natural order; makePicture turns it into the picture's B, G, R bytes.
struct Rgb {
    std::uint8_t r, g, b;
};

// Resizes the picture, then asks `colour` for every pixel and stores it at byte 3*x of its row,
// blue first: Rgb{10, 20, 30} at x = 2 becomes bytes 6, 7 and 8 holding 30, 20 and 10.
Picture makePicture(int width, int height, const std::function<Rgb(int, int)>& colour)
{
    Picture p;
    p.resize(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = p.row(y);
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, y);
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
    }
    return p;
}

// Edges, gradients and texture in all three channels, so that the chroma
// channels carry real information and a swapped channel shows in the bytes.
Picture detailed(int width, int height)
{
    return makePicture(width, height, [](int x, int y) {
        const double wave = std::sin(x * 0.21) * std::cos(y * 0.13);
        // Blue stays within 28..228 because sin*cos lies in [-1, 1], so 128 + 100*wave cannot
        // wrap; red and green are masked to a byte.
        return Rgb{static_cast<std::uint8_t>((x * 3 + y * 5 + ((x * y) >> 3)) & 0xff),
                   static_cast<std::uint8_t>(((x ^ y) * 4) & 0xff),
                   static_cast<std::uint8_t>(128 + static_cast<int>(100 * wave))};
    });
}

// What a screenshot of a palette game mode looks like: a handful of colours
// in flat areas with hard edges.
Picture fromPalette(int width, int height)
{
    static constexpr Rgb palette[] = {
        {0, 0, 0}, {255, 255, 255}, {200, 30, 30}, {20, 160, 40}, {40, 60, 220},
    };
    return makePicture(width, height, [](int x, int y) {
        // For x = 16, y = 12 the index is 2 + 6 + 192/50 = 11, and 11 % 5 gives white; the
        // (x*y)/50 term shifts the flat blocks so that the edges are not all on a grid.
        return palette[(x / 8 + (y / 6) * 3 + (x * y) / 50) % 5];
    });
}

// A binary P6 file with maxval 255, followed by the pixels in R, G, B order. The loop reads the
// picture's bytes in reverse within each pixel and writes no row padding.
std::string toPpm(const Picture& p)
{
    std::string s = "P6\n" + std::to_string(p.width()) + " " + std::to_string(p.height()) + "\n255\n";
    for (int y = 0; y < p.height(); ++y) {
        const std::uint8_t* row = p.row(y);
        for (int x = 0; x < p.width(); ++x) {
            s += static_cast<char>(row[3 * x + 2]);
            s += static_cast<char>(row[3 * x + 1]);
            s += static_cast<char>(row[3 * x]);
        }
    }
    return s;
}

// Appends the low byte first: v = 54 with 4 bytes gives 0x36, 0, 0, 0.
void putLe(std::string& s, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A 24-bit bottom-up BMP with no resolution (0 pixels per metre).
std::string toBmp(const Picture& p)
{
    // Each BMP row is padded to a multiple of 4 bytes: width 7 gives 21 rounded up to 24, width 33
    // gives 99 rounded up to 100, and width 1 gives 3 rounded up to 4.
    const std::uint32_t rowSize = (static_cast<std::uint32_t>(p.width()) * 3 + 3) & ~3u;
    const std::uint32_t imageSize = rowSize * static_cast<std::uint32_t>(p.height());
    std::string s = "BM";
    // The file size is the 54 header bytes (a 14-byte file header plus a 40-byte info header) plus
    // the padded rows; the pixel data starts at offset 54.
    putLe(s, 54 + imageSize, 4);
    putLe(s, 0, 4);
    putLe(s, 54, 4);
    putLe(s, 40, 4);
    putLe(s, static_cast<std::uint32_t>(p.width()), 4);
    // A positive height marks the rows as bottom-up, so the loop below writes the last picture row
    // first.
    putLe(s, static_cast<std::uint32_t>(p.height()), 4);
    // One colour plane and 24 bits per pixel.
    putLe(s, 1, 2);
    putLe(s, 24, 2);
    putLe(s, 0, 4); // BI_RGB
    putLe(s, imageSize, 4);
    putLe(s, 0, 4); // x pixels per metre
    putLe(s, 0, 4); // y pixels per metre
    // Zero colours used and zero important colours, since there is no palette.
    putLe(s, 0, 4);
    putLe(s, 0, 4);
    for (int y = p.height() - 1; y >= 0; --y) {
        // BMP stores B, G, R just as Picture does, so each row is copied unchanged and then padded
        // with zeros to rowSize; width 7 copies 21 bytes and adds 3.
        s.append(reinterpret_cast<const char*>(p.row(y)), p.stride());
        s.append(rowSize - p.stride(), '\0');
    }
    return s;
}

// Splits PATH on ':' and falls back to "/usr/bin:/bin" when PATH is unset. An empty entry means
// the current directory. Returns the first candidate this process may execute, or nullopt when
// there is none.
std::optional<std::string> findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened yields an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs cjpeg -quality 90 on `input` and returns the bytes it wrote.
Bytes runCjpeg(const std::string& cjpeg, const std::string& input, const std::string& output)
{
    // The found path is argv[0]. The output is named with -outfile and the input comes last.
    std::vector<std::string> args = {cjpeg, "-quality", "90", "-outfile", output, input};
    std::vector<char*> argv;
    // The strings in `args` outlive the spawn, so the char pointers stay valid while posix_spawn
    // reads them.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn is given the full path from findOnPath rather than searching PATH again. A start
    // failure is recorded, and the empty result then also fails the byte comparison.
    if (::posix_spawn(&pid, cjpeg.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start " << cjpeg;
        return {};
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit status is checked without stopping the test; the output file is read whatever the
    // status was.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "cjpeg failed on " << input;
    return readFile(output);
}

// Names the first differing byte instead of printing two large arrays.
testing::AssertionResult sameBytes(const Bytes& actual, const Bytes& expected)
{
    // Compares the common prefix first, so that a truncated or overlong output is still reported
    // at its first differing byte when there is one.
    const std::size_t common = std::min(actual.size(), expected.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (actual[i] != expected[i]) {
            return testing::AssertionFailure() << "first difference at byte " << i << ": " << int(actual[i])
                                               << " instead of " << int(expected[i]) << " (sizes "
                                               << actual.size() << " and " << expected.size() << ")";
        }
    }
    // The sizes are compared only once the common part matched.
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                           << " with equal common part";
    return testing::AssertionSuccess();
}

struct Case {
    const char* name;
    Picture picture;
};

// The sizes cover these cases: a single pixel; 7x5, smaller than one 8x8 block; 16x16, exactly one
// 2x2-subsampled MCU; 33x17, one pixel past the 32x16 MCU edges; a full 640x480 frame; and a
// flat-colour palette picture.
std::vector<Case> referenceCases()
{
    std::vector<Case> cases;
    cases.push_back({"1x1", detailed(1, 1)});
    cases.push_back({"7x5 odd", detailed(7, 5)});
    cases.push_back({"16x16", detailed(16, 16)});
    cases.push_back({"33x17", detailed(33, 17)});
    cases.push_back({"640x480", detailed(640, 480)});
    cases.push_back({"palette 320x200", fromPalette(320, 200)});
    return cases;
}

// The same pixels as RGB rows through the library's own memory destination.
Bytes encodeAsRgb(const Picture& p)
{
    // Steps through the whole buffer three bytes at a time, swapping the first and third byte of
    // each triple. This relies on rows being packed with no padding between them.
    std::vector<std::uint8_t> rgb(p.stride() * static_cast<std::size_t>(p.height()));
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = p.pixels()[i + 2];
        rgb[i + 1] = p.pixels()[i + 1];
        rgb[i + 2] = p.pixels()[i];
    }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    // The error manager is set before jpeg_create_compress, as libjpeg requires.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer itself and fills in `buffer` and `size` during
    // compression; the bytes are copied out before the buffer is freed.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(p.width());
    cinfo.image_height = static_cast<JDIMENSION>(p.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Defaults are set after in_color_space because jpeg_set_defaults picks the JPEG colour space
    // from it. Quality 90 is applied with force_baseline TRUE, as cjpeg does.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    // TRUE writes complete quantisation and Huffman tables into the output.
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Writes one row per call; next_scanline advances by the number of rows accepted.
        JSAMPROW row = rgb.data() + p.stride() * cinfo.next_scanline;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

} // namespace

// Each case overwrites in.ppm and ppm.jpg in the same temporary folder; SCOPED_TRACE names the
// case in any failure.
TEST(JpegEncoder, MatchesCjpegQuality90OnTheSamePixelsAsPpm)
{
    const auto cjpeg = findOnPath("cjpeg");
    if (!cjpeg)
        GTEST_SKIP() << "cjpeg is not installed";
    vistrel::test::TempDir dir;
    JpegEncoder encoder;
    for (const auto& c : referenceCases()) {
        SCOPED_TRACE(c.name);
        const std::string ppm = dir.write("in.ppm", toPpm(c.picture));
        EXPECT_TRUE(sameBytes(encoder.encode(c.picture), runCjpeg(*cjpeg, ppm, dir.file("ppm.jpg"))));
    }
}

// cjpeg takes a resolution from a BMP header into the JFIF density; with none
// given it keeps the default, which is what the encoder always writes.
TEST(JpegEncoder, MatchesCjpegQuality90OnABmpWithoutResolution)
{
    const auto cjpeg = findOnPath("cjpeg");
    if (!cjpeg)
        GTEST_SKIP() << "cjpeg is not installed";
    vistrel::test::TempDir dir;
    JpegEncoder encoder;
    for (const auto& c : referenceCases()) {
        SCOPED_TRACE(c.name);
        // The BMP rows are stored bottom-up, so this case also checks that cjpeg's reordering of
        // the rows meets the encoder's top-down rows.
        const std::string bmp = dir.write("in.bmp", toBmp(c.picture));
        EXPECT_TRUE(sameBytes(encoder.encode(c.picture), runCjpeg(*cjpeg, bmp, dir.file("bmp.jpg"))));
    }
}

// The encoder takes B, G, R bytes, while the reference gets the same pixels swapped to R, G, B.
// Equal bytes show that the encoder neither mixes up channels nor changes any library default
// beyond quality 90.
TEST(JpegEncoder, BgrRowsGiveTheBytesOfRgbRowsWithLibraryDefaults)
{
    JpegEncoder encoder;
    for (const auto& c : referenceCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameBytes(encoder.encode(c.picture), encodeAsRgb(c.picture)));
    }
}

TEST(JpegEncoder, WritesJfif101WithoutDensityUnitAndOneBaselineFrame)
{
    JpegEncoder encoder;
    const Bytes& jpeg = encoder.encode(detailed(33, 17));
    // 20 bytes are SOI (2 bytes) plus the whole APP0 segment (18 bytes).
    ASSERT_GE(jpeg.size(), 20u);
    EXPECT_EQ(jpeg[0], 0xff);
    EXPECT_EQ(jpeg[1], 0xd8);
    const Bytes app0(jpeg.begin() + 2, jpeg.begin() + 20);
    // The APP0 length of 16 counts its own two length bytes and the 14 bytes that follow.
    const Bytes expectedApp0 = {0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0,
                                1, 1,    // version 1.01
                                0,       // no density unit
                                0, 1, 0, 1, // density 1:1
                                0, 0};   // no thumbnail
    EXPECT_EQ(app0, expectedApp0);

    // Walk the markers up to the scan: one baseline frame with 2x2 luma and
    // 1x1 chroma sampling, 8-bit quantisation tables, no restart interval.
    std::size_t pos = 2;
    int frames = 0;
    int scans = 0;
    // Stops at the first SOS, because the entropy-coded data after it is not made of marker
    // segments.
    while (pos + 4 <= jpeg.size() && scans == 0) {
        ASSERT_EQ(jpeg[pos], 0xff) << "at " << pos;
        const std::uint8_t marker = jpeg[pos + 1];
        // The segment length is big-endian and counts its own two bytes but not the marker, hence
        // `pos += 2 + length` below.
        const std::size_t length = std::size_t{jpeg[pos + 2]} << 8 | jpeg[pos + 3];
        ASSERT_LE(pos + 2 + length, jpeg.size());
        const std::uint8_t* body = jpeg.data() + pos + 4;
        switch (marker) {
        case 0xc0:
            ++frames;
            EXPECT_EQ(body[0], 8);            // sample precision
            EXPECT_EQ(body[1] << 8 | body[2], 17); // height
            EXPECT_EQ(body[3] << 8 | body[4], 33); // width
            // A frame component is 3 bytes: id, sampling, table. body[7] is the luma sampling
            // (0x22), and body[10] and body[13] are the two chroma samplings (0x11).
            ASSERT_EQ(body[5], 3);
            EXPECT_EQ(body[7], 0x22);
            EXPECT_EQ(body[10], 0x11);
            EXPECT_EQ(body[13], 0x11);
            break;
        case 0xdb:
            // The DQT body of length-2 bytes holds 65-byte tables (one precision/id byte plus 64
            // values). A zero high nibble means 8-bit values; for example, length 132 gives tables
            // at 0 and 65.
            for (std::size_t t = 0; t + 65 <= length - 2; t += 65)
                EXPECT_EQ(body[t] >> 4, 0) << "16-bit quantisation table";
            break;
        case 0xda:
            ++scans;
            EXPECT_EQ(body[0], 3) << "one interleaved scan";
            break;
        // Huffman tables and a further APP0 are allowed. Anything else, including a DRI restart
        // interval, fails as unexpected.
        case 0xc4:
        case 0xe0:
            break;
        default:
            ADD_FAILURE() << "unexpected marker " << std::hex << int(marker);
        }
        pos += 2 + length;
    }
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(scans, 1);
    // The output must end with the EOI marker.
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xff);
    EXPECT_EQ(jpeg.back(), 0xd9);
}

// A large picture first, then smaller ones, then the large one again, so the reused buffer shrinks
// and grows back. Each result must equal that of a fresh encoder.
TEST(JpegEncoder, ReusedEncoderGivesTheBytesOfFreshOnes)
{
    std::vector<Picture> batch;
    batch.push_back(detailed(640, 480));
    batch.push_back(detailed(1, 1));
    batch.push_back(fromPalette(320, 200));
    batch.push_back(detailed(33, 17));
    batch.push_back(detailed(640, 480));

    JpegEncoder reused;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes got = reused.encode(batch[i]);
        EXPECT_TRUE(sameBytes(got, JpegEncoder().encode(batch[i])));
    }

    // Once the buffer fits, the next picture of that size is written in place.
    const auto* before = reused.encode(batch[0]).data();
    EXPECT_EQ(reused.encode(batch[0]).data(), before);
}

// An export batch makes its own encoder; the next batch starts with the
// buffer the last one grew, but two encoders alive never share one.
TEST(JpegEncoder, NextEncoderTakesOverTheBufferOfTheLastOne)
{
    const Picture picture = detailed(640, 480);
    const std::uint8_t* grown = nullptr;
    Bytes expected;
    {
        JpegEncoder first;
        expected = first.encode(picture);
        // Records the buffer pointer of the grown buffer; the second encode of the same size keeps
        // it in place.
        grown = first.encode(picture).data();
    }
    JpegEncoder next;
    const Bytes& again = next.encode(picture);
    EXPECT_EQ(again.data(), grown);
    EXPECT_TRUE(sameBytes(again, expected));

    JpegEncoder other;
    const Bytes& beside = other.encode(picture);
    // While `next` is still alive, `other` must hold a separate buffer with the same bytes.
    EXPECT_NE(beside.data(), next.encode(picture).data());
    EXPECT_TRUE(sameBytes(beside, expected));
}

TEST(JpegEncoder, LibraryFailureThrowsAndLeavesTheEncoderUsable)
{
    JpegEncoder encoder;
    const Picture small = detailed(33, 17);
    const Bytes expected = encoder.encode(small);

    // Wider than a JPEG frame can be.
    const Picture tooWide = detailed(70000, 1);
    try {
        encoder.encode(tooWide);
        FAIL() << "no exception";
    } catch (const vistrel::EncoderError& e) {
        EXPECT_NE(std::string(e.what()).find("65500"), std::string::npos) << e.what();
    }
    // After the failure, the same encoder must still produce identical bytes for the small
    // picture.
    EXPECT_TRUE(sameBytes(encoder.encode(small), expected));
}

// Hands out a picture's rows in the counts given, over and over, through a
// buffer of its own that it overwrites each time; can fail at a chosen row.
class ChunkedRows : public vistrel::RowSource {
public:
    // `counts` is cycled over successive calls. The picture is held by reference, so it must
    // outlive the source.
    ChunkedRows(const Picture& p, std::vector<int> counts) : picture_(p), counts_(std::move(counts)) {}

    int width() const override { return picture_.width(); }
    int height() const override { return picture_.height(); }
    // The stop and throw checks compare the rows already handed out with stopAt and throwAt before
    // any copying. The returned pointers lead into band_, which the next call overwrites, so the
    // encoder has to use the rows before asking again.
    int nextRows(const std::uint8_t** rows, int max) override
    {
        if (next_ >= stopAt)
            return 0;
        if (next_ >= throwAt)
            throw std::runtime_error("source failed");
        // Takes the smallest of the caller's limit, this call's count and the rows left: counts
        // {5, 1, 17} on 33 rows hand out 5, 1, 17, 5, 1, then 4.
        const int n = std::min({max, counts_[call_++ % counts_.size()], picture_.height() - next_});
        // Copies n consecutive rows, which lie stride bytes apart in the picture, into one
        // contiguous band.
        band_.assign(picture_.row(next_), picture_.row(next_) + picture_.stride() * static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            rows[i] = band_.data() + picture_.stride() * static_cast<std::size_t>(i);
        next_ += n;
        return n;
    }

    // The default of 1 << 30 is beyond any test picture's height, so neither limit is reached
    // unless set.
    int throwAt = 1 << 30;
    int stopAt = 1 << 30;

private:
    const Picture& picture_;
    std::vector<int> counts_;
    std::size_t call_ = 0;
    int next_ = 0;
    std::vector<std::uint8_t> band_;
};

TEST(JpegEncoder, RowsFromASourceGiveTheBytesOfThePicture)
{
    // The chunkings are: one row at a time, 32 at once, an irregular cycle, and 16 followed by 3.
    const std::vector<std::vector<int>> chunkings = {{1}, {32}, {5, 1, 17}, {16, 3}};
    JpegEncoder encoder;
    for (const auto& c : referenceCases()) {
        const Bytes expected = encoder.encode(c.picture);
        for (const auto& counts : chunkings) {
            SCOPED_TRACE(std::string(c.name) + ", first chunk " + std::to_string(counts.front()));
            ChunkedRows rows(c.picture, counts);
            EXPECT_TRUE(sameBytes(encoder.encode(rows), expected));
        }
    }
}

TEST(JpegEncoder, SourceThatFailsOrEndsEarlyLeavesTheEncoderUsable)
{
    JpegEncoder encoder;
    const Picture picture = detailed(64, 70);
    const Bytes expected = encoder.encode(picture);
    // With bands of 7 on 70 rows, bands start at 0, 7, ... 63. Each chosen row is a band start, 0
    // fails before any row is delivered, and 63 is the tenth and last band (rows 63..69).
    for (int at : {0, 40, 63}) { // 63: the last band of 7
        SCOPED_TRACE(at);
        ChunkedRows failing(picture, {7});
        failing.throwAt = at;
        // An exception from the source reaches the caller as it was thrown.
        EXPECT_THROW(encoder.encode(failing), std::runtime_error);
        EXPECT_TRUE(sameBytes(encoder.encode(picture), expected));

        ChunkedRows ending(picture, {7});
        ending.stopAt = at;
        // A source that runs dry before the last row gives an EncoderError instead.
        EXPECT_THROW(encoder.encode(ending), vistrel::EncoderError);
        EXPECT_TRUE(sameBytes(encoder.encode(picture), expected));
    }
}

TEST(JpegEncoder, PictureWithoutPixelsGivesNoBytes)
{
    JpegEncoder encoder;
    const Picture full = detailed(16, 16);
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{0, 5}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // Encoding a full picture first ensures the empty result below comes from the empty
        // picture, not from a buffer that was already empty.
        ASSERT_FALSE(encoder.encode(full).empty());
        Picture empty;
        empty.resize(w, h);
        EXPECT_TRUE(encoder.encode(empty).empty());
    }
}
