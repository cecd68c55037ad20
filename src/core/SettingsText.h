// The program's whole configuration: a small CR LF separated text whose line 0
// is the output directory and line 1 the Half-Life directory. Lines past 1 are
// carried along and written back unchanged; those of the form "Name=value"
// are named settings, which older copies carry along unread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vistrel {

class SettingsText {
public:
    // The initial text: an empty line 0, one line break, an empty line 1.
    SettingsText();

    const std::string& text() const { return text_; }
    // Line breaks are made CR LF as load() does.
    void setText(std::string text);

    int lineCount() const;
    // The text of a line; empty when the line does not exist.
    std::string line(int index) const;
    // Replaces a line that exists; a line that does not exist is left alone
    // and no line break is ever added or removed. Throws Error for a value
    // that holds CR or LF, leaving the text unchanged.
    void setLine(int index, const std::string& value);

    // The value of the first line from line 2 on that starts with "name=";
    // nullopt when there is none.
    std::optional<std::string> value(std::string_view name) const;
    // Replaces that line's value, or adds such a line at the end. The two
    // folder lines stay as they are. Throws Error for a value that holds CR
    // or LF, leaving the text unchanged.
    void setValue(std::string_view name, const std::string& value);

    // Reads a whole file, turning LF, lone CR and CR LF into CR LF. A text of
    // fewer than two lines is completed to two, so that the Half-Life
    // directory can always be stored. Throws Error when the file cannot be
    // opened or read; the text is then unchanged.
    void load(const std::string& path);
    // What load() does with the bytes it has read; never fails.
    void loadBytes(std::string_view bytes);

    // Writes the text byte for byte. The bytes go to a new file beside the
    // old one, are flushed to disk and then renamed over it, so a failed or
    // interrupted save never leaves the file emptied or cut short.
    // Throws FileCreateError ("Datei <path> kann nicht erstellt werden") when
    // the file cannot be created and StreamWriteError ("Stream-Write-Fehler")
    // when it cannot be written completely. A write-protected file is not
    // replaced; a writable file in a read-only folder is written in place.
    void save(const std::string& path) const;

private:
    std::string text_;
};

// Start-up: load the settings file; when it is missing, create it holding the
// current text. An existing file that cannot be read is left alone and the
// text keeps its value. Throws what save() throws when the file cannot be
// created.
void loadOrCreateSettings(SettingsText& settings, const std::string& path);

// The running executable's full path (/proc/self/exe resolved). Throws Error
// when it cannot be found.
std::string executablePath();

// $XDG_CONFIG_HOME where it is an absolute path, else ~/.config.
std::string configHome();

// "Vistrel.ini" beside the executable when its folder is writable and it is
// no installed copy (one whose help files lie in ../share/vistrel), else in
// $XDG_CONFIG_HOME/Vistrel (default ~/.config/Vistrel), created on demand.
std::string settingsFilePath(const std::string& executablePath);

// The executable's file name cut at its first ".", every letter after the
// first in lower case: "/opt/x/VISTREL.bin" gives "Vistrel".
std::string applicationTitle(const std::string& executablePath);

} // namespace vistrel
