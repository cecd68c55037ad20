// File name patterns as the file lists use them: "*" for any run of
// characters, "?" for exactly one, everything else itself, ASCII letters
// without regard to case. Plain glob rules: "*.bmp" does not match "a.bmpx"
// and "*.*" wants a dot.
#pragma once

#include <string_view>

namespace vistrel {

// "?" takes one whole UTF-8 character, so "?.bmp" matches "ä.bmp".
bool matchesWildcard(std::string_view pattern, std::string_view name);

} // namespace vistrel
