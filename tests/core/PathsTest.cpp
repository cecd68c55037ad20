/*
 * Tests path joining and splitting on string cases, and checks isDirectory on real entries in a
 * temporary folder.
 */
#include "core/Paths.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vistrel;

TEST(Paths, JoinPutsOneSlashBetween)
{
    struct Case {
        const char* directory;
        const char* name;
        const char* expected;
    };
    // A trailing slash is not doubled, an empty directory joins as "/", a name may contain its own
    // slash, and an empty name leaves a trailing slash.
    const Case cases[] = {
        {"/hl", "shot.bmp", "/hl/shot.bmp"},
        {"/hl/", "shot.bmp", "/hl/shot.bmp"},
        {"/", "shot.bmp", "/shot.bmp"},
        {"", "shot.bmp", "/shot.bmp"},
        {"/hl", "cstrike/shot.bmp", "/hl/cstrike/shot.bmp"},
        {"hl", "shot.bmp", "hl/shot.bmp"},
        {"/hl", "", "/hl/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.directory) + " + " + c.name);
        EXPECT_EQ(joinPath(c.directory, c.name), c.expected);
    }
}

TEST(Paths, FileNameAndDirectory)
{
    struct Case {
        const char* path;
        const char* name;
        const char* directory;
    };
    // With no slash the directory is "."; a path ending in a slash has an empty name; a dot in a
    // folder name is kept.
    const Case cases[] = {
        {"/hl/cstrike/shot.bmp", "shot.bmp", "/hl/cstrike"},
        {"/shot.bmp", "shot.bmp", "/"},
        {"shot.bmp", "shot.bmp", "."},
        {"/hl/", "", "/hl"},
        {"/hl.d/shot", "shot", "/hl.d"},
        {"", "", "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fileNameOf(c.path), c.name);
        EXPECT_EQ(directoryOf(c.path), c.directory);
        // Taken apart and joined again, a path with a folder is itself.
        if (std::string(c.path).find('/') != std::string::npos && !std::string(c.name).empty()) {
            EXPECT_EQ(joinPath(c.directory, c.name), c.path);
        }
    }
}

TEST(Paths, IsDirectoryFollowsLinks)
{
    const test::TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    std::filesystem::create_directory_symlink(dir.file("folder"), dir.file("link"));
    std::filesystem::create_symlink(dir.file("gone"), dir.file("dangling"));
    dir.write("file", "x");

    // Only a folder or a link to one counts; a dangling link, a regular file, a missing entry and
    // the empty path do not.
    EXPECT_TRUE(isDirectory(dir.file("folder")));
    EXPECT_TRUE(isDirectory(dir.file("link")));
    EXPECT_FALSE(isDirectory(dir.file("dangling")));
    EXPECT_FALSE(isDirectory(dir.file("file")));
    EXPECT_FALSE(isDirectory(dir.file("missing")));
    EXPECT_FALSE(isDirectory(""));
}
