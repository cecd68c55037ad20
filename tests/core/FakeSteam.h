// Half-Life as Steam installs it on Linux, built in a test's folder:
// steamapps/common/Half-Life with the game's executable, and a game folder
// for each game ("valve", "cstrike", ...) holding its liblist.gam. The game
// writes its screenshots into those folders, not into Half-Life itself.
//
//   FakeSteam steam(tmp.path());
//   steam.game("valve");
//   steam.shot("valve/c1a00035.bmp");
//   steam.libraryList(home);   // so that the Steam client's list names it
#pragma once

#include "BmpWriter.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace vistrel::test {

class FakeSteam {
public:
    // 7 March 2001, 09:05:03 UTC: the JPEG name shows 09:05:02.
    static constexpr std::time_t kShotTime = 983'955'903;

    explicit FakeSteam(const std::filesystem::path& base)
        : library_(base / "library")
        , halfLife_(library_ / "steamapps" / "common" / "Half-Life")
    {
        std::filesystem::create_directories(halfLife_);
        std::ofstream(halfLife_ / "hl_linux") << "#!/bin/sh\n";
    }

    const std::filesystem::path& library() const { return library_; }
    const std::filesystem::path& halfLife() const { return halfLife_; }
    std::string str() const { return halfLife_.string(); }
    std::string file(const std::string& relative) const { return (halfLife_ / relative).string(); }

    // A game folder: a folder directly in Half-Life with the game's
    // liblist.gam, under the given spelling of that name.
    void game(const std::string& folder, const std::string& gameInfoName = "liblist.gam") const
    {
        std::filesystem::create_directories(halfLife_ / folder);
        std::ofstream(halfLife_ / folder / gameInfoName) << "game \"" << folder << "\"\n";
    }

    // A 2 x 2 screenshot of one colour (blue, green, red bytes), last
    // written at kShotTime; returns its path.
    std::string shot(const std::string& relative, std::uint8_t blue = 200, std::uint8_t green = 100,
                     std::uint8_t red = 50) const
    {
        std::vector<std::uint8_t> bgr;
        for (int i = 0; i < 4; ++i)
            bgr.insert(bgr.end(), {blue, green, red});
        return shotBytes(relative, makeBmp24(2, 2, bgr));
    }

    std::string shotBytes(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path path = halfLife_ / relative;
        std::filesystem::create_directories(path.parent_path());
        writeFile(path.string(), bytes);
        const timespec t{kShotTime, 0};
        const timespec times[2] = {t, t};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path.string();
    }

    // The Steam client's library list below a home folder, naming this
    // library, as the client writes it.
    void libraryList(const std::filesystem::path& home) const
    {
        const auto steamapps = home / ".local" / "share" / "Steam" / "steamapps";
        std::filesystem::create_directories(steamapps);
        std::ofstream(steamapps / "libraryfolders.vdf")
            << "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" << library_.string() << "\"\n\t}\n}\n";
    }

private:
    std::filesystem::path library_;
    std::filesystem::path halfLife_;
};

} // namespace vistrel::test
