// Writes small starting inputs for the text fuzz targets into the folder
// given: Steam library lists for vdf_parser_fuzz ("vdf") or settings files
// for settings_text_fuzz ("settings"). Each file shows one shape the real
// files take, so the fuzzer starts from text the parsers accept.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Samples = std::vector<std::pair<std::string, std::string>>;

Samples vdfSamples()
{
    return {
        {"steam-library-list",
         "\xEF\xBB\xBF\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/me/.local/share/Steam\"\n"
         "\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"70\"\t\t\"612345\" // Half-Life\n\t\t}\n\t}\n"
         "\t\"1\" { \"path\" \"/mnt/games/SteamLibrary\" }\n}\n"},
        {"old-style-list", "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1234\"\n"
                           "\t\"1\"\t\t\"/media/disk/Steam\"\n}\n"},
        {"bare-words-and-conditions", "root { key value [$LINUX] other \"x\" }"},
        {"escapes", "\"a\" { \"path\" \"D:\\\\Steam \\\"Games\\\"\" }"},
        {"relative-path", "\"libraryfolders\" { \"0\" { \"path\" \"games/lib\" } }"},
        {"empty", ""},
    };
}

Samples settingsSamples()
{
    return {
        {"two-lines-crlf", "/home/me/Pictures/Half-Life\r\n/home/me/.local/share/Steam/steamapps/common/Half-Life"},
        {"initial", "\r\n"},
        {"lf-only", "/out\n/hl\n"},
        {"lone-cr", "/out\r/hl\r"},
        {"one-line", "/out"},
        {"extra-lines", "/out\r\n/hl\r\nkept\r\n\r\nlast"},
        {"utf8-names", "/home/m\xC3\xBCller/Bilder\r\n/spiele/Half-Life"},
        {"empty", ""},
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::string(argv[1]) != "vdf" && std::string(argv[1]) != "settings")) {
        std::cerr << "usage: make_text_corpus vdf|settings FOLDER\n";
        return 2;
    }
    const Samples samples = std::string(argv[1]) == "vdf" ? vdfSamples() : settingsSamples();
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : samples) {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::cout << samples.size() << " files in " << folder.string() << "\n";
    return 0;
}
