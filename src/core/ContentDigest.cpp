/*
 * Computes and checks the content digests declared in ContentDigest.h. ContentHasher keeps one
 * XXH3 hash per piece, keyed by offset, as the reader hands them over. finish() reads and hashes
 * the gaps from the descriptor, then hashes the (offset, length, hash) triples in offset order
 * into one value. matches() reads the same pieces from a descriptor, rebuilds that value and also
 * requires the file to end where the furthest piece ends.
 */
#include "core/ContentDigest.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>
#include <xxhash.h>

namespace vistrel {

namespace {

// Three 64-bit fields with no padding between them, so an array of them can be hashed as raw
// bytes. The combined value then depends on each piece's offset and length as well as its hash, in
// vector order.
struct Entry {
    std::uint64_t offset;
    std::uint64_t length;
    std::uint64_t hash;
};

std::uint64_t combined(const std::vector<Entry>& entries)
{
    return XXH3_64bits(entries.data(), entries.size() * sizeof(Entry));
}

// Hashes `length` bytes at `offset` of `fd` as XXH3 would hash them in one
// piece; false when they cannot all be read.
bool hashRange(int fd, std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& buffer,
               XXH3_state_t* state, std::uint64_t& hash)
{
    // Reads at most 64 KiB at a time, so one buffer serves a range of any length; for a shorter
    // range the buffer is only as large as the range.
    constexpr std::size_t kChunk = 64 * 1024;
    buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, kChunk)));
    if (XXH3_64bits_reset(state) != XXH_OK)
        return false;
    while (length > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
        const ssize_t n = ::pread(fd, buffer.data(), want, static_cast<off_t>(offset));
        // A read interrupted by a signal is retried. A return of 0 means the file ended before
        // `length` bytes, and it fails the range like an error does.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (XXH3_64bits_update(state, buffer.data(), static_cast<std::size_t>(n)) != XXH_OK)
            return false;
        offset += static_cast<std::uint64_t>(n);
        length -= static_cast<std::uint64_t>(n);
    }
    // Resetting, updating chunk by chunk and then taking the digest gives the same value as
    // XXH3_64bits over the whole range. That is the value add() stores for a piece hashed in one
    // call.
    hash = XXH3_64bits_digest(state);
    return true;
}

struct State {
    State() : state(XXH3_createState()) {}
    ~State() { XXH3_freeState(state); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    XXH3_state_t* state;
};

} // namespace

bool ContentDigest::matches(int fd) const
{
    // An empty digest matches nothing. This also keeps max_element below from being called on an
    // empty list.
    if (pieces.empty())
        return false;
    State state;
    if (state.state == nullptr)
        return false;
    std::vector<std::uint8_t> buffer;
    std::vector<Entry> entries;
    entries.reserve(pieces.size());
    for (const Piece& p : pieces) {
        std::uint64_t hash = 0;
        if (!hashRange(fd, p.offset, p.length, buffer, state.state, hash))
            return false;
        entries.push_back({p.offset, p.length, hash});
    }
    // Nothing may follow what was read.
    std::uint8_t past = 0;
    // Finds the piece that ends furthest into the file. A one-byte read at its end must return 0
    // (end of file), so a file that has grown fails. So do a read error and any byte found there.
    const Piece& last = *std::max_element(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.offset + a.length < b.offset + b.length;
    });
    if (::pread(fd, &past, 1, static_cast<off_t>(last.offset + last.length)) != 0)
        return false;
    return combined(entries) == value;
}

void ContentHasher::add(std::uint64_t offset, const std::uint8_t* data, std::size_t size)
{
    // A piece added again at the same offset replaces the earlier length and hash.
    pieces_[offset] = Hashed{size, XXH3_64bits(data, size)};
}

ContentDigest ContentHasher::finish(int fd, std::uint64_t size)
{
    // Whatever lies between or after the pieces: usually a few bytes of
    // padding after the pixels, or nothing.
    std::vector<ContentDigest::Piece> gaps;
    std::uint64_t covered = 0;
    // Walks the pieces in offset order, keeping the furthest end seen so far, so overlapping
    // pieces leave no gap. Example: pieces {0,54} and {54,100} with size 160 leave covered at 154
    // and one gap {154,6}.
    for (const auto& [offset, piece] : pieces_) {
        if (offset > covered)
            gaps.push_back({covered, offset - covered});
        covered = std::max(covered, offset + piece.length);
    }
    if (covered < size)
        gaps.push_back({covered, size - covered});
    if (!gaps.empty()) {
        State state;
        // Failing to create the state, or to read any gap whole, gives an empty digest, which
        // matches no file.
        if (state.state == nullptr)
            return {};
        std::vector<std::uint8_t> buffer;
        for (const ContentDigest::Piece& gap : gaps) {
            std::uint64_t hash = 0;
            if (!hashRange(fd, gap.offset, gap.length, buffer, state.state, hash))
                return {};
            pieces_[gap.offset] = Hashed{gap.length, hash};
        }
    }
    ContentDigest digest;
    std::vector<Entry> entries;
    entries.reserve(pieces_.size());
    digest.pieces.reserve(pieces_.size());
    // Map order keeps the entries in offset order, the same order as digest.pieces, so matches()
    // feeds combined() the same sequence.
    for (const auto& [offset, piece] : pieces_) {
        entries.push_back({offset, piece.length, piece.hash});
        digest.pieces.push_back({offset, piece.length});
    }
    digest.value = combined(entries);
    return digest;
}

} // namespace vistrel
