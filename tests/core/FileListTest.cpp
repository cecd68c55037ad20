#include "core/Errors.h"
#include "core/FileList.h"
#include "core/FileNameSort.h"
#include "core/Wildcard.h"

#include "ChildProcess.h"
#include "FakeSteam.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <grp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using vistrel::FileList;
using vistrel::FileListObserver;
using vistrel::InOutError;
using vistrel::test::TempDir;

namespace fs = std::filesystem;

namespace {

std::vector<std::string> entries(const FileList& list)
{
    std::vector<std::string> result;
    for (int i = 0; i < list.count(); ++i)
        result.push_back(list.entry(i));
    return result;
}

std::vector<int> marked(const FileList& list)
{
    std::vector<int> result;
    for (int i = 0; i < list.count(); ++i) {
        if (list.isMarked(i))
            result.push_back(i);
    }
    return result;
}

// A list already pointed at a directory and read, as the window leaves it.
FileList listOf(const TempDir& dir, std::string mask = "*.bmp")
{
    FileList list(std::move(mask));
    list.setDirectory(dir.str());
    return list;
}

class RecordingObserver : public FileListObserver {
public:
    void entriesChanged() override { calls += "E"; }
    void marksChanged() override { calls += "M"; }
    void focusChanged() override { calls += "F"; }
    std::string calls;
};

// Runs a body while the process cannot open another file, so that listing a
// directory fails even for root, to whom permissions mean nothing.
template <typename Body>
void withNoFreeFileDescriptor(Body body)
{
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    body();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
}

// The entries of a listing with game folders, read by a user to whom
// permissions apply: tests often run as root, who may read any folder.
std::vector<std::string> entriesAsUnprivilegedUser(const std::string& dir)
{
    auto listing = [&] {
        FileList list;
        list.setGameFolders(true);
        list.setDirectory(dir);
        return entries(list);
    };
    if (::geteuid() != 0)
        return listing();

    const vistrel::test::ChildRun run = vistrel::test::runInChild([&] {
        constexpr gid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        std::string text;
        try {
            for (const std::string& e : listing())
                text += e + "\n";
        } catch (...) {
            ::_exit(4);
        }
        return text;
    });
    EXPECT_TRUE(run.exited && run.status == 0) << "the listing failed: status " << run.status;
    const std::string& text = run.report;
    std::vector<std::string> result;
    for (std::size_t start = 0, nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        result.push_back(text.substr(start, nl - start));
    return result;
}

} // namespace

TEST(FileList, ListsMatchingRegularFilesWithoutRegardToCase)
{
    const TempDir tmp;
    for (const char* name : {"shot.Bmp", "SHOT.BMP", "b.bmp", "A.bmp", "c.txt", "a.bmpx", ".hidden.bmp", "noext"})
        tmp.write(name, "");
    fs::create_directory(tmp.path() / "x.bmp");
    fs::create_symlink("b.bmp", tmp.path() / "link.bmp");
    fs::create_symlink("nothing-here", tmp.path() / "dangling.bmp");
    fs::create_directory_symlink("x.bmp", tmp.path() / "dirlink.bmp");
    ::mkfifo(tmp.file("pipe.bmp").c_str(), 0600);

    const FileList list = listOf(tmp);

    EXPECT_EQ(entries(list), (std::vector<std::string>{"A.bmp", "b.bmp", "link.bmp", "SHOT.BMP", "shot.Bmp"}));
}

// The watcher and the preview decide by these two rules, so they must say
// exactly what the list itself does with a file of that name.
TEST(FileList, ScreenshotAndGameInfoNamesAreWhatTheListTakes)
{
    struct Case {
        const char* name;
        bool screenshot;
    };
    const Case cases[] = {
        {"shot.bmp", true},    {"SHOT.BMP", true},   {"shot.Bmp", true},     {"a.b.bmp", true},
        {"a.bmp.bmp", true},   {"shot.bmpx", false}, {"shot.bmp.jpg", false}, {"shot.bm", false},
        {"bmp", false},        {"shot", false},      {".bmp", false},         {".hidden.bmp", false},
        {".vistrel-1-x.bmp", false}, {"shot.bmp ", false}, {"\xC3\xA4.bmp", true},
    };
    const TempDir tmp;
    for (const auto& c : cases)
        tmp.write(c.name, "");
    const std::vector<std::string> listed = entries(listOf(tmp, FileList::kScreenshotMask));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileList::isScreenshotName(c.name), c.screenshot);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), c.name), c.screenshot ? 1 : 0);
    }

    struct GameCase {
        const char* name;
        bool gameInfo;
    };
    const GameCase games[] = {
        {"liblist.gam", true}, {"LIBLIST.GAM", true}, {"LibList.Gam", true},
        {"liblist.gam.bak", false}, {"liblist.ga", false}, {".liblist.gam", false}, {"", false},
    };
    for (const auto& c : games) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileList::isGameInfoName(c.name), c.gameInfo);
        if (*c.name == '\0')
            continue;
        // A folder holding only this file and a screenshot is a game folder
        // exactly when the rule says so.
        const TempDir hl;
        fs::create_directory(hl.path() / "mod");
        hl.write(std::string("mod/") + c.name, "");
        hl.write("mod/shot.bmp", "");
        FileList list;
        list.setGameFolders(true);
        list.setDirectory(hl.str());
        EXPECT_EQ(list.count(), c.gameInfo ? 1 : 0);
    }
}

TEST(FileList, EachPatternOfTheMaskAddsItsOwnSortedRun)
{
    const TempDir tmp;
    for (const char* name : {"shot.bmp", "a.bmp", "sz.txt", "hl_linux", "HL.EXE", "hl.exe.bak"})
        tmp.write(name, "");

    EXPECT_EQ(entries(listOf(tmp, "*.bmp;s*")),
              (std::vector<std::string>{"a.bmp", "shot.bmp", "shot.bmp", "sz.txt"}));
    EXPECT_EQ(entries(listOf(tmp, "hl.exe;hl_linux")), (std::vector<std::string>{"HL.EXE", "hl_linux"}));
    EXPECT_EQ(entries(listOf(tmp, "cstrike.exe")), std::vector<std::string>{});
    EXPECT_EQ(entries(listOf(tmp, "")), std::vector<std::string>{});
}

TEST(FileList, WildcardPatterns)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {"*.bmp", "shot.bmp", true},
        {"*.bmp", "SHOT.BMP", true},
        {"*.BMP", "shot.bmp", true},
        {"*.bmp", "a.bmpx", false},
        {"*.bmp", "bmp", false},
        {"*.bmp", ".bmp", true},
        {"*.bmp", "a.bmp.bmp", true},
        {"hl.exe", "hl.exe", true},
        {"hl.exe", "hl.exe2", false},
        {"hl.exe", "xhl.exe", false},
        {"?.bmp", "a.bmp", true},
        {"?.bmp", "ab.bmp", false},
        {"?.bmp", "\xC3\xA4.bmp", true}, // one character of two bytes
        {"*a*b*c", "xaxbxbxc", true},
        {"*a*b*c", "xaxbxcx", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"de_*.*", "de_dust2.0003.bmp", true},
        {"*.*", "noext", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(vistrel::matchesWildcard(c.pattern, c.name), c.expected);
    }
}

TEST(FileList, SortsLikeASimpleCaseFoldedComparison)
{
    // Names share long prefixes and differ in case, length and punctuation,
    // the cases a comparison of short folded heads could get wrong.
    const TempDir tmp;
    std::mt19937 random(42);
    const std::string letters = "aAbBzZ_0-9.~";
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        std::string name = i % 3 == 0 ? "de_dust2_" : (i % 3 == 1 ? "DE_DUST2_" : "");
        const int length = 1 + static_cast<int>(random() % 12);
        for (int k = 0; k < length; ++k)
            name += letters[random() % letters.size()];
        name += i % 2 == 0 ? ".bmp" : ".BMP";
        if (name[0] != '.' && std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
            tmp.write(name, "");
        }
    }
    auto folded = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        const auto fa = folded(a);
        const auto fb = folded(b);
        return fa != fb ? fa < fb : a < b;
    });

    EXPECT_EQ(entries(listOf(tmp)), names);
}

TEST(FileList, ReadingClearsEveryMarkAndFocusesTheFirstEntry)
{
    const TempDir tmp;
    tmp.write("a.bmp", "");
    tmp.write("b.bmp", "");
    FileList list = listOf(tmp);
    EXPECT_EQ(list.focused(), 0);
    list.markAll(true);
    list.setFocused(1);

    list.reread();

    EXPECT_EQ(list.markedCount(), 0);
    EXPECT_EQ(marked(list), std::vector<int>{});
    EXPECT_EQ(list.focused(), 0);
}

TEST(FileList, StartsInTheWorkingDirectoryWithoutReading)
{
    const TempDir tmp;
    tmp.write("a.bmp", "");
    const std::string before = fs::current_path().string();
    fs::current_path(tmp.path());
    FileList list;
    fs::current_path(before);

    EXPECT_EQ(list.directory(), fs::canonical(tmp.path()).string());
    EXPECT_EQ(list.mask(), "*.bmp");
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.focused(), -1);
    list.reread();
    EXPECT_EQ(entries(list), std::vector<std::string>{"a.bmp"});
}

TEST(FileList, WithoutADirectoryItStaysEmptyUntilOneIsSet)
{
    const TempDir tmp;
    tmp.write("a.bmp", "");
    fs::create_directory(tmp.path() / "hl");
    tmp.write("hl/b.bmp", "");
    // The working directory holds a screenshot that must never be listed.
    const std::string before = fs::current_path().string();
    fs::current_path(tmp.path());
    FileList list;
    list.setDirectory("hl");
    list.markAll(true);
    RecordingObserver observer;
    list.setObserver(&observer);

    list.clearDirectory();
    EXPECT_FALSE(list.hasDirectory());
    EXPECT_EQ(list.directory(), "");
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.markedCount(), 0);
    EXPECT_EQ(list.focused(), -1);
    EXPECT_EQ(list.focusedFilePath(), "");
    EXPECT_EQ(observer.calls, "E");

    // Reading, another mask and an empty path find nothing, the working
    // directory included; a failed setting leaves it without one.
    EXPECT_NO_THROW(list.reread());
    list.setMask("*.BMP");
    list.setDirectory("");
    EXPECT_THROW(list.setDirectory("missing"), InOutError);
    list.markAll(true);
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.hasDirectory());

    list.setDirectory(".");
    fs::current_path(before);
    EXPECT_EQ(list.directory(), fs::canonical(tmp.path()).string());
    EXPECT_EQ(entries(list), std::vector<std::string>{"a.bmp"});
}

TEST(FileList, SettingTheSameDirectoryDoesNotReadItAgain)
{
    const TempDir tmp;
    tmp.write("a.bmp", "");
    fs::create_directory(tmp.path() / "sub");
    fs::create_directory_symlink(tmp.path(), tmp.path() / "sub" / "back");
    FileList list = listOf(tmp);
    list.mark(0, true);
    tmp.write("b.bmp", ""); // would show up in a new reading

    const std::string before = fs::current_path().string();
    fs::current_path(tmp.path() / "sub");
    for (const std::string& same : {tmp.str(), tmp.str() + "/", tmp.str() + "/./sub/..", std::string("back"),
                                    std::string("..")}) {
        SCOPED_TRACE(same);
        list.setDirectory(same);
        EXPECT_EQ(entries(list), std::vector<std::string>{"a.bmp"});
        EXPECT_TRUE(list.isMarked(0));
    }
    fs::current_path(before);

    list.setDirectory("");
    EXPECT_EQ(list.count(), 1);
    EXPECT_TRUE(list.isMarked(0));

    list.reread();
    EXPECT_EQ(entries(list), (std::vector<std::string>{"a.bmp", "b.bmp"}));
}

TEST(FileList, SettingAnotherDirectoryReadsIt)
{
    const TempDir tmp;
    fs::create_directory(tmp.path() / "shots");
    fs::create_directory(tmp.path() / "SHOTS"); // another directory on Linux
    tmp.write("shots/a.bmp", "");
    tmp.write("SHOTS/b.bmp", "");
    FileList list;
    list.setDirectory(tmp.file("shots"));
    list.mark(0, true);

    list.setDirectory(tmp.file("SHOTS"));

    EXPECT_EQ(list.directory(), fs::canonical(tmp.path() / "SHOTS").string());
    EXPECT_EQ(entries(list), std::vector<std::string>{"b.bmp"});
    EXPECT_EQ(list.markedCount(), 0);
}

TEST(FileList, APathEqualToTheFocusedFilePathChangesNothing)
{
    const TempDir tmp;
    tmp.write("a.bmp", "");
    FileList list = listOf(tmp);
    list.mark(0, true);
    tmp.write("b.bmp", "");

    std::string path = list.focusedFilePath();
    std::transform(path.begin(), path.end(), path.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_NO_THROW(list.setDirectory(path));
    EXPECT_EQ(entries(list), std::vector<std::string>{"a.bmp"});
    EXPECT_TRUE(list.isMarked(0));
}

TEST(FileList, AFailedSetDirectoryKeepsDirectoryEntriesAndMarks)
{
    const TempDir tmp;
    tmp.write("a.bmp", "");
    tmp.write("b.bmp", "");
    tmp.write("file.bmp", "");
    fs::create_directory(tmp.path() / "other");
    tmp.write("other/a.bmp", "");
    FileList list = listOf(tmp);
    list.mark(1, true);
    RecordingObserver observer;
    list.setObserver(&observer);

    auto expectUnchanged = [&] {
        EXPECT_EQ(list.directory(), fs::canonical(tmp.path()).string());
        EXPECT_EQ(entries(list), (std::vector<std::string>{"a.bmp", "b.bmp", "file.bmp"}));
        EXPECT_EQ(marked(list), std::vector<int>{1});
        EXPECT_EQ(observer.calls, "");
    };
    for (const std::string& bad : {tmp.file("missing"), tmp.file("file.bmp"), std::string("no/such/dir")}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(list.setDirectory(bad), InOutError);
        expectUnchanged();
    }

    // A directory that exists but cannot be listed: the old entries must not
    // end up joined with the new directory, where a deletion would hit files
    // of the same names.
    withNoFreeFileDescriptor([&] { EXPECT_THROW(list.setDirectory(tmp.file("other")), InOutError); });
    expectUnchanged();
    EXPECT_EQ(list.filePath(0), tmp.file("a.bmp"));
}

TEST(FileList, RereadingAVanishedDirectoryKeepsEntriesAndMarks)
{
    auto tmp = std::make_unique<TempDir>();
    fs::create_directory(tmp->path() / "hl");
    tmp->write("hl/a.bmp", "");
    FileList list;
    list.setDirectory(tmp->file("hl"));
    list.mark(0, true);
    fs::remove_all(tmp->path() / "hl");

    try {
        list.reread();
        FAIL() << "no error for a vanished directory";
    } catch (const InOutError& e) {
        EXPECT_NE(std::string(e.what()).find("hl"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).back(), '.');
    }
    EXPECT_EQ(entries(list), std::vector<std::string>{"a.bmp"});
    EXPECT_TRUE(list.isMarked(0));
}

TEST(FileList, FocusedFilePath)
{
    const TempDir tmp;
    tmp.write("a.bmp", "");
    tmp.write("b.bmp", "");
    FileList list = listOf(tmp);
    const std::string dir = fs::canonical(tmp.path()).string();

    EXPECT_EQ(list.focusedFilePath(), "") << "focused but unmarked";
    list.mark(1, true);
    EXPECT_EQ(list.focusedFilePath(), "") << "marked but not focused";
    list.setFocused(1);
    EXPECT_EQ(list.focusedFilePath(), dir + "/b.bmp");
    EXPECT_EQ(list.filePath(0), dir + "/a.bmp");

    const TempDir empty;
    FileList none = listOf(empty);
    EXPECT_EQ(none.focused(), -1);
    EXPECT_EQ(none.focusedFilePath(), "");
    none.markAll(true);
    EXPECT_EQ(none.markedCount(), 0);
}

// The root is the one directory whose name ends in "/"; a file in it must
// not come out as "//name". The real root holds no plain file, so a child
// makes a folder of ours its root: as root with chroot, else inside a user
// namespace of its own where it may do the same.
TEST(FileList, TheRootKeepsItsSlash)
{
    const TempDir tmp;
    tmp.write("shot.bmp", "");
    fs::create_directory(tmp.path() / "tmp");
    const vistrel::test::ChildRun run = vistrel::test::runInChild([&] {
        if ((::geteuid() != 0 && ::unshare(CLONE_NEWUSER) != 0) || ::chroot(tmp.str().c_str()) != 0
            || ::chdir("/") != 0)
            ::_exit(77);
        std::string report;
        try {
            FileList list("*");
            list.setDirectory("/tmp/..");
            // The list starts in the working directory, already "/".
            list.reread();
            report = list.directory() + " " + std::to_string(list.count());
            if (list.count() > 0) {
                list.mark(0, true);
                report += " " + list.filePath(0) + " " + list.focusedFilePath();
            }
        } catch (const std::exception& e) {
            report = e.what();
        }
        return report;
    });
    if (run.exited && run.status == 77)
        GTEST_SKIP() << "neither root nor allowed a user namespace: no folder of ours can be the root";
    EXPECT_EQ(run.report, "/ 1 /shot.bmp /shot.bmp");
}

// The screenshot list's folder goes away while the program runs (a library
// unmounted or moved): that list forgets its entries, so nothing of a folder
// that is not there can be exported or deleted, and finds them again once
// the folder is back. Another list keeps its entries, as before.
TEST(FileList, AListThatMustNotShowAGoneFolderEmptiesWhenItCannotBeRead)
{
    for (const bool empties : {true, false}) {
        SCOPED_TRACE(empties ? "empties" : "keeps");
        const TempDir tmp;
        fs::create_directory(tmp.path() / "hl");
        tmp.write("hl/a.bmp", "");
        tmp.write("hl/b.bmp", "");
        FileList list;
        list.setEmptyWhenUnreadable(empties);
        list.setDirectory(tmp.file("hl"));
        list.markAll(true);
        fs::rename(tmp.path() / "hl", tmp.path() / "moved");

        EXPECT_THROW(list.reread(), InOutError);
        EXPECT_EQ(list.directory(), fs::canonical(tmp.path()).string() + "/hl");
        EXPECT_EQ(list.count(), empties ? 0 : 2);
        EXPECT_EQ(list.markedCount(), empties ? 0 : 2);

        fs::rename(tmp.path() / "moved", tmp.path() / "hl");
        list.reread();
        EXPECT_EQ(entries(list), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    }
}

TEST(FileList, MarksFocusAndIndexChecks)
{
    const TempDir tmp;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        tmp.write(name, "");
    FileList list = listOf(tmp);

    list.mark(0, true);
    list.mark(2, true);
    list.mark(2, true);
    EXPECT_EQ(list.markedCount(), 2);
    list.mark(0, false);
    EXPECT_EQ(marked(list), std::vector<int>{2});
    list.markAll(true);
    EXPECT_EQ(list.markedCount(), 3);
    list.markAll(false);
    EXPECT_EQ(list.markedCount(), 0);

    list.setFocused(99);
    EXPECT_EQ(list.focused(), 2);
    list.setFocused(-5);
    EXPECT_EQ(list.focused(), 0);

    for (const int bad : {-1, 3, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(list.entry(bad), std::out_of_range);
        EXPECT_THROW(list.isMarked(bad), std::out_of_range);
        EXPECT_THROW(list.mark(bad, true), std::out_of_range);
        EXPECT_THROW(list.filePath(bad), std::out_of_range);
    }
    EXPECT_EQ(list.markedCount(), 0);
}

TEST(FileList, TellsItsObserverAboutEveryChange)
{
    const TempDir tmp;
    tmp.write("a.bmp", "");
    tmp.write("b.bmp", "");
    tmp.write("hl.exe", "");
    FileList list = listOf(tmp);
    RecordingObserver observer;
    list.setObserver(&observer);

    list.mark(1, true);
    list.mark(1, true); // no change, no call
    list.markAll(true);
    list.markAll(true);
    list.setFocused(1);
    list.setFocused(1);
    list.reread();
    list.setMask("hl.exe");
    list.setMask("hl.exe");
    EXPECT_EQ(observer.calls, "MMFEE");
    EXPECT_EQ(entries(list), std::vector<std::string>{"hl.exe"});

    list.setObserver(nullptr);
    list.mark(0, true);
    EXPECT_EQ(observer.calls, "MMFEE");
}

namespace {

// The screenshot list of a Steam installation, read the way the main window
// and the command line read it.
FileList gameList(const vistrel::test::FakeSteam& steam)
{
    FileList list;
    list.setGameFolders(true);
    list.setDirectory(steam.str());
    return list;
}

} // namespace

TEST(FileList, GameFoldersOfASteamInstallationJoinTheList)
{
    const TempDir tmp;
    const vistrel::test::FakeSteam steam(tmp.path());
    steam.game("valve");
    steam.game("cstrike", "LIBLIST.GAM");
    steam.game("CZero", "LibList.Gam");
    for (const char* name : {"valve/c1a00035.bmp", "valve/Snapshot0000.bmp", "valve/de_dust20000.bmp",
                             "cstrike/de_dust20000.bmp", "cstrike/CS_OFFICE0001.BMP", "CZero/czshot.bmp",
                             "root.bmp", "cstrike.bmp", "valve/.hidden.bmp"})
        steam.shot(name);
    steam.shotBytes("valve/readme.txt", "not a screenshot");
    // Not game folders: no liblist.gam, one only further down, a folder of
    // that name, a hidden folder.
    steam.shot("platform/config.bmp");
    steam.game("logos/inner");
    steam.shot("logos/deep.bmp");
    steam.shot("logos/inner/deeper.bmp");
    fs::create_directories(steam.halfLife() / "odd" / "liblist.gam");
    steam.shot("odd/odd.bmp");
    steam.game(".steam_cache");
    steam.shot(".steam_cache/cached.bmp");
    // A game's own folders are not read.
    steam.shot("valve/maps/inside.bmp");
    steam.game("valve/sub");
    steam.shot("valve/sub/inside.bmp");

    FileList list = gameList(steam);

    // One order over the whole entries: "cstrike.bmp" before "cstrike/",
    // "CZero" after "cstrike", letter case of folders and files ignored.
    EXPECT_EQ(entries(list), (std::vector<std::string>{"cstrike.bmp", "cstrike/CS_OFFICE0001.BMP",
                                                       "cstrike/de_dust20000.bmp", "CZero/czshot.bmp", "root.bmp",
                                                       "valve/c1a00035.bmp", "valve/de_dust20000.bmp",
                                                       "valve/Snapshot0000.bmp"}));
    const std::string dir = fs::canonical(steam.halfLife()).string();
    EXPECT_EQ(list.filePath(2), dir + "/cstrike/de_dust20000.bmp");
    list.mark(6, true);
    list.setFocused(6);
    EXPECT_EQ(list.focusedFilePath(), dir + "/valve/de_dust20000.bmp");

    // Another reading sees what the game wrote meanwhile.
    steam.shot("valve/c1a10000.bmp");
    steam.game("gearbox");
    steam.shot("gearbox/of1a10000.bmp");
    list.reread();
    EXPECT_EQ(list.count(), 10);
    EXPECT_EQ(list.entry(4), "gearbox/of1a10000.bmp");
    EXPECT_EQ(list.entry(7), "valve/c1a10000.bmp");

    // Without game folders, the list is what it always was.
    FileList plain;
    plain.setDirectory(steam.str());
    EXPECT_EQ(entries(plain), (std::vector<std::string>{"cstrike.bmp", "root.bmp"}));
    // And a plain folder with none is read the same either way.
    EXPECT_EQ(entries(gameList(vistrel::test::FakeSteam(tmp.path() / "empty"))), std::vector<std::string>{});
}

TEST(FileList, LinksToGameFoldersAreFollowedOnceAndNeverLoop)
{
    const TempDir tmp;
    const vistrel::test::FakeSteam steam(tmp.path());
    steam.game("valve");
    steam.shot("valve/c1a00035.bmp");
    // A mod kept elsewhere and linked in, a second name for valve, links
    // back to Half-Life itself (which here holds a liblist.gam too) and to
    // its parent, and a dangling link.
    const vistrel::test::FakeSteam elsewhere(tmp.path() / "mods");
    elsewhere.game("mymod");
    elsewhere.shot("mymod/mymod0000.bmp");
    fs::create_directory_symlink(elsewhere.halfLife() / "mymod", steam.halfLife() / "mymod");
    fs::create_directory_symlink("valve", steam.halfLife() / "again");
    fs::create_directory_symlink("valve", steam.halfLife() / "aaa_valve");
    fs::create_directory_symlink(".", steam.halfLife() / "self");
    fs::create_directory_symlink("..", steam.halfLife() / "up");
    fs::create_directory_symlink("nowhere", steam.halfLife() / "dangling");
    steam.game(".");
    steam.shot("root.bmp");

    const FileList list = gameList(steam);

    EXPECT_EQ(entries(list),
              (std::vector<std::string>{"mymod/mymod0000.bmp", "root.bmp", "valve/c1a00035.bmp"}));
}

TEST(FileList, AGameFolderThatCannotBeListedIsLeftOut)
{
    const TempDir tmp;
    const vistrel::test::FakeSteam steam(tmp.path());
    for (const char* game : {"valve", "broken", "cstrike"}) {
        steam.game(game);
        steam.shot(std::string(game) + "/" + game + "0000.bmp");
    }
    steam.shot("root.bmp");

    // Listing a folder fails for root only when no descriptor is left: then
    // Half-Life itself can still be read, and every game folder is left out.
    {
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        const int lowestFree = ::dup(0);
        ASSERT_GE(lowestFree, 0);
        ::close(lowestFree);
        FileList list;
        list.setGameFolders(true);
        // One descriptor for Half-Life, none for its game folders.
        rlimit tight = saved;
        tight.rlim_cur = static_cast<rlim_t>(lowestFree + 1);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        EXPECT_NO_THROW(list.setDirectory(steam.str()));
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        EXPECT_EQ(entries(list), std::vector<std::string>{"root.bmp"});
    }

    // A folder the user may not read, among others that are fine.
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(steam.halfLife() / "broken", fs::perms::none);
    EXPECT_EQ(entriesAsUnprivilegedUser(steam.str()),
              (std::vector<std::string>{"cstrike/cstrike0000.bmp", "root.bmp", "valve/valve0000.bmp"}));
}

TEST(FileList, GameFolderEntriesSortLikeAComparisonOfTheWholeEntries)
{
    // Folder names that are prefixes of each other and of the directory's
    // own names, with characters on both sides of "/"; the second round
    // adds two folders that differ in letter case alone.
    const std::vector<std::vector<std::string>> rounds = {
        {"val", "valve", "Valve2", "valve.old", "VALVE_hd", "a", "z-mod"},
        {"valve", "mod", "MOD", "Mod.x"},
    };
    std::mt19937 random(7);
    const std::string letters = "aAvVlLeE_0-9.~/";
    for (const auto& folders : rounds) {
        const TempDir tmp;
        const vistrel::test::FakeSteam steam(tmp.path());
        std::vector<std::string> expected;
        auto add = [&](const std::string& folder) {
            for (int i = 0; i < 40; ++i) {
                std::string name;
                const int length = 1 + static_cast<int>(random() % 10);
                for (int k = 0; k < length; ++k) {
                    const char c = letters[random() % letters.size()];
                    name += c == '/' ? (folder.empty() ? 'x' : folder[0]) : c;
                }
                name += i % 2 == 0 ? ".bmp" : ".BMP";
                const std::string entry = folder.empty() ? name : folder + "/" + name;
                if (name[0] == '.' || std::find(expected.begin(), expected.end(), entry) != expected.end())
                    continue;
                steam.shot(entry);
                expected.push_back(entry);
            }
        };
        add("");
        for (const auto& folder : folders) {
            steam.game(folder);
            add(folder);
        }
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            return vistrel::compareFileNames(a, b) < 0;
        });

        EXPECT_EQ(entries(gameList(steam)), expected);
    }
}
