// Writes one small BMP file per accepted variant into the folder given, as
// starting inputs for bmp_reader_fuzz.
#include "BmpSamples.h"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_bmp_corpus FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int written = 0;
    for (const vistrel::test::BmpSample& s : vistrel::test::bmpSamples()) {
        vistrel::test::writeFile((folder / (s.name + ".bmp")).string(), s.bytes);
        ++written;
    }
    std::cout << written << " files in " << folder.string() << "\n";
    return 0;
}
