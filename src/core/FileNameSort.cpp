#include "core/FileNameSort.h"

#include "core/AsciiCase.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>

// Reading a directory of thousands of screenshots is dominated by the kernel;
// a comparison sort of the names would add as much again, mostly in
// mispredicted branches. So names are sorted by radix, eight folded bytes at a
// time: groups that share those bytes are refined with the next eight, and
// small groups go to an ordinary comparison sort.

namespace vistrel {

namespace {

constexpr std::uint64_t ones = 0x0101010101010101ULL;

std::uint64_t fromBigEndianBytes(const unsigned char* b)
{
    std::uint64_t x = 0;
    for (int i = 0; i < 8; ++i)
        x = (x << 8) | b[i];
    return x;
}

// Eight bytes of a name from `depth` on, letters folded to lower case, as an
// integer that compares like the bytes; past the end of the name the bytes
// are 0, which no name holds, so shorter names come first.
std::uint64_t foldedChunk(std::string_view name, std::size_t depth)
{
    unsigned char bytes[8] = {};
    const std::size_t left = depth < name.size() ? name.size() - depth : 0;
    if (left >= 8) {
        std::memcpy(bytes, name.data() + depth, 8);
    } else {
        for (std::size_t i = 0; i < left; ++i)
            bytes[i] = static_cast<unsigned char>(name[depth + i]);
    }
    std::uint64_t x = fromBigEndianBytes(bytes);
    // Adds 0x20 to every byte 'A'..'Z' at once; no carry crosses a byte.
    const std::uint64_t low7 = x & (0x7F * ones);
    const std::uint64_t atLeastA = low7 + (0x80 - 'A') * ones;
    const std::uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * ones;
    const std::uint64_t upper = atLeastA & ~aboveZ & ~x & (0x80 * ones);
    return x | (upper >> 2);
}

// Compares two names that are known to agree without regard to case up to `depth`.
int compareFrom(std::string_view a, std::string_view b, std::size_t depth)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = depth; i < n; ++i) {
        const char ca = asciiLower(a[i]);
        const char cb = asciiLower(b[i]);
        if (ca != cb)
            return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb) ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// The name's place beside eight of its folded bytes, so that the passes over
// the items rarely need to look at the names themselves.
struct Item {
    std::uint64_t key;
    NameSpan name;
};

std::string_view nameOf(const Item& item, const char* buffer)
{
    return {buffer + item.name.offset, item.name.length};
}

// Stable LSD radix sort by key, `Bits` bits per pass. Only the bits where the
// keys differ are visited, so a stem or an extension that all names share
// costs no pass.
template <int Bits>
void radixSortByKey(Item* items, Item* scratch, std::size_t n)
{
    constexpr std::size_t buckets = std::size_t{1} << Bits;
    constexpr std::uint64_t digitMask = buckets - 1;

    std::uint64_t differ = 0;
    for (std::size_t i = 1; i < n; ++i)
        differ |= items[i].key ^ items[0].key;
    if (differ == 0)
        return;
    const int low = std::countr_zero(differ);
    const int high = 63 - std::countl_zero(differ);
    const int passes = (high - low) / Bits + 1;

    std::vector<std::uint32_t> counts(buckets * static_cast<std::size_t>(passes));
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = items[i].key >> low;
        for (int p = 0; p < passes; ++p)
            ++counts[buckets * static_cast<std::size_t>(p) + ((key >> (Bits * p)) & digitMask)];
    }
    Item* from = items;
    Item* to = scratch;
    for (int p = 0; p < passes; ++p) {
        std::uint32_t* count = counts.data() + buckets * static_cast<std::size_t>(p);
        const int shift = low + Bits * p;
        std::uint32_t sum = 0;
        for (std::size_t b = 0; b < buckets; ++b) {
            const std::uint32_t here = count[b];
            count[b] = sum;
            sum += here;
        }
        for (std::size_t i = 0; i < n; ++i)
            to[count[(from[i].key >> shift) & digitMask]++] = from[i];
        std::swap(from, to);
    }
    if (from != items)
        std::copy(from, from + n, items);
}

void sortGroup(Item* first, Item* last, Item* scratch, const char* buffer, std::size_t depth)
{
    const auto n = static_cast<std::size_t>(last - first);
    if (n < 2)
        return;
    if (n <= 32) {
        std::sort(first, last, [buffer, depth](const Item& a, const Item& b) {
            return compareFrom(nameOf(a, buffer), nameOf(b, buffer), depth) < 0;
        });
        return;
    }
    for (Item* it = first; it != last; ++it)
        it->key = foldedChunk(nameOf(*it, buffer), depth);
    // Wider digits mean fewer passes, but a count table that must be cleared
    // and summed: worth it only for large groups.
    if (n >= 2048)
        radixSortByKey<11>(first, scratch, n);
    else
        radixSortByKey<8>(first, scratch, n);
    for (Item* a = first; a != last;) {
        Item* b = a + 1;
        while (b != last && b->key == a->key)
            ++b;
        if (b - a > 1) {
            if ((a->key & 0xFF) == 0) {
                // These names ended within the chunk: equal but for case.
                std::sort(a, b, [buffer](const Item& x, const Item& y) { return nameOf(x, buffer) < nameOf(y, buffer); });
            } else {
                sortGroup(a, b, scratch, buffer, depth + 8);
            }
        }
        a = b;
    }
}

} // namespace

int compareFileNames(std::string_view a, std::string_view b)
{
    return compareFrom(a, b, 0);
}

void sortFileNames(std::vector<NameSpan>& names, const char* buffer)
{
    sortFileNames(names.data(), names.size(), buffer, 0);
}

void sortFileNames(NameSpan* names, std::size_t count, const char* buffer, std::size_t sharedPrefix)
{
    const std::size_t n = count;
    if (n < 2)
        return;
    // Left uninitialised: every item is written before it is read.
    const std::unique_ptr<Item[]> items(new Item[n]);
    const std::unique_ptr<Item[]> scratch(new Item[n]);
    for (std::size_t i = 0; i < n; ++i)
        items[i].name = names[i];
    sortGroup(items.get(), items.get() + n, scratch.get(), buffer, sharedPrefix);
    for (std::size_t i = 0; i < n; ++i)
        names[i] = items[i].name;
}

} // namespace vistrel
