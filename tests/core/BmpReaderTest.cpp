/*
 * Tests BmpReader's three ways in: decode from bytes in memory, readFile into a Picture, and open,
 * which returns a RowSource that hands rows out in bands. Whole decoding is the reference
 * throughout. The rows from open, and the JPEG the encoder makes from them, must equal those of
 * the decoded Picture. Malformed or cut-short files must fail with InvalidBitmapError, with the
 * same message from open as from decode, and before any row is handed out. A file changed after
 * opening must fail the encode. One reader and one encoder reused across files must judge each
 * file on its own bytes.
 */
#include "core/BmpReader.h"
#include "core/Errors.h"
#include "core/JpegEncoder.h"
#include "core/RowSource.h"

#include "BmpSamples.h"
#include "BmpWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using vistrel::BmpReader;
using vistrel::InvalidBitmapError;
using vistrel::JpegEncoder;
using vistrel::Picture;
using vistrel::RowSource;
using namespace vistrel::test;

namespace vistrel::test {
// Names the sample in test output instead of dumping its bytes.
void PrintTo(const BmpSample& s, std::ostream* os)
{
    *os << s.name;
}
} // namespace vistrel::test

namespace {

// The string's bytes as unsigned bytes, the form decode takes.
const std::uint8_t* bytesOf(const std::string& s)
{
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// Concatenates every row of the picture, stride bytes each. A zero-width picture gives nothing, so
// no row pointer is taken from an empty picture.
std::vector<std::uint8_t> pixelsOf(const Picture& p)
{
    std::vector<std::uint8_t> out;
    for (int y = 0; y < p.height() && p.width() > 0; ++y)
        out.insert(out.end(), p.row(y), p.row(y) + p.stride());
    return out;
}

// Turns each 0xRRGGBB value into the B, G, R byte order the picture's rows hold, e.g. 0x112233
// becomes 0x33, 0x22, 0x11.
std::vector<std::uint8_t> bgrOf(const std::vector<std::uint32_t>& rgb)
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t c : rgb) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c >> 16));
    }
    return out;
}

// The sizes are checked with ASSERT so that the pixel comparison is skipped once the dimensions
// already differ.
void expectPicture(const Picture& p, const BmpSample& s)
{
    ASSERT_EQ(p.width(), s.width);
    ASSERT_EQ(p.height(), s.height);
    EXPECT_EQ(pixelsOf(p), bgrOf(s.rgb));
}

// Runs every test below once for each valid sample from bmpSamples.
class AcceptedBmp : public testing::TestWithParam<BmpSample> {};

TEST_P(AcceptedBmp, DecodesPixelByPixel)
{
    const BmpSample& s = GetParam();
    BmpReader reader;
    Picture p;
    reader.decode(bytesOf(s.bytes), s.bytes.size(), p);
    expectPicture(p, s);
}

// A screenshot still being written is seen cut short; no length short of the
// whole file may pass as a picture.
TEST_P(AcceptedBmp, FailsWhenCutShortAnywhere)
{
    const BmpSample& s = GetParam();
    BmpReader reader;
    Picture p;
    // Every prefix from one byte up to one byte short. Length 0 is left out because an empty input
    // is an empty picture, not an error.
    for (std::size_t len = 1; len < s.bytes.size(); ++len) {
        const std::string cut = s.bytes.substr(0, len);
        EXPECT_THROW(reader.decode(bytesOf(cut), cut.size(), p), InvalidBitmapError) << "length " << len;
    }
}

// Everything an opened file hands out, `max` rows asked for at a time.
std::vector<std::uint8_t> pullRows(RowSource& rows, int max)
{
    // Row pointers from nextRows are copied out at once, stride bytes each (3 per pixel), before
    // the next call. The loop stops on the first call that gives no rows. A zero-width picture
    // must hand out no rows at all, whatever its height.
    std::vector<std::uint8_t> out;
    std::vector<const std::uint8_t*> got(static_cast<std::size_t>(max));
    const auto stride = static_cast<std::size_t>(rows.width()) * 3;
    int total = 0;
    for (int n; (n = rows.nextRows(got.data(), max)) > 0;) {
        EXPECT_LE(n, max);
        for (int i = 0; i < n; ++i)
            out.insert(out.end(), got[static_cast<std::size_t>(i)], got[static_cast<std::size_t>(i)] + stride);
        total += n;
    }
    EXPECT_EQ(total, rows.width() > 0 ? rows.height() : 0) << "an empty picture has no rows to hand out";
    return out;
}

// The export reads rows from the file in bands instead of decoding the whole
// picture; the JPEG must not tell the two ways apart.
TEST_P(AcceptedBmp, OpenedRowsAreTheDecodedPictureAndEncodeToTheSameBytes)
{
    // readFile gives the reference picture and its JPEG. The opened rows must encode to exactly
    // the same bytes. A second open, read one row at a time, must give the sample's pixels.
    const BmpSample& s = GetParam();
    TempDir dir;
    const std::string path = dir.write("shot.bmp", s.bytes);
    BmpReader reader;
    Picture decoded;
    reader.readFile(path, decoded);
    JpegEncoder encoder;
    const std::vector<std::uint8_t> expected = encoder.encode(decoded);

    RowSource& rows = reader.open(path);
    EXPECT_EQ(rows.width(), s.width);
    EXPECT_EQ(rows.height(), s.height);
    EXPECT_EQ(encoder.encode(rows), expected);
    EXPECT_EQ(pullRows(reader.open(path), 1), bgrOf(s.rgb));
}

// A screenshot still being written must fail when it is opened, before the
// export has created its JPEG, not halfway through its rows.
TEST_P(AcceptedBmp, OpenFailsWhenCutShortAnywhere)
{
    const BmpSample& s = GetParam();
    TempDir dir;
    const std::string path = dir.write("shot.bmp", s.bytes);
    BmpReader reader;
    // The same file is shrunk step by step from one byte short down to one byte. Each open must
    // throw, so a file still being written fails before its rows are used.
    for (std::size_t len = s.bytes.size() - 1; len >= 1; --len) {
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(len)), 0);
        EXPECT_THROW(reader.open(path), InvalidBitmapError) << "length " << len;
    }
}

// Names each instance after its sample so a failure points at the variant.
INSTANTIATE_TEST_SUITE_P(Variants, AcceptedBmp, testing::ValuesIn(bmpSamples()),
                         [](const testing::TestParamInfo<BmpSample>& p) { return p.param.name; });

// The samples are built once and kept. An unknown name throws, so a misspelt sample name stops the
// test run instead of testing the wrong file.
const BmpSample& sample(const std::string& name)
{
    static const std::vector<BmpSample> all = bmpSamples();
    for (const BmpSample& s : all) {
        if (s.name == name)
            return s;
    }
    throw std::logic_error("no sample " + name);
}

// A malformed file and the name reported when it is wrongly accepted.
struct BadCase {
    std::string name;
    std::string bytes;
};

// A copy of s with a 32-bit value written at offset at, leaving the original sample untouched for
// the other cases.
std::string patched32(std::string s, std::size_t at, std::uint32_t v)
{
    put32(s, at, v);
    return s;
}

// The 16-bit counterpart, for the magic, planes and bits-per-pixel fields.
std::string patched16(std::string s, std::size_t at, std::uint32_t v)
{
    put16(s, at, v);
    return s;
}

std::vector<BadCase> badCases()
{
    const std::string good24 = sample("24bit_bottom_up").bytes;
    const std::string good8 = sample("8bit_bottom_up").bytes;
    const std::string bitFields = sample("16bit_565_masks_after_header").bytes;
    // The 14-byte file header plus the 40-byte info header plus 256 four-byte colours is 1078.
    // This is where an 8-bit file's pixels start, so an offset 4 below it points into the table.
    const std::uint32_t tableEnd8 = 14 + 40 + 256 * 4;

    // A one-row picture whose pixels are colour indices, with its table cut to `colours` entries.
    // For example palettised(8, 5, {0, 4, 5}) holds index 5 in a table of indices 0 to 4.
    auto palettised = [](int bpp, std::uint32_t colours, std::vector<std::uint32_t> indices) {
        Bmp b;
        b.bpp = bpp;
        b.width = static_cast<int>(indices.size());
        b.height = 1;
        b.palette.assign(palette16().begin(), palette16().begin() + colours);
        b.coloursUsed = colours;
        b.pixels = std::move(indices);
        return build(b);
    };
    // A 4 x 2 RLE picture with four colours.
    auto rle = [](std::uint32_t compression, std::vector<std::uint8_t> stream) {
        Bmp b;
        b.bpp = compression == kBiRle8 ? 8 : 4;
        b.width = 4;
        b.height = 2;
        b.compression = compression;
        b.palette.assign(palette16().begin(), palette16().begin() + 4);
        b.coloursUsed = 4;
        b.raw = std::move(stream);
        return build(b);
    };
    // Builds a tiny file, then overwrites its width and height fields. The header then claims a
    // size the two stored bytes cannot hold. Depths up to 8 get a full table of 1 << bpp entries.
    auto sized = [](int w, int h, int bpp, std::uint32_t compression) {
        Bmp b;
        b.bpp = bpp;
        b.compression = compression;
        b.palette.assign(bpp <= 8 ? std::size_t{1} << bpp : 0, 0);
        b.raw = {0, 1};
        std::string s = build(b);
        put32(s, field::width, static_cast<std::uint32_t>(w));
        put32(s, field::height, static_cast<std::uint32_t>(h));
        return s;
    };
    // The red mask 0xF00F has its set bits in two separate groups, which must be refused.
    Bmp holeMask;
    holeMask.bpp = 16;
    holeMask.width = 1;
    holeMask.height = 1;
    holeMask.compression = kBiBitFields;
    holeMask.masks = {0xF00F, 0x07E0, 0x001F};
    holeMask.pixels = {0};
    // An RLE picture stored top-down, so its height field is negative.
    Bmp rleTopDown;
    rleTopDown.bpp = 8;
    rleTopDown.width = 2;
    rleTopDown.height = 2;
    rleTopDown.topDown = true;
    rleTopDown.compression = kBiRle8;
    rleTopDown.palette = {0, 0};
    rleTopDown.coloursUsed = 2;
    rleTopDown.raw = {0, 1};

    // Worked examples from the list: {5, 1, 0, 1} is a run of 5 pixels on a 4-pixel row. {0, 2, 0,
    // 2} is a delta 2 rows up from the first row of a 2-row picture. 14 + 40 + 6 leaves 6 bytes
    // where three 4-byte masks belong.
    return {
        {"wrong_magic", patched16(good24, 0, 'B' | 'A' << 8)},
        {"magic_reversed", patched16(good24, 0, 'M' | 'B' << 8)},
        {"only_the_magic", "BM"},
        {"one_byte_not_a_bitmap", "B"},
        {"planes_2", patched16(good24, field::planes, 2)},
        {"planes_0", patched16(good24, field::planes, 0)},
        {"header_size_13", patched32(good24, field::headerSize, 13)},
        {"header_size_39", patched32(good24, field::headerSize, 39)},
        {"header_size_huge", patched32(good24, field::headerSize, 0xFFFFFFF0)},
        {"header_size_past_the_file", patched32(good24, field::headerSize, 124)},
        {"bits_per_pixel_0", patched16(good24, field::bpp, 0)},
        {"bits_per_pixel_2", patched16(good8, field::bpp, 2)},
        {"bits_per_pixel_64", patched16(good24, field::bpp, 64)},
        {"rle8_on_4_bits", patched16(sample("rle8_every_escape").bytes, field::bpp, 4)},
        {"rle4_on_8_bits", patched16(sample("rle4_every_escape").bytes, field::bpp, 8)},
        {"bit_fields_on_24_bits", patched32(good24, field::compression, kBiBitFields)},
        {"jpeg_compression", patched32(good24, field::compression, 4)},
        {"unknown_compression", patched32(good24, field::compression, 0x12345678)},
        {"bit_fields_in_a_44_byte_header", patched32(bitFields, field::headerSize, 44)},
        {"bit_fields_masks_cut_short", bitFields.substr(0, 14 + 40 + 6)},
        {"mask_with_a_hole", build(holeMask)},
        {"negative_width", patched32(good24, field::width, static_cast<std::uint32_t>(-3))},
        {"pixel_offset_beyond_the_file", patched32(good24, field::pixelOffset, static_cast<std::uint32_t>(good24.size() + 1))},
        {"pixel_offset_huge", patched32(good24, field::pixelOffset, 0xFFFFFFFF)},
        {"pixel_offset_zero", patched32(good24, field::pixelOffset, 0)},
        {"pixel_offset_inside_the_header", patched32(good24, field::pixelOffset, 30)},
        {"pixel_offset_inside_the_colour_table", patched32(good8, field::pixelOffset, tableEnd8 - 4)},
        {"pixel_data_one_byte_short", good24.substr(0, good24.size() - 1)},
        {"image_size_beyond_the_file", patched32(good24, field::imageSize, 24 + 1)},
        {"giant_dimensions_tiny_file", sized(32768, 32768, 24, kBiRgb)},
        {"width_above_the_cap", sized(40000, 1, 24, kBiRgb)},
        {"height_above_the_cap", sized(1, 40000, 24, kBiRgb)},
        {"height_most_negative", sized(1, 0x80000000, 24, kBiRgb)},
        {"within_the_cap_but_not_in_the_file", sized(8000, 8000, 24, kBiRgb)},
        {"rle_giant_with_only_an_end_mark", sized(32768, 32768, 8, kBiRle8)},
        {"rle_with_negative_height", build(rleTopDown)},
        {"colour_count_257", patched32(good8, field::coloursUsed, 257)},
        {"colour_count_huge", patched32(good8, field::coloursUsed, 0xFFFFFFFF)},
        {"colour_count_3_on_1_bit", patched32(sample("1bit_bottom_up").bytes, field::coloursUsed, 3)},
        {"colour_table_cut_short_by_the_file", good8.substr(0, 14 + 40 + 100)},
        {"index_beyond_table_8_bit", palettised(8, 5, {0, 4, 5})},
        {"index_beyond_table_4_bit", palettised(4, 3, {15, 0, 1})},
        {"index_beyond_table_1_bit", palettised(1, 1, {0, 0, 1})},
        {"rle8_run_index_beyond_table", rle(kBiRle8, {2, 4, 0, 1})},
        {"rle8_absolute_index_beyond_table", rle(kBiRle8, {0, 3, 1, 2, 9, 0, 0, 1})},
        {"rle4_second_nibble_beyond_table", rle(kBiRle4, {2, 0x1F, 0, 1})},
        {"rle_run_past_the_right_edge", rle(kBiRle8, {5, 1, 0, 1})},
        {"rle_run_past_the_right_edge_after_a_run", rle(kBiRle8, {3, 1, 2, 1, 0, 1})},
        {"rle_absolute_run_past_the_right_edge", rle(kBiRle8, {0, 5, 1, 1, 1, 1, 1, 0, 0, 1})},
        {"rle4_absolute_run_past_the_right_edge", rle(kBiRle4, {0, 5, 0x11, 0x11, 0x10, 0, 0, 1})},
        {"rle_run_after_the_last_row", rle(kBiRle8, {0, 0, 0, 0, 1, 1, 0, 1})},
        {"rle_end_of_line_past_the_last_row", rle(kBiRle8, {0, 0, 0, 0, 0, 0, 0, 1})},
        {"rle_delta_past_the_right_edge", rle(kBiRle8, {0, 2, 5, 0, 0, 1})},
        {"rle_delta_past_the_top_row", rle(kBiRle8, {0, 2, 0, 2, 0, 1})},
        {"rle_stream_without_end", rle(kBiRle8, {2, 1})},
        {"rle_stream_empty", rle(kBiRle8, {})},
        {"rle_absolute_run_cut_short", rle(kBiRle8, {0, 4, 1, 2})},
        {"rle_absolute_run_without_its_pad_byte", rle(kBiRle8, {0, 3, 1, 2, 3})},
        {"rle_delta_cut_short", rle(kBiRle8, {0, 2, 1})},
    };
}

// Every bad case must throw InvalidBitmapError. Any other exception escapes the catch and fails
// the test too. The message must be non-empty and must not end in a full stop.
TEST(BmpReader, RejectsBadFilesCleanly)
{
    BmpReader reader;
    Picture p;
    for (const BadCase& c : badCases()) {
        SCOPED_TRACE(c.name);
        try {
            reader.decode(bytesOf(c.bytes), c.bytes.size(), p);
            ADD_FAILURE() << "accepted";
        } catch (const InvalidBitmapError& e) {
            // The error box adds its own full stop.
            const std::string what = e.what();
            EXPECT_FALSE(what.empty());
            EXPECT_NE(what.back(), '.') << what;
        }
    }
}

// Opening checks what decoding checks, so a bad file fails before the export
// has created its JPEG, and for the same reason.
TEST(BmpReader, OpenRejectsBadFilesAsDecodingDoes)
{
    // The decode message is taken first. Then the same bytes are written to one file, overwritten
    // for each case, and opening it must throw with an identical message.
    TempDir dir;
    BmpReader reader;
    Picture p;
    for (const BadCase& c : badCases()) {
        SCOPED_TRACE(c.name);
        std::string decodeError;
        try {
            reader.decode(bytesOf(c.bytes), c.bytes.size(), p);
        } catch (const InvalidBitmapError& e) {
            decodeError = e.what();
        }
        const std::string path = dir.write("bad.bmp", c.bytes);
        try {
            reader.open(path);
            ADD_FAILURE() << "opened";
        } catch (const InvalidBitmapError& e) {
            EXPECT_EQ(e.what(), decodeError);
        }
    }
}

// Larger pictures of every depth: several bands, a last band cut short, odd
// widths whose rows end in padding (and mid-byte for 1 and 4 bits).
struct LargeCase {
    const char* what;
    Bmp bmp;
};

// Fixed seed 11, so every run builds the same pictures.
std::vector<LargeCase> largeCases()
{
    std::uint32_t state = 11;
    auto random = [&state] {
        // A linear congruential step. The low 8 bits are dropped because they repeat with short
        // periods in such generators.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // Random 24-bit colours for the table. coloursUsed is set only when the table is shorter than
    // the depth allows, e.g. 11 colours at 4 bits, not 16. Pixels are indices below the colour
    // count, or random values kept to 16 or 24 bits for those depths; 32 bits keeps the whole
    // value.
    auto make = [&](int bpp, int width, int height, std::size_t colours) {
        Bmp b;
        b.bpp = bpp;
        b.width = width;
        b.height = height;
        for (std::size_t i = 0; i < colours; ++i)
            b.palette.push_back(random() & 0xFFFFFF);
        if (colours > 0 && colours < (std::size_t{1} << bpp))
            b.coloursUsed = static_cast<std::uint32_t>(colours);
        for (int i = 0; i < width * height; ++i) {
            const std::uint32_t v = random();
            b.pixels.push_back(colours > 0 ? v % colours : bpp == 16 ? v & 0xFFFF : bpp == 24 ? v & 0xFFFFFF : v);
        }
        return b;
    };
    std::vector<LargeCase> cases;
    auto add = [&cases](const char* what, Bmp b) { cases.push_back({what, std::move(b)}); };

    // 1001 one-bit pixels need 126 bytes, padded to 128 (4 * ((1001 + 31) / 32)), so the row ends
    // mid-byte and in padding.
    add("1 bit, bottom-up", make(1, 1001, 77, 2));
    Bmp b = make(1, 37, 40, 1);
    b.topDown = true;
    add("1 bit, one colour, top-down", b);
    b = make(4, 333, 65, 16);
    b.topDown = true;
    add("4 bits, top-down", b);
    add("4 bits, short table", make(4, 335, 70, 11));
    b = make(4, 99, 33, 16);
    // A 12-byte header is the older core header.
    b.headerSize = 12;
    add("4 bits, core header", b);
    add("8 bits, bottom-up", make(8, 1001, 70, 256));
    b = make(8, 999, 97, 252);
    b.topDown = true;
    add("8 bits, short table, top-down", b);
    b = make(8, 641, 33, 256);
    b.headerSize = 12;
    add("8 bits, core header", b);
    add("16 bits, 5-5-5", make(16, 517, 50, 0));
    b = make(16, 519, 64, 0);
    b.topDown = true;
    b.compression = kBiBitFields;
    b.masks = {0xF800, 0x07E0, 0x001F};
    add("16 bits, 5-6-5 masks, top-down", b);
    add("24 bits, bottom-up", make(24, 1001, 70, 0));
    b = make(24, 999, 33, 0);
    b.topDown = true;
    add("24 bits, top-down", b);
    b = make(24, 1002, 31, 0);
    b.headerSize = 12;
    add("24 bits, core header, fewer rows than a band", b);
    b = make(24, 1003, 45, 0);
    // The pixels start 70 000 bytes after the headers.
    b.gap = 70'000;
    add("24 bits, pixels far past the headers", b);
    add("32 bits", make(32, 333, 40, 0));
    b = make(32, 335, 41, 0);
    b.compression = kBiBitFields;
    // A 108-byte header holding the masks, with red in the low byte.
    b.headerSize = 108;
    b.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
    add("32 bits, red in the low byte", b);
    b = make(32, 301, 42, 0);
    b.compression = kBiBitFields;
    b.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
    add("32 bits, 10-bit channels", b);

    // RLE8: runs of up to 200 pixels, each row ended by its end-of-line mark.
    b = Bmp{};
    b.bpp = 8;
    b.width = 701;
    b.height = 45;
    b.compression = kBiRle8;
    // A full 256-colour table, taken from a one-pixel picture built for the purpose.
    b.palette = make(8, 1, 1, 256).palette;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width;) {
            const int run = std::min<int>(1 + static_cast<int>(random() % 200), b.width - x);
            b.raw.push_back(static_cast<std::uint8_t>(run));
            b.raw.push_back(static_cast<std::uint8_t>(random()));
            x += run;
        }
        b.raw.push_back(0);
        b.raw.push_back(0);
    }
    b.raw.push_back(0);
    b.raw.push_back(1);
    add("RLE8, decoded whole", b);
    return cases;
}

// One reader and one encoder for every picture. Each must encode to the reference JPEG and give
// the decoded pixels whether 1, 13, 32 or 1000 rows are asked for at a time.
TEST(BmpReader, OpenedRowsOfLargePicturesAreTheDecodedOnesAndEncodeToTheSameBytes)
{
    TempDir dir;
    BmpReader reader; // one for all, as in an export batch
    JpegEncoder encoder;
    for (const LargeCase& c : largeCases()) {
        SCOPED_TRACE(c.what);
        const std::string bytes = build(c.bmp);
        const std::string path = dir.write("shot.bmp", bytes);
        Picture decoded;
        reader.readFile(path, decoded);
        ASSERT_EQ(decoded.width(), c.bmp.width);
        const std::vector<std::uint8_t> expected = encoder.encode(decoded);

        EXPECT_EQ(encoder.encode(reader.open(path)), expected);
        for (int max : {1, 13, 32, 1000})
            EXPECT_EQ(pullRows(reader.open(path), max), pixelsOf(decoded)) << max << " rows at a time";

        // One byte short and half the file; both must fail at open.
        for (std::size_t cut : {std::size_t{1}, bytes.size() / 2}) {
            EXPECT_THROW(reader.open(dir.write("cut.bmp", bytes.substr(0, bytes.size() - cut))), InvalidBitmapError)
                << cut << " bytes short";
        }
    }
}

// A file cut shorter, or given colours beyond its table, after it was opened
// fails the encode instead of giving a JPEG with rows missing or made up;
// reader and encoder go on with the next file.
TEST(BmpReader, FileChangedAfterOpeningFailsTheEncode)
{
    // Depths and layouts. A colour count below the depth's full table gives a palette with a short
    // table.
    struct Case {
        const char* what;
        int bpp;
        bool topDown;
        std::size_t colours;
    };
    const Case cases[] = {
        {"24 bits, bottom-up", 24, false, 0},
        {"24 bits, top-down", 24, true, 0},
        {"8 bits", 8, false, 256},
        {"8 bits, short table", 8, false, 5},
        {"4 bits, short table", 4, true, 5},
        {"16 bits", 16, true, 0},
        {"32 bits", 32, false, 0},
    };
    TempDir dir;
    BmpReader reader;
    JpegEncoder encoder;
    const std::string path = dir.file("shot.bmp");
    for (const Case& c : cases) {
        Bmp b;
        b.bpp = c.bpp;
        b.width = 77;
        b.height = 100;
        b.topDown = c.topDown;
        // Colour i is i * 0x102030, so every entry is a different colour.
        for (std::size_t i = 0; i < c.colours; ++i)
            b.palette.push_back(static_cast<std::uint32_t>(i * 0x102030));
        if (c.colours > 0 && c.colours < (std::size_t{1} << c.bpp))
            b.coloursUsed = static_cast<std::uint32_t>(c.colours);
        // Indices cycle through the table, e.g. 0 to 4 for five colours. Otherwise a
        // multiplicative hash of the pixel number is shifted right by 16 for 16 bits, or by 8
        // otherwise, leaving 16- or 24-bit values.
        for (int i = 0; i < b.width * b.height; ++i)
            b.pixels.push_back(c.colours > 0 ? static_cast<std::uint32_t>(i) % c.colours
                                             : (static_cast<std::uint32_t>(i) * 2654435761u) >> (c.bpp == 16 ? 16 : 8));
        const std::string bytes = build(b);
        Picture whole;
        reader.decode(bytesOf(bytes), bytes.size(), whole);
        const std::vector<std::uint8_t> expected = encoder.encode(whole);

        // The file ends with 100 rows of 4 * ((width * bpp + 31) / 32) bytes. At 24 bits that is 4
        // * ((1848 + 31) / 32) = 232 bytes a row, so rowsStart lies 23 200 bytes before the end:
        // the first pixel byte.
        const std::size_t rowsStart = bytes.size() - (static_cast<std::size_t>(b.width * c.bpp + 31) / 32 * 4) * 100;
        // Cut by one byte, cut in half, and cut to no rows at all. Each cut comes after open has
        // succeeded, so only the encode can notice it.
        for (std::size_t cutTo : {bytes.size() - 1, bytes.size() / 2, rowsStart}) {
            SCOPED_TRACE(std::string(c.what) + ", cut to " + std::to_string(cutTo));
            writeFile(path, bytes);
            RowSource& rows = reader.open(path);
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(cutTo)), 0);
            try {
                encoder.encode(rows);
                ADD_FAILURE() << "encoded";
            } catch (const InvalidBitmapError& e) {
                EXPECT_STREQ(e.what(), "Bitmap data is cut short");
            }
            // The whole file written back must encode to the reference, showing that reader and
            // encoder recover after the failed file.
            writeFile(path, bytes);
            EXPECT_EQ(encoder.encode(reader.open(path)), expected);
        }
        // Only for short tables, where some index has no colour.
        if (c.colours > 0 && c.colours < (std::size_t{1} << c.bpp)) {
            SCOPED_TRACE(std::string(c.what) + ", an index beyond the table written into the first stored row");
            writeFile(path, bytes);
            RowSource& rows = reader.open(path);
            std::string changed = bytes;
            // 0xFF is index 255 at 8 bits, or 15 in both nibbles at 4 bits. Either is beyond a
            // 5-colour table, and it is written after open has already checked the file.
            changed[rowsStart] = '\xFF';
            writeFile(path, changed);
            try {
                encoder.encode(rows);
                ADD_FAILURE() << "encoded";
            } catch (const InvalidBitmapError& e) {
                EXPECT_STREQ(e.what(), "Bitmap uses a colour that is not in its colour table");
            }
        }
    }
}

// A real picture is decoded first, so the empty input must also clear its size, not just leave it
// as it was.
TEST(BmpReader, ZeroLengthIsAnEmptyPicture)
{
    BmpReader reader;
    Picture p;
    reader.decode(bytesOf(sample("24bit_bottom_up").bytes), sample("24bit_bottom_up").bytes.size(), p);
    reader.decode(nullptr, 0, p);
    EXPECT_EQ(p.width(), 0);
    EXPECT_EQ(p.height(), 0);

    TempDir dir;
    reader.readFile(dir.write("empty.bmp", ""), p);
    EXPECT_EQ(p.width(), 0);
    EXPECT_EQ(p.height(), 0);
    RowSource& rows = reader.open(dir.file("empty.bmp"));
    EXPECT_EQ(rows.width(), 0);
    EXPECT_EQ(rows.height(), 0);
    // The opened file's recorded size is zero.
    EXPECT_EQ(reader.opened().size, 0);
}

// RLE pixels that the stream skips must not show what the picture held before.
TEST(BmpReader, ReusedPictureShowsOnlyTheNewFile)
{
    BmpReader reader;
    Picture p;
    const BmpSample big = sample("24bit_bottom_up");
    const BmpSample rle = sample("rle8_every_escape");
    std::string white = makeBmp24(8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 0xFF));
    reader.decode(bytesOf(white), white.size(), p);
    reader.decode(bytesOf(rle.bytes), rle.bytes.size(), p);
    expectPicture(p, rle);
    reader.decode(bytesOf(big.bytes), big.bytes.size(), p);
    expectPicture(p, big);
}

TEST(BmpReader, ReadsAFile)
{
    TempDir dir;
    // Twelve bytes: two rows of two 3-byte pixels, no padding needed.
    const std::vector<std::uint8_t> bgr = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::string path = dir.file("shot.bmp");
    writeFile(path, makeBmp24(2, 2, bgr));
    BmpReader reader;
    Picture p;
    reader.readFile(path, p);
    ASSERT_EQ(p.width(), 2);
    ASSERT_EQ(p.height(), 2);
    EXPECT_EQ(pixelsOf(p), bgr);
}

// The file buffer is kept between calls: a smaller file read after a larger
// one must be judged on its own bytes, not on what is left behind them.
TEST(BmpReader, CutShortFileAfterALargerOneStillFails)
{
    // The same reader reads the 4 x 4 file and then the same bytes minus 5. Bytes of the first
    // file still in the buffer must not let the shorter one pass.
    TempDir dir;
    const std::string whole = makeBmp24(4, 4, std::vector<std::uint8_t>(4 * 4 * 3, 0x40));
    BmpReader reader;
    Picture p;
    reader.readFile(dir.write("big.bmp", whole), p);
    EXPECT_THROW(reader.readFile(dir.write("cut.bmp", whole.substr(0, whole.size() - 5)), p),
                 InvalidBitmapError);
}

// Large 24-bit files skip the file buffer and are read row by row into the
// picture; what comes out must be what decoding the same bytes gives.
TEST(BmpReader, LargeFileReadsTheSameAsDecodingItsBytes)
{
    struct Case {
        const char* what;
        // Rows of 63, 66, 69 and 72 bytes are padded to 64, 68, 72 and 72.
        int width; // 21..24: rows padded by 1, 2, 3 and 0 bytes
        bool topDown;
        std::uint32_t headerSize;
        std::uint32_t gap;
    };
    const Case cases[] = {
        {"bottom-up, 1 padding byte", 21, false, 40, 0},
        {"bottom-up, 2 padding bytes", 22, false, 40, 0},
        {"top-down, 3 padding bytes", 23, true, 40, 0},
        {"bottom-up, no padding, V5 header", 24, false, 124, 0},
        {"gap before the pixels", 22, false, 40, 100},
        {"pixels beyond the headers' room", 22, false, 40, 70'000},
    };
    TempDir dir;
    BmpReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bmp b;
        b.width = c.width;
        b.height = 1500; // more rows than one read takes
        b.topDown = c.topDown;
        b.headerSize = c.headerSize;
        b.gap = c.gap;
        // Fixed seed 7; the same generator as largeCases.
        std::uint32_t state = 7;
        for (int i = 0; i < b.width * b.height; ++i) {
            state = state * 1664525u + 1013904223u;
            b.pixels.push_back(state >> 8);
        }
        const std::string bytes = build(b);
        Picture expected;
        // Decoding the same bytes in memory gives the reference the file read must match.
        reader.decode(bytesOf(bytes), bytes.size(), expected);

        Picture p;
        reader.readFile(dir.write("big.bmp", bytes), p);
        ASSERT_EQ(p.width(), c.width);
        ASSERT_EQ(p.height(), 1500);
        EXPECT_EQ(pixelsOf(p), pixelsOf(expected));

        // One byte short must fail on the row-by-row path too.
        EXPECT_THROW(reader.readFile(dir.write("cut.bmp", bytes.substr(0, bytes.size() - 1)), p),
                     InvalidBitmapError);
    }
}

TEST(BmpReader, MissingFileFolderOrPipeFailsNamingThePath)
{
    TempDir dir;
    const std::string pipe = dir.file("pipe.bmp");
    // A FIFO is a path that exists but is not a regular file.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    BmpReader reader;
    Picture p;
    // A missing file, a folder and a FIFO. Both readFile and open must refuse each with
    // InvalidBitmapError, and the message must contain the path.
    for (const std::string& path : {dir.file("gone.bmp"), dir.str(), pipe}) {
        SCOPED_TRACE(path);
        try {
            reader.readFile(path, p);
            ADD_FAILURE() << "read";
        } catch (const InvalidBitmapError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        try {
            reader.open(path);
            ADD_FAILURE() << "opened";
        } catch (const InvalidBitmapError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

} // namespace
