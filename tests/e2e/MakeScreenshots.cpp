// Writes COUNT 24-bit screenshots, shotFIRST.bmp and on (FIRST is 1 unless
// given), each of one colour of its own, into FOLDER for the end-to-end test;
// 64x48 unless WIDTH and HEIGHT are given. With "noise" after them each
// picture is noise instead: tens of milliseconds of encoding apiece, as a
// game's busy scene, where one colour takes about one.
#include "BmpWriter.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const bool noise = argc == 7 && std::string(argv[6]) == "noise";
    if ((argc != 3 && argc != 4 && argc != 6 && argc != 7) || (argc == 7 && !noise)) {
        std::cerr << "usage: make_screenshots FOLDER COUNT [FIRST [WIDTH HEIGHT [noise]]]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int count = std::stoi(argv[2]);
    const int first = argc >= 4 ? std::stoi(argv[3]) : 1;
    std::filesystem::create_directories(folder);
    const int kWidth = argc >= 6 ? std::stoi(argv[4]) : 64;
    const int kHeight = argc >= 6 ? std::stoi(argv[5]) : 48;
    for (int i = first; i < first + count; ++i) {
        std::vector<std::uint8_t> bgr(static_cast<std::size_t>(kWidth) * kHeight * 3);
        std::uint32_t state = static_cast<std::uint32_t>(i) * 2654435761u + 1u;
        for (std::size_t p = 0; p < bgr.size(); p += 3) {
            if (noise) {
                for (std::size_t c = 0; c < 3; ++c) {
                    state = state * 1664525u + 1013904223u;
                    bgr[p + c] = static_cast<std::uint8_t>(state >> 24);
                }
                continue;
            }
            bgr[p] = static_cast<std::uint8_t>(40 * i);
            bgr[p + 1] = 128;
            bgr[p + 2] = static_cast<std::uint8_t>(255 - 40 * i);
        }
        vistrel::test::writeFile((folder / ("shot" + std::to_string(i) + ".bmp")).string(),
                                 vistrel::test::makeBmp24(kWidth, kHeight, bgr));
    }
    return 0;
}
