/*
 * Matches pattern and name in one pass, byte by byte except where "?" takes a whole character; at
 * a mismatch it goes back to the last star and lets it take one character more.
 */
#include "core/Wildcard.h"

#include "core/AsciiCase.h"

#include <cstddef>

namespace vistrel {

namespace {

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t nextCharacter(std::string_view s, std::size_t i)
{
    ++i;
    while (i < s.size() && isContinuationByte(s[i]))
        ++i;
    return i;
}

} // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name)
{
    // Backtracking only to the last "*" seen is enough: once a later star
    // matched, an earlier one never needs to take more characters.
    constexpr auto none = std::string_view::npos;
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = none;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            const char pc = pattern[p];
            if (pc == '*') {
                starP = ++p;
                starN = n;
                continue;
            }
            if (pc == '?') {
                ++p;
                n = nextCharacter(name, n);
                continue;
            }
            if (asciiLower(pc) == asciiLower(name[n])) {
                ++p;
                ++n;
                continue;
            }
        }
        // For "a*c" against "abc": the star first takes nothing, "c" fails on "b", so the star
        // takes "b" and "c" matches at the end.
        if (starP == none)
            return false;
        p = starP;
        starN = nextCharacter(name, starN);
        n = starN;
    }
    // Stars left at the pattern's end match the empty rest.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace vistrel
