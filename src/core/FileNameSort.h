// The order of a file list: without regard to ASCII letter case, names equal
// that way ordered by their raw bytes so that the order never depends on the
// order the directory gave them in ("SHOT.BMP" before "shot.bmp").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vistrel {

// A name kept in a buffer shared by all names of a listing.
struct NameSpan {
    std::uint32_t offset;
    std::uint32_t length;
};

// Compares two names in that order: negative, zero or positive.
int compareFileNames(std::string_view a, std::string_view b);

// Sorts names that lie in `buffer`.
void sortFileNames(std::vector<NameSpan>& names, const char* buffer);

// Sorts `count` names that lie in `buffer` and share their first
// `sharedPrefix` bytes exactly (a folder's "valve/"), which are not looked at.
void sortFileNames(NameSpan* names, std::size_t count, const char* buffer, std::size_t sharedPrefix);

} // namespace vistrel
