// Builds BMP files from plain values, so a test shows what its file holds.
//
//   // 24-bit, 2 x 1, bytes blue, green, red, top row first:
//   std::string bytes = makeBmp24(2, 1, {0, 0, 255,  255, 0, 0});
//
//   // Anything else: fill a Bmp and build it.
//   Bmp bmp;
//   bmp.width = 3;
//   bmp.height = 2;
//   bmp.bpp = 8;
//   bmp.palette = {0x000000, 0xFF0000};     // 0xRRGGBB, as many entries as given
//   bmp.pixels = {0, 1, 0,
//                 1, 1, 0};                 // top row first
//   writeFile(path, build(bmp));
//
// Bmp fields:
//   width, height   picture size; height is the number of rows, never negative here
//   bpp             1, 4, 8, 16, 24 or 32
//   topDown         store the rows top row first and write the height negative
//   headerSize      12 writes an OS/2 core header (16-bit sizes, 3-byte table
//                   entries, no compression); 40 and more an info header, the
//                   bytes past the first 40 zero except the masks
//   compression     kBiRgb, kBiRle8, kBiRle4, kBiBitFields (or any number)
//   planes          the planes field
//   palette         colour table entries, 0xRRGGBB
//   coloursUsed     the info header's "colours used" field; by default the
//                   palette's length, or 0 when it is empty or holds 2^bpp
//   masks           red, green, blue masks, written for kBiBitFields: after a
//                   40-byte header, else in the header's own fields
//   pixels          one value per pixel, top row first: the index for 1 to 8
//                   bits, the raw 16-bit or 32-bit value, 0xRRGGBB for 24 bits;
//                   packed and padded to 4 bytes per row
//   raw             pixel data written as it is instead of `pixels`: the
//                   stream of an RLE picture (always used for those), or any
//                   hand-made bytes
//   imageSize       the image size field; by default the pixel data's length
//   gap             filler bytes between colour table and pixel data (the
//                   pixel-data offset counts them)
//   pixelOffset     overrides the pixel-data offset field, nothing else moves
//
// put16/put32 patch a field of a built file; the offsets below name the fields
// of a file with an info header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vistrel::test {

enum : std::uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3 };

namespace field {
constexpr std::size_t pixelOffset = 10;
constexpr std::size_t headerSize = 14;
constexpr std::size_t width = 18;
constexpr std::size_t height = 22;
constexpr std::size_t planes = 26;
constexpr std::size_t bpp = 28;
constexpr std::size_t compression = 30;
constexpr std::size_t imageSize = 34;
constexpr std::size_t coloursUsed = 46;
} // namespace field

struct Bmp {
    int width = 0;
    int height = 0;
    int bpp = 24;
    bool topDown = false;
    std::uint32_t headerSize = 40;
    std::uint32_t compression = kBiRgb;
    std::uint16_t planes = 1;
    std::vector<std::uint32_t> palette;
    std::optional<std::uint32_t> coloursUsed;
    std::array<std::uint32_t, 3> masks{};
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t> raw;
    std::optional<std::uint32_t> imageSize;
    std::uint32_t gap = 0;
    std::optional<std::uint32_t> pixelOffset;
};

inline void put16(std::string& s, std::size_t at, std::uint32_t v)
{
    s.at(at) = static_cast<char>(v & 0xFF);
    s.at(at + 1) = static_cast<char>(v >> 8 & 0xFF);
}

inline void put32(std::string& s, std::size_t at, std::uint32_t v)
{
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
}

namespace detail {

inline void add8(std::string& s, std::uint32_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
}

inline void add16(std::string& s, std::uint32_t v)
{
    add8(s, v);
    add8(s, v >> 8);
}

inline void add32(std::string& s, std::uint32_t v)
{
    add16(s, v & 0xFFFF);
    add16(s, v >> 16);
}

inline std::string packRows(const Bmp& b)
{
    const std::size_t rowSize = (static_cast<std::size_t>(b.width) * b.bpp + 31) / 32 * 4;
    if (b.pixels.size() != static_cast<std::size_t>(b.width) * b.height)
        throw std::logic_error("Bmp: pixels must hold width x height values");
    std::string out;
    for (int i = 0; i < b.height; ++i) {
        const int y = b.topDown ? i : b.height - 1 - i;
        std::string row;
        const std::uint32_t* v = b.pixels.data() + static_cast<std::size_t>(y) * b.width;
        if (b.bpp < 8) {
            row.assign(rowSize, '\0');
            const int perByte = 8 / b.bpp;
            for (int x = 0; x < b.width; ++x) {
                const int shift = 8 - b.bpp * (x % perByte + 1);
                row[x / perByte] = static_cast<char>(row[x / perByte] | (v[x] << shift));
            }
        } else {
            for (int x = 0; x < b.width; ++x) {
                switch (b.bpp) {
                case 8: add8(row, v[x]); break;
                case 16: add16(row, v[x]); break;
                case 24: add8(row, v[x]); add8(row, v[x] >> 8); add8(row, v[x] >> 16); break;
                default: add32(row, v[x]); break;
                }
            }
            row.resize(rowSize, '\0');
        }
        out += row;
    }
    return out;
}

} // namespace detail

inline std::string build(const Bmp& b)
{
    using namespace detail;
    const bool core = b.headerSize == 12;
    if (core && b.topDown)
        throw std::logic_error("Bmp: a core header cannot store rows top-down");
    const bool masksAfter = b.compression == kBiBitFields && b.headerSize == 40;

    const bool useRaw = !b.raw.empty() || b.compression == kBiRle8 || b.compression == kBiRle4;
    std::string pixels = useRaw ? std::string(b.raw.begin(), b.raw.end()) : packRows(b);

    std::string header;
    add32(header, b.headerSize);
    if (core) {
        add16(header, static_cast<std::uint32_t>(b.width));
        add16(header, static_cast<std::uint32_t>(b.height));
        add16(header, b.planes);
        add16(header, static_cast<std::uint32_t>(b.bpp));
    } else {
        add32(header, static_cast<std::uint32_t>(b.width));
        add32(header, static_cast<std::uint32_t>(b.topDown ? -b.height : b.height));
        add16(header, b.planes);
        add16(header, static_cast<std::uint32_t>(b.bpp));
        add32(header, b.compression);
        add32(header, b.imageSize.value_or(static_cast<std::uint32_t>(pixels.size())));
        add32(header, 2835); // 72 dpi
        add32(header, 2835);
        const bool fullTable = b.bpp < 32 && b.palette.size() == (std::size_t{1} << b.bpp);
        add32(header, b.coloursUsed.value_or(
                          b.palette.empty() || fullTable ? 0 : static_cast<std::uint32_t>(b.palette.size())));
        add32(header, 0);
        if (b.headerSize > 40) {
            std::string rest(b.headerSize - 40, '\0');
            if (b.compression == kBiBitFields && b.headerSize >= 52) {
                for (int i = 0; i < 3; ++i)
                    put32(rest, static_cast<std::size_t>(i) * 4, b.masks[static_cast<std::size_t>(i)]);
            }
            header += rest;
        }
    }
    if (masksAfter) {
        for (std::uint32_t m : b.masks)
            add32(header, m);
    }
    for (std::uint32_t c : b.palette) {
        add8(header, c);       // blue
        add8(header, c >> 8);  // green
        add8(header, c >> 16); // red
        if (!core)
            add8(header, 0);
    }
    header.append(b.gap, '\0');

    const auto offset = static_cast<std::uint32_t>(14 + header.size());
    std::string file = "BM";
    add32(file, static_cast<std::uint32_t>(offset + pixels.size()));
    add32(file, 0);
    add32(file, b.pixelOffset.value_or(offset));
    return file + header + pixels;
}

inline std::string makeBmp24(int width, int height, const std::vector<std::uint8_t>& bgrTopDown,
                             bool topDown = false)
{
    Bmp b;
    b.width = width;
    b.height = height;
    b.topDown = topDown;
    for (std::size_t i = 0; i + 2 < bgrTopDown.size(); i += 3)
        b.pixels.push_back(bgrTopDown[i] | bgrTopDown[i + 1] << 8 | bgrTopDown[i + 2] << 16);
    return build(b);
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace vistrel::test
