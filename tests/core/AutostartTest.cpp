/*
 * Tests the helpers that make a desktop entry starting the program at login. The text built for an
 * executable path must carry a quoted and escaped Exec line, and the entry's path must follow
 * XDG_CONFIG_HOME. An entry can be written into a folder that does not exist yet, seen as enabled,
 * and removed. A folder in the way of the write must be reported with the target's name. The
 * environment variable is changed only long enough to compute the path and is put back at once.
 */
#include "core/Autostart.h"

#include "core/Errors.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace vistrel;

namespace {

// The whole file as one string, so the written entry can be compared byte for byte with the text
// it was given.
std::string contentOf(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Cuts out the line starting with "Exec=" without its newlines, e.g. "...\nExec=x
// --tray\nIcon=..." gives "Exec=x --tray". It looks for "\nExec=", so the key is only found after
// an earlier line, which the "[Desktop Entry]" heading always provides.
std::string execLine(const std::string& text)
{
    const std::size_t start = text.find("\nExec=");
    return text.substr(start + 1, text.find('\n', start + 1) - start - 1);
}

} // namespace

TEST(Autostart, TheEntryRunsThisVeryProgramWhateverItsPathHolds)
{
    // Each executable path with the exact Exec line it must produce; the second case shows a space
    // that is kept inside the quotes.
    const struct {
        const char* executable;
        const char* exec;
    } cases[] = {
        {"/usr/bin/Vistrel", R"(Exec="/usr/bin/Vistrel" --tray)"},
        {"/home/me/my games/Vistrel", R"(Exec="/home/me/my games/Vistrel" --tray)"},
        // Quotes, backquotes, dollars and backslashes escaped for the Exec
        // key, then the backslashes once more for the file's string rules;
        // a per cent sign is no field code.
        {R"(/opt/a"b`c$d\e%f/Vistrel)", R"(Exec="/opt/a\\"b\\`c\\$d\\\\e%%f/Vistrel" --tray)"},
    };
    for (const auto& c : cases) {
        const std::string text = autostartEntryText(c.executable, "--tray", "org.vistrel.Vistrel");
        EXPECT_EQ(execLine(text), c.exec);
        EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n"));
        EXPECT_NE(text.find("\nIcon=org.vistrel.Vistrel\n"), std::string::npos);
    }
}

TEST(Autostart, WrittenIntoTheConfigFolderAndRemovedAgain)
{
    test::TempDir dir;
    // The old value is copied out before setenv, since the pointer from getenv may not stay valid
    // once the variable changes.
    const char* before = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = before != nullptr ? before : "";
    ::setenv("XDG_CONFIG_HOME", dir.str().c_str(), 1);
    // The path is computed while the variable names the temporary folder, then the variable is
    // restored before any check, so a failing expectation cannot leave it changed for later tests.
    const std::string path = autostartEntryPath("org.vistrel.Vistrel");
    if (before != nullptr)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(path, dir.file("autostart/org.vistrel.Vistrel.desktop"));

    // Nothing has been written yet, so the entry counts as disabled.
    EXPECT_FALSE(autostartEnabled(path));
    // The autostart folder need not exist yet.
    const std::string text = autostartEntryText("/usr/bin/Vistrel", "--tray", "org.vistrel.Vistrel");
    writeAutostartEntry(path, text);
    EXPECT_EQ(contentOf(path), text);
    EXPECT_TRUE(autostartEnabled(path));
    // The write is expected to leave no "<path>.new" file behind next to the entry.
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));

    // A settings panel that switched it off.
    writeAutostartEntry(path, text + "Hidden=true\n");
    // The file still exists but says Hidden=true, which must count as disabled.
    EXPECT_FALSE(autostartEnabled(path));

    removeAutostartEntry(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    // Removing an entry that is already gone is no error.
    EXPECT_NO_THROW(removeAutostartEntry(path));

    // A folder in the way is reported with the file's name.
    std::filesystem::create_directories(dir.file("blocked/autostart"));
    // A directory named "x.desktop.new" sits where the write expects to put its file, so the write
    // must fail and the message must name the entry's own path.
    std::filesystem::create_directories(dir.file("blocked/autostart/x.desktop.new"));
    try {
        writeAutostartEntry(dir.file("blocked/autostart/x.desktop"), text);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("blocked/autostart/x.desktop"), std::string::npos) << e.what();
    }
}
