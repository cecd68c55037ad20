// Small BMP files of every kind the reader accepts, each with the picture it
// must decode to. The reader tests check them pixel by pixel; the fuzzer's
// corpus tool writes them out as the fuzzer's starting inputs.
#pragma once

#include "BmpWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::test {

struct BmpSample {
    std::string name;
    std::string bytes;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb; // expected pixels as 0xRRGGBB, top row first
};

inline std::vector<std::uint32_t> lookUp(const std::vector<std::uint32_t>& palette,
                                         const std::vector<std::uint32_t>& indices)
{
    std::vector<std::uint32_t> rgb;
    for (std::uint32_t i : indices)
        rgb.push_back(palette.at(i));
    return rgb;
}

// Sixteen colours, entry 0 not black so that pixels left at colour 0 are told
// apart from pixels never written.
inline const std::vector<std::uint32_t>& palette16()
{
    static const std::vector<std::uint32_t> p = {
        0x445566, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0x654321, 0xABCDEF,
        0x808080, 0x010203, 0xFEDCBA, 0x0F0F0F, 0xF0F0F0, 0x336699, 0x996633, 0xC0FFEE,
    };
    return p;
}

inline const std::vector<std::uint32_t>& palette256()
{
    static const std::vector<std::uint32_t> p = [] {
        std::vector<std::uint32_t> v;
        for (std::uint32_t i = 0; i < 256; ++i)
            v.push_back(i << 16 | (255 - i) << 8 | ((i * 7) & 0xFF));
        return v;
    }();
    return p;
}

inline std::vector<BmpSample> bmpSamples()
{
    std::vector<BmpSample> samples;
    auto add = [&samples](std::string name, const Bmp& b, std::vector<std::uint32_t> rgb) {
        samples.push_back({std::move(name), build(b), b.width, b.height, std::move(rgb)});
    };
    auto withPalette = [](int bpp, int w, int h, std::vector<std::uint32_t> palette,
                          std::vector<std::uint32_t> indices) {
        Bmp b;
        b.bpp = bpp;
        b.width = w;
        b.height = h;
        b.palette = std::move(palette);
        b.pixels = std::move(indices);
        return b;
    };

    // 1 bit, 9 pixels wide: the row spills into a second byte.
    const std::vector<std::uint32_t> two = {0x102030, 0xA0B0C0};
    Bmp b = withPalette(1, 9, 2, two, {1, 0, 1, 1, 0, 0, 1, 0, 1,
                                       0, 1, 0, 0, 1, 1, 0, 1, 0});
    const auto oneBit = lookUp(two, b.pixels);
    add("1bit_bottom_up", b, oneBit);
    b.topDown = true;
    add("1bit_top_down", b, oneBit);
    b.topDown = false;
    b.headerSize = 12;
    add("1bit_core_header", b, oneBit);

    b = withPalette(4, 5, 3, palette16(), {0, 1, 2, 3, 4,
                                           5, 6, 7, 8, 9,
                                           10, 11, 12, 13, 15});
    const auto fourBit = lookUp(palette16(), b.pixels);
    add("4bit_bottom_up", b, fourBit);
    b.topDown = true;
    add("4bit_top_down", b, fourBit);
    b.topDown = false;
    b.headerSize = 12;
    add("4bit_core_header", b, fourBit);

    const std::vector<std::uint32_t> three(palette16().begin(), palette16().begin() + 3);
    b = withPalette(4, 3, 2, three, {2, 1, 0,
                                     0, 2, 1});
    b.coloursUsed = 3;
    add("4bit_short_table", b, lookUp(three, b.pixels));

    b = withPalette(8, 3, 2, palette256(), {0, 128, 255,
                                            7, 200, 1});
    const auto eightBit = lookUp(palette256(), b.pixels);
    add("8bit_bottom_up", b, eightBit);
    b.topDown = true;
    add("8bit_top_down", b, eightBit);
    b.topDown = false;
    b.headerSize = 12;
    add("8bit_core_header", b, eightBit);

    const std::vector<std::uint32_t> five(palette256().begin(), palette256().begin() + 5);
    b = withPalette(8, 3, 2, five, {4, 0, 3,
                                    2, 1, 4});
    b.coloursUsed = 5;
    add("8bit_short_table", b, lookUp(five, b.pixels));
    b.headerSize = 124;
    add("8bit_short_table_v5_header", b, lookUp(five, b.pixels));

    // 24 bits, 3 pixels wide: 9 bytes of pixels and 3 of padding per row.
    const std::vector<std::uint32_t> rgb24 = {0x112233, 0x445566, 0x778899,
                                              0xAABBCC, 0xDDEEFF, 0x010203};
    b = Bmp{};
    b.width = 3;
    b.height = 2;
    b.pixels = rgb24;
    add("24bit_bottom_up", b, rgb24);
    b.topDown = true;
    add("24bit_top_down", b, rgb24);
    b.topDown = false;
    b.headerSize = 12;
    add("24bit_core_header", b, rgb24);
    b.headerSize = 56;
    add("24bit_56_byte_header", b, rgb24);
    b.headerSize = 40;
    b.gap = 6;
    add("24bit_pixel_offset_past_a_gap", b, rgb24);
    b.gap = 0;
    b.imageSize = 0;
    add("24bit_image_size_zero", b, rgb24);
    {
        b.imageSize.reset();
        BmpSample s{"24bit_image_size_beyond_the_rows", build(b), 3, 2, rgb24};
        s.bytes.append(8, '\x7F');
        put32(s.bytes, field::imageSize, 24 + 8);
        samples.push_back(s);
    }

    b = Bmp{};
    b.width = 1;
    b.height = 1;
    b.pixels = {0xC0FFEE};
    add("24bit_one_pixel", b, {0xC0FFEE});

    // 16 bits, 5-5-5: full channels must widen to 255, the top bit is unused.
    b = Bmp{};
    b.bpp = 16;
    b.width = 3;
    b.height = 2;
    b.pixels = {0x7FFF, 0x001F, 0x03E0,
                0x7C00, 0x0000, 0xC210};
    const std::vector<std::uint32_t> rgb555 = {0xFFFFFF, 0x0000FF, 0x00FF00,
                                               0xFF0000, 0x000000, 0x848484};
    add("16bit_555", b, rgb555);
    b.topDown = true;
    add("16bit_555_top_down", b, rgb555);
    b.topDown = false;
    b.palette = {0x123456, 0x654321};
    b.coloursUsed = 2;
    add("16bit_555_with_unused_table", b, rgb555);

    b = Bmp{};
    b.bpp = 16;
    b.width = 3;
    b.height = 2;
    b.compression = kBiBitFields;
    b.masks = {0xF800, 0x07E0, 0x001F};
    b.pixels = {0xFFFF, 0x07E0, 0xF800,
                0x001F, 0x0400, 0x0000};
    add("16bit_565_masks_after_header", b, {0xFFFFFF, 0x00FF00, 0xFF0000,
                                            0x0000FF, 0x008200, 0x000000});

    b.width = 2;
    b.headerSize = 124;
    b.masks = {0x0F00, 0x00F0, 0x000F};
    b.pixels = {0x0FFF, 0x0F00,
                0x0080, 0x0001};
    add("16bit_444_masks_in_v5_header", b, {0xFFFFFF, 0xFF0000,
                                            0x008800, 0x000011});

    // 32 bits: blue, green, red and a byte that carries nothing.
    b = Bmp{};
    b.bpp = 32;
    b.width = 2;
    b.height = 2;
    b.pixels = {0xFF102030, 0x00A0B0C0,
                0x12345678, 0x00000000};
    add("32bit_rgb", b, {0x102030, 0xA0B0C0,
                         0x345678, 0x000000});

    b.compression = kBiBitFields;
    b.headerSize = 108;
    b.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
    b.pixels = {0x00332211, 0xFF000000,
                0x00FFFFFF, 0x000000FF};
    add("32bit_red_in_low_byte_v4_header", b, {0x112233, 0x000000,
                                               0xFFFFFF, 0xFF0000});

    b.headerSize = 40;
    b.height = 1;
    b.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
    b.pixels = {0x3FF00000 | 512u << 10, 4};
    add("32bit_10bit_channels", b, {0xFF8000, 0x000001});

    // RLE8 with a four-colour table, rows numbered from the bottom:
    //   row 0: run of three 1s, absolute run 2 3 1 (odd, so one pad byte), end of line
    //   row 1: run of two 2s, delta (2 right, 1 up) to column 4 of row 2
    //   row 2: run of two 3s, end of line
    //   row 3: absolute run 1 2 3 0 (even, no padding), end of bitmap
    const std::vector<std::uint32_t> four(palette16().begin(), palette16().begin() + 4);
    b = Bmp{};
    b.bpp = 8;
    b.width = 6;
    b.height = 4;
    b.compression = kBiRle8;
    b.palette = four;
    b.coloursUsed = 4;
    b.raw = {3, 1, 0, 3, 2, 3, 1, 0, 0, 0,
             2, 2, 0, 2, 2, 1,
             2, 3, 0, 0,
             0, 4, 1, 2, 3, 0, 0, 1};
    add("rle8_every_escape", b, lookUp(four, {1, 2, 3, 0, 0, 0,
                                              0, 0, 0, 0, 3, 3,
                                              2, 2, 0, 0, 0, 0,
                                              1, 1, 1, 2, 3, 1}));

    b.width = 2;
    b.height = 2;
    b.raw = {2, 1, 0, 0,
             2, 2, 0, 0};
    add("rle8_last_row_ended_without_end_mark", b, lookUp(four, {2, 2,
                                                                 1, 1}));

    // RLE4 with the full sixteen colours:
    //   row 0: run of five alternating 1 2, absolute run of three nibbles 3 4 5 (two bytes), end of line
    //   row 1: absolute run 6 7 8 9 10 (three bytes and a pad byte), run of one 11, delta (1 right, 1 up)
    //   row 2: run of one 12 in the last column, end of bitmap
    b = Bmp{};
    b.bpp = 4;
    b.width = 8;
    b.height = 3;
    b.compression = kBiRle4;
    b.palette = palette16();
    b.raw = {5, 0x12, 0, 3, 0x34, 0x50, 0, 0,
             0, 5, 0x67, 0x89, 0xA0, 0, 1, 0xB0, 0, 2, 1, 1,
             1, 0xCD, 0, 1};
    add("rle4_every_escape", b, lookUp(palette16(), {0, 0, 0, 0, 0, 0, 0, 12,
                                                     6, 7, 8, 9, 10, 11, 0, 0,
                                                     1, 2, 1, 2, 1, 3, 4, 5}));

    // A side of 0 gives an empty picture that keeps the other side.
    b = Bmp{};
    b.width = 0;
    b.height = 3;
    add("24bit_width_zero", b, {});
    b.width = 4;
    b.height = 0;
    add("24bit_height_zero", b, {});
    b = Bmp{};
    b.bpp = 8;
    b.width = 0;
    b.height = 2;
    b.compression = kBiRle8;
    b.palette = {0};
    b.coloursUsed = 1;
    b.raw = {0, 1};
    add("rle8_width_zero", b, {});

    return samples;
}

} // namespace vistrel::test
