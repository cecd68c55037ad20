// The game's install path on a system without its registry entry: the Steam
// client lists its game libraries in steamapps/libraryfolders.vdf, and the
// first library that holds steamapps/common/Half-Life is where the game is.
// The native client, its older ~/.steam link and the Flatpak client each keep
// such a list below the user's home folder.
#pragma once

#include "core/InstallPathSource.h"
#include "core/VdfParser.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vistrel {

class SteamLibrarySource : public InstallPathSource {
public:
    // A list larger than this is not a list Steam wrote; it is not read.
    static constexpr std::size_t maxFileSize = 1024 * 1024;

    // The home folder is $HOME at the time of each read.
    SteamLibrarySource() = default;
    explicit SteamLibrarySource(std::string home)
        : home_(std::move(home))
    {
    }

    // The first Half-Life folder of the first list that names one; no value
    // when there is none, also when the lists are missing, unreadable or
    // malformed.
    InstallPathValue read() override;

    // The library lists looked at, in order.
    static std::vector<std::string> libraryFiles(const std::string& home);
    // The libraries a parsed list names, in its order. `steamRoot` is the
    // folder that holds the list's steamapps folder: the older format leaves
    // it out, though it is always a library.
    static std::vector<std::string> libraries(const VdfNode& list, const std::string& steamRoot);

private:
    std::string home_;
};

} // namespace vistrel
