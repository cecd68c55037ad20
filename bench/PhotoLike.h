// A test picture for the benchmarks: smooth shading with mid-frequency detail
// and a little noise, closer to a rendered game scene than a flat or purely
// random picture, so that encoding costs what it costs on a screenshot.
#pragma once

#include "core/Picture.h"

#include <cmath>
#include <cstdint>

namespace vistrel::bench {

inline vistrel::Picture photoLike(int width, int height)
{
    vistrel::Picture p;
    p.resize(width, height);
    std::uint32_t noiseState = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = p.row(y);
        for (int x = 0; x < width; ++x) {
            noiseState = noiseState * 1664525u + 1013904223u;
            const int noise = static_cast<int>(noiseState >> 28) - 8;
            const double fx = static_cast<double>(x) / width;
            const double fy = static_cast<double>(y) / height;
            const double detail = 40 * std::sin(x * 0.05 + std::sin(y * 0.03) * 3) * std::cos(y * 0.07);
            const auto clamp = [](double v) {
                return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            };
            row[3 * x] = clamp(60 + 120 * fy + detail + noise);
            row[3 * x + 1] = clamp(90 + 80 * fx * fy + detail * 0.5 + noise);
            row[3 * x + 2] = clamp(150 - 90 * fx + detail * 0.8 + noise);
        }
    }
    return p;
}

} // namespace vistrel::bench
