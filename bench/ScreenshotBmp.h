// Benchmark screenshots as BMP files, made from the photo-like picture.
#pragma once

#include "BmpWriter.h"
#include "PhotoLike.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vistrel::bench {

// The photo-like picture as a BMP file: 24 bits as it is, 8 bits through a
// 6x7x6 colour cube, as a palette renderer's screenshot would be.
inline std::string screenshotBmp(int width, int height, int bpp)
{
    const vistrel::Picture p = photoLike(width, height);
    vistrel::test::Bmp b;
    b.width = width;
    b.height = height;
    b.bpp = bpp;
    if (bpp == 8) {
        for (std::uint32_t r = 0; r < 6; ++r)
            for (std::uint32_t g = 0; g < 7; ++g)
                for (std::uint32_t bl = 0; bl < 6; ++bl)
                    b.palette.push_back(r * 51 << 16 | g * 42 << 8 | bl * 51);
        b.coloursUsed = static_cast<std::uint32_t>(b.palette.size()); // 252, not a full table
    }
    b.pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = p.row(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t blue = row[3 * x], green = row[3 * x + 1], red = row[3 * x + 2];
            b.pixels.push_back(bpp == 8 ? (red * 6 / 256) * 42 + (green * 7 / 256) * 6 + blue * 6 / 256
                                        : red << 16 | green << 8 | blue);
        }
    }
    return vistrel::test::build(b);
}

} // namespace vistrel::bench
