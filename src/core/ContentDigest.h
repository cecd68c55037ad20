// What a screenshot held when it was read for its JPEG, so that the deletion
// afterwards can tell that the file it is about to remove is still that
// picture even where the file's stamp cannot show a change: FAT and exFAT
// keep times to a second or two, and a rewrite at the same size within that
// step keeps device, inode, size and time.
//
// The reader hands out rows in bands, bottom band of the file first for most
// screenshots, so the bytes are not hashed as one stream: each piece read is
// hashed where it lies (XXH3), and the digest is the hash of those pieces in
// the order of the file. Checking a file reads the same pieces again. The
// bytes no row needed (what follows the pixels) are read and hashed when the
// digest is taken, so the digest covers the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace vistrel {

struct ContentDigest {
    struct Piece {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        bool operator==(const Piece&) const = default;
    };
    std::vector<Piece> pieces; // by offset; together they cover the file
    std::uint64_t value = 0;

    // A digest that was never taken: it matches no file.
    bool empty() const { return pieces.empty(); }

    // Whether the file open for reading at `fd` holds the very same bytes
    // in those pieces. False when a piece cannot be read whole.
    bool matches(int fd) const;
};

// Gathers the pieces of one file as they are read.
class ContentHasher {
public:
    void reset() { pieces_.clear(); }
    // A piece read again (a band checked first, then read for the encoder)
    // counts as last read.
    void add(std::uint64_t offset, const std::uint8_t* data, std::size_t size);
    // Reads and adds what of the file's `size` bytes no piece covered, then
    // gives the digest; an empty one when that read fails or comes short.
    ContentDigest finish(int fd, std::uint64_t size);

private:
    struct Hashed {
        std::uint64_t length = 0;
        std::uint64_t hash = 0;
    };
    std::map<std::uint64_t, Hashed> pieces_; // by offset
};

} // namespace vistrel
