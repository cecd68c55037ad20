#include "core/FolderCreation.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

using vistrel::createFolder;
using vistrel::test::TempDir;

namespace fs = std::filesystem;

namespace {

// Every path below the folder, relative to it.
std::set<std::string> tree(const TempDir& dir)
{
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        paths.insert(fs::relative(entry.path(), dir.path()).string());
    return paths;
}

} // namespace

TEST(FolderCreation, MakesTheNamedFolderAndItsMissingParents)
{
    TempDir dir;
    fs::create_directories(dir.path() / "Shown");
    const std::string shown = dir.file("Shown");

    const auto made = createFolder(shown, "a/b/c");
    EXPECT_EQ(made.path, shown + "/a/b/c");
    EXPECT_FALSE(made.refused);
    EXPECT_TRUE(made.isDirectory);
    EXPECT_EQ(made.failure, "");

    // An existing folder is selected as it is; a trailing "/" is ignored.
    const auto existing = createFolder(shown, "a/");
    EXPECT_EQ(existing.path, shown + "/a/");
    EXPECT_TRUE(existing.isDirectory);

    EXPECT_EQ(tree(dir), (std::set<std::string>{"Shown", "Shown/a", "Shown/a/b", "Shown/a/b/c"}));
}

TEST(FolderCreation, RefusesNamesThatReachOutsideTheShownFolder)
{
    TempDir dir;
    fs::create_directories(dir.path() / "Shown" / "inner");
    const std::string shown = dir.file("Shown");
    const char* names[] = {"..", "../Escaped", "inner/../../Escaped", "a/..", "/tmp/Escaped", "/"};
    for (const char* name : names) {
        const auto result = createFolder(shown, name);
        EXPECT_TRUE(result.refused) << name;
        EXPECT_FALSE(result.isDirectory) << name;
        EXPECT_EQ(result.path, shown + "/" + name);
        EXPECT_EQ(result.failure, std::string("The folder ") + name + " would not lie in " + shown
                                      + ": a name may neither start with \"/\" nor hold a \"..\" part.");
    }
    EXPECT_EQ(tree(dir), (std::set<std::string>{"Shown", "Shown/inner"}));

    // Dots that stay inside are ordinary names.
    for (const char* name : {"..hidden", "a..b", "./dot", "x/./y"})
        EXPECT_FALSE(createFolder(shown, name).refused) << name;
    EXPECT_TRUE(fs::is_directory(dir.path() / "Shown/..hidden"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "Shown/x/y"));
}

// The first folder that cannot be made stops the chain, and the user hears
// which one it was and what the system said.
TEST(FolderCreation, AFolderThatCannotBeMadeSaysWhy)
{
    TempDir dir;
    dir.write("file", "in the way");
    const std::string tooLongName(300, 'n');
    const struct {
        std::string name;
        std::string failure;
    } cases[] = {
        // A file in the way of a parent folder.
        {"file/sub", "The folder " + dir.file("file") + " cannot be created: " + std::strerror(EEXIST) + "."},
        {"file", "The folder " + dir.file("file") + " cannot be created: " + std::strerror(EEXIST) + "."},
        {tooLongName + "/sub",
         "The folder " + dir.file(tooLongName) + " cannot be created: " + std::strerror(ENAMETOOLONG) + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = createFolder(dir.str(), c.name);
        EXPECT_FALSE(result.refused);
        EXPECT_FALSE(result.isDirectory);
        EXPECT_EQ(result.failure, c.failure);
    }
    EXPECT_EQ(tree(dir), (std::set<std::string>{"file"}));

    // Too short a path to be made at all, and nothing the system refused.
    const auto tooShort = createFolder("", "a");
    EXPECT_FALSE(tooShort.isDirectory);
    EXPECT_EQ(tooShort.failure, "The folder /a cannot be created.");
}
