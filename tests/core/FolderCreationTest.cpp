#include "core/FolderCreation.h"

#include "TempDir.h"

#include <gtest/gtest.h>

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
    }
    EXPECT_EQ(tree(dir), (std::set<std::string>{"Shown", "Shown/inner"}));

    // Dots that stay inside are ordinary names.
    for (const char* name : {"..hidden", "a..b", "./dot", "x/./y"})
        EXPECT_FALSE(createFolder(shown, name).refused) << name;
    EXPECT_TRUE(fs::is_directory(dir.path() / "Shown/..hidden"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "Shown/x/y"));
}

TEST(FolderCreation, AFolderThatCannotBeMadeIsSkippedWithoutAReport)
{
    TempDir dir;
    dir.write("file", "in the way");
    const auto blocked = createFolder(dir.str(), "file/sub");
    EXPECT_FALSE(blocked.refused);
    EXPECT_FALSE(blocked.isDirectory);

    // A name too long for the file system: nothing inside it is tried.
    const auto tooLong = createFolder(dir.str(), std::string(300, 'n') + "/sub");
    EXPECT_FALSE(tooLong.isDirectory);
    EXPECT_EQ(tree(dir), (std::set<std::string>{"file"}));
}
