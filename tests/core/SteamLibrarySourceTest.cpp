/*
 * Tests how SteamLibrarySource finds the Half-Life folder. It reads Steam's library list below a
 * home folder, in several client locations and in both the nested and the older flat format, and
 * takes the first listed library whose steamapps/common/Half-Life exists. SteamHome builds a
 * temporary home with lists and libraries, and newFormat writes a list in the nested format. A
 * missing, malformed or oversized list, or a FIFO in the list's place, yields a value of kind None
 * rather than an error.
 */
#include "core/Errors.h"
#include "core/SteamLibrarySource.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>

using vistrel::InstallPathValue;
using vistrel::SteamLibrarySource;
using vistrel::test::TempDir;

namespace fs = std::filesystem;

namespace {

// A home folder with Steam's library list at one of its places.
class SteamHome {
public:
    // Steam folders relative to the home folder, for the native and the Flatpak client.
    static constexpr const char* native = ".local/share/Steam";
    static constexpr const char* flatpak = ".var/app/com.valvesoftware.Steam/.local/share/Steam";

    // Writes the text as steamapps/libraryfolders.vdf below the given Steam folder, creating the
    // folders first, and returns the file's path.
    std::string list(const std::string& steam, const std::string& text)
    {
        fs::create_directories(home.path() / steam / "steamapps");
        return home.write(steam + "/steamapps/libraryfolders.vdf", text);
    }
    // A library folder below the home folder, with or without the game.
    std::string library(const std::string& name, bool withGame)
    {
        const fs::path root = home.path() / name;
        fs::create_directories(root / "steamapps" / "common");
        if (withGame)
            fs::create_directories(root / "steamapps" / "common" / "Half-Life");
        return root.string();
    }
    // Passes the temporary folder as the home folder to a new source on each call.
    InstallPathValue read() { return SteamLibrarySource(home.str()).read(); }

    TempDir home;
};

// Builds a nested-format list with one block per path, numbered from 0, each holding a "path" key
// and an "apps" block.
std::string newFormat(const std::vector<std::string>& paths)
{
    std::string text = "\"libraryfolders\"\n{\n";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        text += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + paths[i]
            + "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"70\"\t\t\"1\"\n\t\t}\n\t}\n";
    }
    return text + "}\n";
}

} // namespace

TEST(SteamLibrarySource, FindsTheFirstLibraryHoldingTheGame)
{
    SteamHome steam;
    // Empty has no Half-Life folder, so Games wins over More by list order. The trailing slash
    // given for Games does not appear doubled in the result.
    const std::string empty = steam.library("Empty", false);
    const std::string games = steam.library("Games", true);
    const std::string more = steam.library("More", true);
    steam.list(SteamHome::native, newFormat({empty, games + "/", more}));

    const InstallPathValue value = steam.read();
    EXPECT_EQ(value.kind(), InstallPathValue::Kind::Text);
    EXPECT_EQ(value.asText(), games + "/steamapps/common/Half-Life");
}

TEST(SteamLibrarySource, NoValueWithoutALibraryThatHoldsTheGame)
{
    SteamHome steam;
    // The game lies in a library the list does not name, and a relative
    // path is not taken against the working folder.
    steam.library("Unlisted", true);
    steam.list(SteamHome::native, newFormat({steam.library("Empty", false), "Unlisted"}));
    EXPECT_EQ(steam.read().kind(), InstallPathValue::Kind::None);

    // A home with no Steam folder at all gives no value, and its text reads as empty.
    SteamHome nothing;
    EXPECT_EQ(nothing.read().kind(), InstallPathValue::Kind::None);
    EXPECT_EQ(nothing.read().asText(), "");
}

TEST(SteamLibrarySource, LooksInTheFlatpakClientAndTheOlderFormat)
{
    SteamHome flatpak;
    const std::string games = flatpak.library("Games", true);
    flatpak.list(SteamHome::flatpak, newFormat({games}));
    EXPECT_EQ(flatpak.read().asText(), games + "/steamapps/common/Half-Life");

    // The older list names only the extra libraries: the client's own
    // folder is a library too, and comes first.
    SteamHome older;
    // The client's own folder is given the game too, and it wins over the listed Games library.
    const std::string own = (older.home.path() / SteamHome::native).string();
    fs::create_directories(own + "/steamapps/common/Half-Life");
    older.list(SteamHome::native, "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1\"\n"
                                  "\t\"1\"\t\t\"" + older.library("Games", true) + "\"\n}\n");
    EXPECT_EQ(older.read().asText(), own + "/steamapps/common/Half-Life");
}

TEST(SteamLibrarySource, ABadListGivesNoValueAndTheNextListIsStillRead)
{
    SteamHome steam;
    const std::string games = steam.library("Games", true);
    const std::string good = newFormat({games});
    // Longer than maxFileSize by the size of a valid list, so only its size makes it bad.
    std::string huge = good;
    huge.append(SteamLibrarySource::maxFileSize, ' ');
    const std::string bad[] = {
        good.substr(0, good.size() - 3), // cut short
        std::string(1000, '{'),
        huge,
    };
    for (const std::string& text : bad) {
        steam.list(SteamHome::native, text);
        EXPECT_EQ(steam.read().kind(), InstallPathValue::Kind::None) << text.substr(0, 40);
    }
    // The native list still holds the last bad text, yet the Flatpak list is still read and found.
    steam.list(SteamHome::flatpak, good);
    EXPECT_EQ(steam.read().asText(), games + "/steamapps/common/Half-Life");
}

TEST(SteamLibrarySource, AFifoInPlaceOfTheListDoesNotHang)
{
    SteamHome steam;
    fs::create_directories(steam.home.path() / SteamHome::native / "steamapps");
    const std::string fifo = (steam.home.path() / SteamHome::native / "steamapps/libraryfolders.vdf").string();
    // Opening a FIFO for reading blocks until a writer appears, so the source must give no value
    // here rather than wait.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(steam.read().kind(), InstallPathValue::Kind::None);
}

TEST(SteamLibrarySource, TakesTheHomeFolderFromTheEnvironment)
{
    SteamHome steam;
    const std::string games = steam.library("Games", true);
    // The .steam/steam location is searched as well.
    steam.list(".steam/steam", newFormat({games}));
    // HOME is saved and restored around the read, because this test changes it in the test process
    // itself.
    const char* old = std::getenv("HOME");
    const std::optional<std::string> saved = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("HOME", steam.home.str().c_str(), 1);
    const InstallPathValue value = SteamLibrarySource().read();
    if (saved)
        ::setenv("HOME", saved->c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(value.asText(), games + "/steamapps/common/Half-Life");
}

TEST(InstallPathValue, AValueOfAnotherTypeCannotBeReadAsText)
{
    // notText makes a value that exists but is not text, so asking for its text throws.
    const InstallPathValue value = InstallPathValue::notText();
    EXPECT_TRUE(value.exists());
    EXPECT_THROW(value.asText(), vistrel::Error);
}
