// The settings file may be edited by hand or left half-written by another
// program. Any bytes must load into a text that keeps the rules the rest of
// the program relies on: at least two lines, CR LF breaks only, and lines
// that can be read and replaced without moving the others.
#include "core/SettingsText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vistrel::SettingsText settings;
    settings.loadBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string& text = settings.text();

    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool crWithoutLf = text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
        const bool lfWithoutCr = text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
        if (crWithoutLf || lfWithoutCr)
            __builtin_trap();
    }
    const int lines = settings.lineCount();
    if (lines < 2)
        __builtin_trap();

    // The lines joined again give the text back.
    std::string joined;
    for (int i = 0; i < lines; ++i) {
        const std::string line = settings.line(i);
        if (line.find_first_of("\r\n") != std::string::npos)
            __builtin_trap();
        joined += (i == 0 ? "" : "\r\n") + line;
    }
    if (joined != text)
        __builtin_trap();

    // Loading is idempotent, and storing a folder touches only its own line.
    vistrel::SettingsText again;
    again.loadBytes(text);
    if (again.text() != text)
        __builtin_trap();
    const std::string line0 = settings.line(0);
    settings.setLine(1, "/home/user/Half-Life");
    if (settings.lineCount() != lines || settings.line(0) != line0 || settings.line(1) != "/home/user/Half-Life")
        __builtin_trap();
    return 0;
}
