/*
 * Tests the settings text kept as CRLF-separated lines: how setText splits and normalises line
 * breaks, how setLine and setValue edit it, how load and save move it to and from disk, and the
 * helpers that locate the settings file, name the application and find the executable. Tests that
 * must drop root, cap the file size or change the environment run their body through inChild.
 * inChild forks, and it turns the child's result or thrown error into a string that the test
 * compares. Tests that touch the disk get a fresh folder from TempDir, and entriesOf checks that
 * no temporary file remains beside the saved one.
 */
#include "core/SettingsText.h"

#include "core/Errors.h"
#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using vistrel::SettingsText;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes, so CR and LF come back unchanged. A missing or unreadable
// file gives an empty string, which the failure cases compare against when no file should exist.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Collects line(0) through line(lineCount() - 1), so a test can compare the split lines as one
// vector.
std::vector<std::string> linesOf(const SettingsText& s)
{
    std::vector<std::string> lines;
    for (int i = 0; i < s.lineCount(); ++i)
        lines.push_back(s.line(i));
    return lines;
}

// Names of files in a folder, to see that a save leaves no temporary behind.
std::vector<std::string> entriesOf(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Sorted so that the comparison does not depend on the order the directory iterator yields.
    std::sort(names.begin(), names.end());
    return names;
}

// Settings for one forked child run. The defaults leave the child running as the test process
// does.
struct ChildOptions {
    // Permissions do not hold for root, and the tests run as root in CI.
    bool asNobody = false;
    // When set, caps the size of any file the child writes, so a save fails partway as it would on
    // a full disk.
    std::optional<rlim_t> fileSizeLimit;
    // Each entry sets a variable, or unsets it when its value is nullopt.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
};

// Runs fn in a forked child and returns what it reported: its result, or the
// kind and text of the error it threw. Lets a test drop root, shrink the disk
// or change the environment without touching the test process.
std::string inChild(const std::function<std::string()>& fn, const ChildOptions& options = {})
{
    // The lambda runs in the child, and every outcome, success or error, becomes the returned
    // string, so the parent only compares text.
    const vistrel::test::ChildRun run = vistrel::test::runInChild([&]() -> std::string {
        try {
            // Drops root only when running as root, since a non-root child is already bound by
            // permissions. setgroups comes first and setgid before setuid, because after setuid
            // the process can no longer change its groups.
            if (options.asNobody && ::geteuid() == 0) {
                if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                    throw std::runtime_error("cannot drop root");
            }
            if (options.fileSizeLimit) {
                // With SIGXFSZ ignored, a write past the limit fails with an error instead of
                // killing the child, so the save's own error path runs.
                std::signal(SIGXFSZ, SIG_IGN);
                // The soft and hard limits are set alike, so the child cannot raise the cap again.
                const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            for (const auto& [name, value] : options.env) {
                if (value)
                    ::setenv(name.c_str(), value->c_str(), 1);
                else
                    ::unsetenv(name.c_str());
            }
            return fn();
        } catch (const vistrel::FileCreateError& e) {
            return std::string("FileCreateError: ") + e.what();
        } catch (const vistrel::StreamWriteError& e) {
            return std::string("StreamWriteError: ") + e.what();
        } catch (const vistrel::Error& e) {
            return std::string("Error: ") + e.what();
        } catch (const std::exception& e) {
            return std::string("exception: ") + e.what();
        }
    });
    // When the child did not exit with a report, the fixed text "child crashed" makes every
    // expected comparison fail.
    return run.exited ? run.report : "child crashed";
}

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Options for a child that drops root and applies env; with no env given, the environment stays as
// it is.
ChildOptions asNobody(Environment env = {})
{
    ChildOptions options;
    options.asNobody = true;
    options.env = std::move(env);
    return options;
}

// Caps written files at the given size; with 8 bytes, saving any longer text cannot complete.
ChildOptions withFileSizeLimit(rlim_t bytes)
{
    ChildOptions options;
    options.fileSizeLimit = bytes;
    return options;
}

// The report expected for a refused create, which must match the error's text exactly.
std::string cannotCreate(const std::string& path)
{
    return "FileCreateError: Datei " + path + " kann nicht erstellt werden";
}

} // namespace

TEST(SettingsText, StartsWithTwoEmptyLines)
{
    SettingsText s;
    EXPECT_EQ(s.text(), "\r\n");
    EXPECT_EQ(linesOf(s), (std::vector<std::string>{"", ""}));
}

// Every CR, LF or CRLF ends a line and is written back as CRLF, a trailing break leaves an empty
// last line, and the empty text is one empty line. For example, "a\r\r\nb\n\r" holds CR, CRLF, LF
// and CR as four breaks, which gives five lines: "a", "", "b", "", "".
TEST(SettingsText, LineRules)
{
    const struct {
        std::string text;
        std::string normalised;
        std::vector<std::string> lines;
    } cases[] = {
        {"", "", {""}},
        {"/shots", "/shots", {"/shots"}},
        {"/shots\r\n/hl", "/shots\r\n/hl", {"/shots", "/hl"}},
        {"/shots\r\n/hl\r\n", "/shots\r\n/hl\r\n", {"/shots", "/hl", ""}},
        {"\r\n\r\n", "\r\n\r\n", {"", "", ""}},
        {"a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\r\r\nb\n\r", "a\r\n\r\nb\r\n\r\n", {"a", "", "b", "", ""}},
        {std::string(300, 'x'), std::string(300, 'x'), {std::string(300, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SettingsText s;
        s.setText(c.text);
        EXPECT_EQ(s.text(), c.normalised);
        EXPECT_EQ(s.lineCount(), static_cast<int>(c.lines.size()));
        EXPECT_EQ(linesOf(s), c.lines);
        // Indices outside the lines read as an empty string rather than failing.
        EXPECT_EQ(s.line(-1), "");
        EXPECT_EQ(s.line(s.lineCount()), "");
    }
}

TEST(SettingsText, SetLineReplacesOnlyAnExistingLine)
{
    const struct {
        std::string text;
        int index;
        std::string value;
        std::string expected;
    } cases[] = {
        {"\r\n", 1, "/games/Half-Life", "\r\n/games/Half-Life"},
        {"\r\n/games/Half-Life", 0, "/shots", "/shots\r\n/games/Half-Life"},
        {"/a/long/folder\r\n/hl\r\nextra", 0, "/b", "/b\r\n/hl\r\nextra"},
        {"/a\r\n/hl", 1, "", "/a\r\n"},
        {"/a\r\n/hl\r\n", 2, "tail", "/a\r\n/hl\r\ntail"},
        // Lines that do not exist: nothing is added.
        {"", 1, "/hl", ""},
        {"/only", 1, "/hl", "/only"},
        {"/a\r\n/hl", 2, "x", "/a\r\n/hl"},
        {"/a\r\n/hl", -1, "x", "/a\r\n/hl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " line " + std::to_string(c.index));
        SettingsText s;
        s.setText(c.text);
        s.setLine(c.index, c.value);
        EXPECT_EQ(s.text(), c.expected);
    }
}

TEST(SettingsText, SetLineRefusesAValueWithALineBreak)
{
    // A folder named with a line break would otherwise push the Half-Life
    // directory from line 1 to line 2.
    for (const std::string value : {"/shots\n/x", "/shots\r", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(value));
        SettingsText s;
        s.setText("/out\r\n/hl");
        // The value is refused before any change, so the text stays as it was.
        EXPECT_THROW(s.setLine(0, value), vistrel::Error);
        EXPECT_EQ(s.text(), "/out\r\n/hl");
    }
}

// Load normalises breaks to CRLF and completes the text to at least two lines, and save writes
// that text back byte for byte. For example, "/shots" gains one CRLF and becomes two lines.
TEST(SettingsText, LoadThenSaveWritesTheLinesBackWithCrLf)
{
    const std::string longPath = "/home/player/" + std::string(120, 'p');
    const struct {
        std::string file;
        std::string text;
    } cases[] = {
        {"/shots\r\n/hl", "/shots\r\n/hl"},
        {"/shots\n/hl", "/shots\r\n/hl"},
        {"/shots\r/hl\r", "/shots\r\n/hl\r\n"},
        {"/shots\r\n/hl\r\n", "/shots\r\n/hl\r\n"},
        {"/shots\r\n/hl\r\nthird\nfourth", "/shots\r\n/hl\r\nthird\r\nfourth"},
        {longPath + "\r\n/hl", longPath + "\r\n/hl"},
        // Bytes are kept as they are, whatever the encoding.
        {"/caf\xc3\xa9\r\n/\xb4\x80", "/caf\xc3\xa9\r\n/\xb4\x80"},
        // Fewer than two lines are completed, so line 1 can be stored.
        {"", "\r\n"},
        {"/shots", "/shots\r\n"},
    };
    // One folder serves all cases, because each case overwrites the same file.
    vistrel::test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.file));
        const auto path = dir.write("Vistrel.ini", c.file);
        SettingsText s;
        s.load(path);
        EXPECT_EQ(s.text(), c.text);
        s.save(path);
        EXPECT_EQ(readFile(path), c.text);
    }
}

// A missing file and a folder in the file's place both make load throw, and the text set before
// the load remains.
TEST(SettingsText, FailedLoadKeepsTheText)
{
    vistrel::test::TempDir dir;
    fs::create_directory(dir.path() / "folder");
    for (const auto& path : {dir.file("missing.ini"), dir.file("folder")}) {
        SCOPED_TRACE(path);
        SettingsText s;
        s.setText("/out\r\n/hl");
        EXPECT_THROW(s.load(path), vistrel::Error);
        EXPECT_EQ(s.text(), "/out\r\n/hl");
    }
}

TEST(SettingsText, SavedFileHoldsExactlyTheText)
{
    vistrel::test::TempDir dir;
    const auto path = dir.write("Vistrel.ini", "an older and much longer content\r\nline\r\nline\r\n");
    SettingsText s;
    // setLine(1) works on a fresh object because it starts with two lines.
    s.setLine(1, "C:\\Sierra\\Half-Life");
    s.setLine(0, "D:\\Shots");
    s.save(path);
    EXPECT_EQ(readFile(path), "D:\\Shots\r\nC:\\Sierra\\Half-Life");
    // The expected size is 29: 8 bytes for D:\Shots, 2 for the CRLF and 19 for
    // C:\Sierra\Half-Life. This shows that nothing of the older, longer content is left and no
    // trailing break is added.
    EXPECT_EQ(readFile(path).size(), 29u);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"Vistrel.ini"});
}

// Saving through a symlink writes the file it points to, and the link stays a link. The target
// keeps its permission bits, and no temporary file is left in the target's folder.
TEST(SettingsText, SaveKeepsTheFilesModeAndLinks)
{
    vistrel::test::TempDir dir;
    fs::create_directory(dir.path() / "config");
    const auto real = dir.write("config/Vistrel.ini", "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto link = dir.file("Vistrel.ini");
    fs::create_symlink(real, link);

    SettingsText s;
    s.setText("/out\r\n/hl");
    s.save(link);

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), "/out\r\n/hl");
    // Masking with perms::all keeps only the mode bits for the comparison.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entriesOf(dir.path() / "config"), std::vector<std::string>{"Vistrel.ini"});
}

// A child saves two large texts in turn without pause and is killed at a
// random moment, a few hundred times; the file must always hold one of the
// two texts whole. The child reports each finished save through a pipe, so
// the kills fall across many saves rather than only before the first.
TEST(SettingsText, KilledSaveLeavesTheOldOrTheNewFileNeverATornOne)
{
    vistrel::test::TempDir dir;
    const std::string path = dir.file("Vistrel.ini");
    // The texts have different lengths, so a file holding part of one, or a mix of both, matches
    // neither.
    const std::string oldText = "/old/output\r\n/old/half-life\r\n" + std::string(200'000, 'o');
    const std::string newText = "/new/output\r\n/new/half-life\r\n" + std::string(150'000, 'n');
    // The file holds oldText before the first round, so a kill before any save still finds a whole
    // file.
    vistrel::SettingsText initial;
    initial.setText(oldText);
    initial.save(path);

    // A fixed seed makes the wait counts and kill delays the same on every run.
    std::mt19937 random(12345);
    int sawOld = 0;
    int sawNew = 0;
    for (int round = 0; round < 300; ++round) {
        int saved[2];
        ASSERT_EQ(::pipe(saved), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(saved[0]);
            vistrel::SettingsText a, b;
            a.setText(newText);
            b.setText(oldText);
            try {
                // The child alternates newText and oldText with no end, so only SIGKILL stops it.
                // A save that throws ends the child with status 1.
                for (;;) {
                    a.save(path);
                    (void)!::write(saved[1], "a", 1);
                    b.save(path);
                    (void)!::write(saved[1], "b", 1);
                }
            } catch (...) {
                ::_exit(1);
            }
        }
        ::close(saved[1]);
        // Let 0 to 2 saves finish, then kill within the next couple of milliseconds.
        char done;
        // Waits for 0 to 2 finished saves, and stops early if the pipe yields no byte.
        for (int wait = static_cast<int>(random() % 3); wait > 0 && ::read(saved[0], &done, 1) == 1; --wait) {
        }
        ::usleep(static_cast<useconds_t>(random() % 2000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(saved[0]);

        vistrel::SettingsText loaded;
        // A round passes only if the file equals one of the two texts exactly.
        loaded.load(path);
        if (loaded.text() == oldText)
            ++sawOld;
        else if (loaded.text() == newText)
            ++sawNew;
        else
            FAIL() << "round " << round << ": a torn file of " << loaded.text().size() << " bytes";
        // A save killed before its rename leaves its hidden temporary file
        // behind; clear them so that the rounds do not fill the disk.
        for (const auto& e : fs::directory_iterator(dir.path())) {
            if (e.path().filename() != "Vistrel.ini")
                fs::remove(e.path());
        }
    }
    // Both outcomes must occur, which shows that the kills fell at different points across the
    // saves.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

// Each case sets the folder and file modes, runs the save in a child with its options, and checks
// three things: the report, the file's content afterwards, and that the folder holds only the
// original file, or nothing. A read-only folder still lets an existing writable file be saved,
// while a read-only file refuses the save even for root.
TEST(SettingsText, SaveFailures)
{
    enum class Outcome { Saved, NotCreated, NotWritten };
    const std::string text = "/a/new/output/folder\r\n/hl";
    // Read and search for owner and others, nothing for the group, and no write for anyone.
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec;
    const struct {
        const char* name;
        fs::perms folderMode;
        std::optional<std::string> before; // the file's content, none when missing
        fs::perms fileMode;
        ChildOptions options;
        Outcome outcome;
        std::string after;
    } cases[] = {
        {"write-protected file", fs::perms::all, "old", fs::perms::owner_read | fs::perms::others_read,
         asNobody(), Outcome::NotCreated, "old"},
        // Root may write anything; the user's read-only mark must hold all the same.
        {"write-protected file, as whoever runs the tests", fs::perms::all, "old",
         fs::perms::owner_read | fs::perms::others_read, ChildOptions{}, Outcome::NotCreated, "old"},
        {"read-only folder, no file", readOnly, std::nullopt, fs::perms::none, asNobody(),
         Outcome::NotCreated, ""},
        {"read-only folder, writable file", readOnly, "old", fs::perms::all, asNobody(),
         Outcome::Saved, text},
        {"full disk", fs::perms::all, "old", fs::perms::all, withFileSizeLimit(8), Outcome::NotWritten, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vistrel::test::TempDir dir;
        // Opens the test folder to everyone, so that a child with dropped privileges can reach the
        // folder below it.
        fs::permissions(dir.path(), fs::perms::all);
        const auto folder = dir.path() / "folder";
        fs::create_directory(folder);
        const auto path = (folder / "Vistrel.ini").string();
        if (c.before) {
            dir.write("folder/Vistrel.ini", *c.before);
            fs::permissions(path, c.fileMode);
        }
        // The folder mode is applied last, because writing the initial file needs the folder to be
        // writable.
        fs::permissions(folder, c.folderMode);

        const std::string report = inChild([&] {
            SettingsText s;
            s.setText(text);
            s.save(path);
            return std::string("saved");
        }, c.options);

        switch (c.outcome) {
        case Outcome::Saved: EXPECT_EQ(report, "saved"); break;
        case Outcome::NotCreated: EXPECT_EQ(report, cannotCreate(path)); break;
        // Under the 8-byte cap the save fails partway, and the file must still read "old".
        case Outcome::NotWritten: EXPECT_EQ(report, "StreamWriteError: Stream-Write-Fehler"); break;
        }
        EXPECT_EQ(readFile(path), c.after);
        // No temporary file is left behind.
        EXPECT_EQ(entriesOf(folder).size(), c.before ? 1u : 0u);
    }
}

// A missing file is created holding the default text, one CRLF, and the object keeps its two empty
// lines.
TEST(LoadOrCreateSettings, MissingFileIsCreatedHoldingCrLf)
{
    vistrel::test::TempDir dir;
    const auto path = dir.file("Vistrel.ini");
    SettingsText s;
    vistrel::loadOrCreateSettings(s, path);
    EXPECT_EQ(readFile(path), "\r\n");
    EXPECT_EQ(linesOf(s), (std::vector<std::string>{"", ""}));
}

// An existing file is only read: the object gets the normalised text, while the file on disk keeps
// its LF breaks.
TEST(LoadOrCreateSettings, ExistingFileIsRead)
{
    vistrel::test::TempDir dir;
    const auto path = dir.write("Vistrel.ini", "/out\n/hl\n");
    SettingsText s;
    vistrel::loadOrCreateSettings(s, path);
    EXPECT_EQ(s.text(), "/out\r\n/hl\r\n");
    EXPECT_EQ(readFile(path), "/out\n/hl\n");
}

// The folder "gone" does not exist, so creating the file fails with FileCreateError naming the
// path, and the object keeps its default text.
TEST(LoadOrCreateSettings, FileThatCannotBeCreatedIsReported)
{
    vistrel::test::TempDir dir;
    const auto path = dir.file("gone/Vistrel.ini");
    SettingsText s;
    try {
        vistrel::loadOrCreateSettings(s, path);
        FAIL() << "no error";
    } catch (const vistrel::FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Datei " + path + " kann nicht erstellt werden");
    }
    EXPECT_EQ(s.text(), "\r\n");
}

// A file the child cannot read is neither reported nor replaced. The call returns normally with
// the default text, and the file keeps its content.
TEST(LoadOrCreateSettings, UnreadableFileIsLeftAlone)
{
    vistrel::test::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const auto path = dir.write("Vistrel.ini", "/out\r\n/hl");
    // Write-only for owner and others, so the child, running as uid 65534, cannot read the file.
    fs::permissions(path, fs::perms::owner_write | fs::perms::others_write);

    const std::string report = inChild([&] {
        SettingsText s;
        vistrel::loadOrCreateSettings(s, path);
        return s.text();
    }, asNobody());

    EXPECT_EQ(report, "\r\n");
    // Readable again, for a test run by the file's owner.
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(readFile(path), "/out\r\n/hl");
}

// In a writable folder, the settings file sits beside the executable and is named after it with
// .ini added.
TEST(SettingsFilePath, BesideAWritableExecutable)
{
    vistrel::test::TempDir dir;
    EXPECT_EQ(vistrel::settingsFilePath(dir.file("Vistrel")), dir.file("Vistrel.ini"));
}

// Root may write to /usr/bin, yet an installed copy keeps its settings in
// the user's folder, never among the package's files.
TEST(SettingsFilePath, AnInstalledCopyInAWritableFolderUsesTheConfigFolder)
{
    vistrel::test::TempDir dir;
    // The usr/bin and usr/share/vistrel layout, with a file in the share folder, makes the
    // executable count as installed even though its folder is writable.
    fs::create_directories(dir.path() / "usr" / "bin");
    fs::create_directories(dir.path() / "usr" / "share" / "vistrel");
    dir.write("usr/share/vistrel/ReadMe.txt", "help");
    // Runs in a child, so setting XDG_CONFIG_HOME does not change the test process.
    const std::string report = inChild([&] {
        ::setenv("XDG_CONFIG_HOME", dir.file("xdg").c_str(), 1);
        return vistrel::settingsFilePath(dir.file("usr/bin/Vistrel"));
    });
    EXPECT_EQ(report, dir.file("xdg/Vistrel/Vistrel.ini"));
}

// A read-only executable folder sends the settings to $XDG_CONFIG_HOME/Vistrel. It uses
// $HOME/.config/Vistrel instead when that variable is unset or relative, and the chosen folder
// must exist after the call.
TEST(SettingsFilePath, InstalledCopyUsesTheUsersConfigFolder)
{
    vistrel::test::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    fs::create_directory(dir.path() / "bin");
    // Read-only for its owner too, so that it holds when the tests do not
    // run as root.
    fs::permissions(dir.path() / "bin", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
    const auto exe = dir.file("bin/Vistrel");
    // The temporary folder also serves as HOME for the child.
    const auto home = dir.str();

    const struct {
        const char* name;
        std::optional<std::string> xdgConfigHome;
        std::string expected;
    } cases[] = {
        {"XDG_CONFIG_HOME set", dir.file("xdg"), dir.file("xdg/Vistrel/Vistrel.ini")},
        {"XDG_CONFIG_HOME unset", std::nullopt, home + "/.config/Vistrel/Vistrel.ini"},
        {"XDG_CONFIG_HOME relative", "relative/xdg", home + "/.config/Vistrel/Vistrel.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string report = inChild([&] {
            const std::string path = vistrel::settingsFilePath(exe);
            // Reports the path only if its folder was created, so a missing folder fails the
            // comparison with a clear message.
            return fs::is_directory(fs::path(path).parent_path()) ? path : "no folder for " + path;
        }, asNobody({{"XDG_CONFIG_HOME", c.xdgConfigHome}, {"HOME", home}}));
        EXPECT_EQ(report, c.expected);
    }
}

// The title is the file name up to its first dot, with the first character kept and the rest
// lowered, so "SHOT-Tool2" becomes "Shot-tool2". Dots in folder names do not count, and a name
// starting with a dot gives an empty title.
TEST(ApplicationTitle, FileNameCutAtFirstDotAndLowered)
{
    const struct {
        std::string exe;
        std::string title;
    } cases[] = {
        {"/usr/bin/Vistrel", "Vistrel"},
        {"/opt/x/VISTREL.bin", "Vistrel"},
        {"/opt/my.tools/vistrel.tar.gz", "vistrel"},
        {"Vistrel.exe", "Vistrel"},
        {"/opt/x/SHOT-Tool2", "Shot-tool2"},
        {"/opt/x/\xc3\x84RGER", "\xc3\x84rger"},
        {"/opt/x/.hidden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vistrel::applicationTitle(c.exe), c.title) << c.exe;
}

TEST(ExecutablePath, NamesTheRunningProgram)
{
    const std::string path = vistrel::executablePath();
    // Expects the test binary's own absolute path, whatever the working folder is.
    EXPECT_EQ(fs::path(path).filename(), "vistrel_core_tests");
    EXPECT_TRUE(fs::path(path).is_absolute());
}

// Settings past the two folders are "Name=value" lines from line 2 on, so
// that an older copy, which carries those lines along unread, keeps them.
TEST(SettingsText, NamedValuesLiveAfterTheTwoFolderLines)
{
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"/out\r\n/hl", "/out\r\n/hl\r\nInterval=5"},
        {"/out\r\n", "/out\r\n\r\nInterval=5"},
        {"/out\r\n/hl\r\n", "/out\r\n/hl\r\nInterval=5"},
        {"/out\r\n/hl\r\nOther=1\r\nInterval=2\r\nmore", "/out\r\n/hl\r\nOther=1\r\nInterval=5\r\nmore"},
        // A folder line that looks like a setting is no setting.
        {"Interval=1\r\nInterval=1", "Interval=1\r\nInterval=1\r\nInterval=5"},
    };
    for (const auto& c : cases) {
        SettingsText settings;
        settings.setText(c.before);
        settings.setValue("Interval", "5");
        EXPECT_EQ(settings.text(), c.after) << c.before;
        EXPECT_EQ(settings.value("Interval"), "5") << c.before;
        SettingsText original;
        original.setText(c.before);
        // The two folder lines never change, whatever setValue does.
        EXPECT_EQ(settings.line(0), original.line(0)) << c.before;
        EXPECT_EQ(settings.line(1), original.line(1)) << c.before;
    }
    SettingsText settings;
    settings.setText("/out\r\n/hl\r\nIntervals=3\r\nInterval=");
    // "Intervals=3" does not match the name Interval, and "Interval=" gives an empty value rather
    // than a missing one.
    EXPECT_EQ(settings.value("Interval"), "");
    EXPECT_EQ(settings.value("Missing"), std::nullopt);
    // A value with a line break is refused, and the text stays unchanged.
    EXPECT_THROW(settings.setValue("Interval", "1\n2"), vistrel::Error);
    EXPECT_EQ(settings.text(), "/out\r\n/hl\r\nIntervals=3\r\nInterval=");
}
