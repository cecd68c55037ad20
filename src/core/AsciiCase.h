// Case folding for file names and keys. Only ASCII letters fold: file names
// are bytes (UTF-8 on current systems), and a wrong guess at another
// character's case would be worse than leaving it alone.
#pragma once

#include <cstddef>
#include <string_view>

namespace vistrel {

inline char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace vistrel
