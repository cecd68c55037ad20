#include "core/BmpReader.h"

#include "core/FileDescriptor.h"

#include "core/Errors.h"
#include "core/PictureRows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace vistrel {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
// Info headers at least this long hold the bit masks in fields of their own;
// a bare 40-byte header is followed by them instead.
constexpr std::uint32_t kHeaderWithMasks = 52;
constexpr std::size_t kMaskBytes = 12;

enum : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

constexpr const char* kCutShort = "Bitmap data is cut short";
constexpr const char* kOutside = "Compressed bitmap data runs outside the picture";
constexpr const char* kNotInTable = "Bitmap uses a colour that is not in its colour table";

// The cause travels with the failure as a value: whether the game may still
// be writing the file decides whether a repeated export reports it at all.
[[noreturn]] void fail(const char* message, InvalidBitmapError::Cause cause = InvalidBitmapError::Cause::Damaged)
{
    throw InvalidBitmapError(message, cause);
}

[[noreturn]] void failCutShort(const char* message = kCutShort)
{
    fail(message, InvalidBitmapError::Cause::CutShort);
}

// A failure of the file system rather than of the bitmap; errno says which.
[[noreturn]] void failFile(const char* action, const std::string& path)
{
    const int err = errno;
    using Cause = InvalidBitmapError::Cause;
    throw InvalidBitmapError(action + path + ": " + std::strerror(err),
                             err == ENOENT || err == ENOTDIR ? Cause::Gone : Cause::Unreadable, std::strerror(err));
}

[[noreturn]] void failNotRegular(const std::string& path)
{
    throw InvalidBitmapError("Cannot read " + path + ": not a regular file", InvalidBitmapError::Cause::Unreadable,
                             "not a regular file");
}

std::uint16_t le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// What the headers say, already checked against the size of the data: every
// offset and length here lies inside it.
struct Layout {
    std::int64_t width = 0;
    std::int64_t height = 0; // rows, positive whatever their order
    bool topDown = false;
    unsigned bpp = 0;
    std::uint32_t compression = kRgb;
    std::array<std::uint32_t, 3> masks{}; // red, green, blue
    std::size_t rowSize = 0;
    std::size_t tableOffset = 0;
    std::size_t tableEntries = 0;
    std::size_t entrySize = 0;
    std::size_t pixelOffset = 0;
    std::size_t pixelBytes = 0;
};

// `size` is the length of the whole file, but `data` need only hold its first
// bytes: the pixels are not looked at, so a caller that streams them passes
// the bytes up to the pixel data (and at least the 66 that the fixed header
// fields and masks can take, or all of a shorter file).
Layout parse(const std::uint8_t* data, std::size_t size)
{
    // A lone "B" is how a bitmap starts, not proof that the file is none.
    if (size == 1 && data[0] == 'B')
        failCutShort("Bitmap header is cut short");
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        fail("Not a valid bitmap", InvalidBitmapError::Cause::NotBitmap);
    if (size < kFileHeaderSize + 4)
        failCutShort("Bitmap header is cut short");
    const std::uint32_t headerSize = le32(data + kFileHeaderSize);
    if (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize)
        fail("Bitmap header is not supported");
    if (headerSize > size - kFileHeaderSize)
        failCutShort("Bitmap header is cut short");

    const std::uint8_t* h = data + kFileHeaderSize;
    Layout l;
    unsigned planes = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t coloursUsed = 0;
    if (headerSize == kCoreHeaderSize) {
        l.width = le16(h + 4);
        l.height = le16(h + 6);
        planes = le16(h + 8);
        l.bpp = le16(h + 10);
        l.entrySize = 3;
    } else {
        l.width = static_cast<std::int32_t>(le32(h + 4));
        const std::int64_t height = static_cast<std::int32_t>(le32(h + 8));
        l.topDown = height < 0;
        l.height = l.topDown ? -height : height;
        planes = le16(h + 12);
        l.bpp = le16(h + 14);
        l.compression = le32(h + 16);
        imageSize = le32(h + 20);
        coloursUsed = le32(h + 32);
        l.entrySize = 4;
    }

    if (planes != 1)
        fail("Bitmap must have exactly one colour plane");
    if (l.width < 0)
        fail("Bitmap has a negative width");
    const bool rle = l.compression == kRle8 || l.compression == kRle4;
    switch (l.compression) {
    case kRgb:
        if (l.bpp != 1 && l.bpp != 4 && l.bpp != 8 && l.bpp != 16 && l.bpp != 24 && l.bpp != 32)
            fail("Bitmap has an unsupported number of bits per pixel");
        break;
    case kRle8:
    case kRle4:
        if (l.bpp != (l.compression == kRle8 ? 8u : 4u))
            fail("Bitmap compression does not match its bits per pixel");
        break;
    case kBitFields:
        if (l.bpp != 16 && l.bpp != 32)
            fail("Bitmap compression does not match its bits per pixel");
        break;
    default:
        fail("Bitmap compression is not supported");
    }
    // Compressed rows are addressed from the bottom; the format has no top-down form of them.
    if (rle && l.topDown)
        fail("Compressed bitmap cannot be stored top-down");
    if (l.width > BmpReader::kMaxSide || l.height > BmpReader::kMaxSide ||
        l.width * l.height > BmpReader::kMaxPixels)
        fail("Bitmap is too large");

    std::size_t tableAt = kFileHeaderSize + headerSize;
    if (l.compression == kBitFields) {
        const std::uint8_t* m = nullptr;
        if (headerSize == kInfoHeaderSize) {
            if (size - tableAt < kMaskBytes)
                failCutShort("Bitmap header is cut short");
            m = data + tableAt;
            tableAt += kMaskBytes;
        } else if (headerSize >= kHeaderWithMasks) {
            m = h + kInfoHeaderSize;
        } else {
            fail("Bitmap header is not supported");
        }
        l.masks = {le32(m), le32(m + 4), le32(m + 8)};
    } else if (l.bpp == 16) {
        l.masks = {0x7C00, 0x03E0, 0x001F};
    } else if (l.bpp == 32) {
        l.masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }

    // Deeper pictures may carry an optional table as a hint for old displays; the
    // pixel-data offset steps over it.
    if (l.bpp <= 8) {
        const std::uint32_t possible = 1u << l.bpp;
        if (coloursUsed > possible)
            fail("Bitmap has more colours than its bits per pixel allow");
        l.tableEntries = coloursUsed != 0 ? coloursUsed : possible;
        if (l.tableEntries * l.entrySize > size - tableAt)
            failCutShort("Bitmap colour table is cut short");
        l.tableOffset = tableAt;
        tableAt += l.tableEntries * l.entrySize;
    }

    const std::uint32_t offset = le32(data + 10);
    if (offset < tableAt || offset > size)
        fail("Bitmap pixel data offset is not valid");
    const std::size_t available = size - offset;
    if (imageSize > available)
        failCutShort();

    l.rowSize = static_cast<std::size_t>((l.width * l.bpp + 31) / 32 * 4);
    if (rle) {
        l.pixelBytes = imageSize != 0 ? imageSize : available;
    } else {
        const std::uint64_t needed = std::uint64_t{l.rowSize} * static_cast<std::uint64_t>(l.height);
        if (needed > available)
            failCutShort();
        l.pixelBytes = static_cast<std::size_t>(needed);
    }
    l.pixelOffset = offset;
    return l;
}

// The colour table spread over all 256 possible indices, so that mapping an
// index needs no bounds check once its row is known to stay below `count`.
struct Palette {
    std::array<std::uint8_t, 256 * 3> bgr{};
    unsigned count = 0;
    bool full = false; // every index the bit depth can express has an entry
};

Palette makePalette(const Layout& l, const std::uint8_t* data)
{
    Palette p;
    p.count = static_cast<unsigned>(l.tableEntries);
    p.full = l.tableEntries == (std::size_t{1} << l.bpp);
    for (std::size_t i = 0; i < l.tableEntries; ++i)
        std::memcpy(&p.bgr[i * 3], data + l.tableOffset + i * l.entrySize, 3); // entries are blue, green, red[, unused]
    return p;
}

void mapIndices(const std::uint8_t* indices, std::size_t n, const Palette& p, std::uint8_t* dst)
{
    if (!p.full) {
        std::uint8_t highest = 0;
        for (std::size_t i = 0; i < n; ++i)
            highest = std::max(highest, indices[i]);
        if (highest >= p.count)
            fail(kNotInTable);
    }
    for (std::size_t i = 0; i < n; ++i)
        std::memcpy(dst + i * 3, &p.bgr[std::size_t{indices[i]} * 3], 3);
}

// Spreads a row of 1- or 4-bit indices to one byte each.
void unpackIndices(const std::uint8_t* src, unsigned bpp, std::size_t width, std::uint8_t* idx)
{
    if (bpp == 1) {
        for (std::size_t x = 0; x < width; ++x)
            idx[x] = (src[x / 8] >> (7 - x % 8)) & 1;
    } else {
        for (std::size_t x = 0; x < width; ++x)
            idx[x] = x % 2 ? src[x / 2] & 0x0F : src[x / 2] >> 4;
    }
}

// One colour channel of a 16- or 32-bit pixel and how its bits scale to 8.
// Scaling rather than shifting makes full intensity 255 at any width (a 5-bit
// 0x1F becomes 255, not 248).
struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint32_t max = 0;
    std::array<std::uint8_t, 256> table{};

    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (m == 0)
            return; // an absent channel reads as 0
        shift = static_cast<unsigned>(std::countr_zero(m));
        max = m >> shift;
        if ((max & (max + 1)) != 0)
            fail("Bitmap has a colour mask that is not valid");
        if (max < table.size()) {
            for (std::uint32_t v = 0; v <= max; ++v)
                table[v] = scale(v);
        }
    }
    std::uint8_t scale(std::uint32_t v) const
    {
        return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max / 2) / max);
    }
    std::uint8_t operator()(std::uint32_t pixel) const
    {
        const std::uint32_t v = (pixel & mask) >> shift;
        return max < table.size() ? table[v] : scale(v);
    }
};

// Runs `convert(sourceRow, pictureRow)` for every stored row in picture order.
template <class Convert>
void eachRow(const Layout& l, const std::uint8_t* data, Picture& out, Convert convert)
{
    for (std::int64_t y = 0; y < l.height; ++y) {
        const std::uint8_t* src = data + l.pixelOffset + l.rowSize * static_cast<std::size_t>(y);
        const auto row = static_cast<int>(l.topDown ? y : l.height - 1 - y);
        convert(src, out.row(row));
    }
}

void decodeRle(const Layout& l, const std::uint8_t* data, const Palette& p, Picture& out)
{
    const std::int64_t w = l.width;
    const std::int64_t h = l.height;
    const bool four = l.compression == kRle4;

    std::uint8_t* top = out.row(0);
    for (std::int64_t x = 0; x < w; ++x)
        std::memcpy(top + x * 3, p.bgr.data(), 3);
    for (int y = 1; y < h; ++y)
        std::memcpy(out.row(y), top, out.stride());

    auto checkIndex = [&p](unsigned index) {
        if (index >= p.count)
            fail(kNotInTable);
    };
    const std::uint8_t* s = data + l.pixelOffset;
    const std::size_t n = l.pixelBytes;
    std::size_t i = 0;
    std::int64_t x = 0;
    std::int64_t y = 0; // counted from the bottom row
    for (;;) {
        if (n - i < 2) {
            // A stream that has ended its last row is complete even without the end mark.
            if (y == h)
                return;
            failCutShort();
        }
        const unsigned count = s[i];
        const unsigned value = s[i + 1];
        i += 2;
        if (count > 0) {
            if (y >= h || count > w - x)
                fail(kOutside);
            const unsigned first = four ? value >> 4 : value;
            const unsigned second = four ? value & 0x0F : value;
            checkIndex(first);
            if (count > 1)
                checkIndex(second);
            std::uint8_t* d = out.row(static_cast<int>(h - 1 - y)) + x * 3;
            for (unsigned k = 0; k < count; ++k)
                std::memcpy(d + k * 3, &p.bgr[(k & 1 ? second : first) * 3], 3);
            x += count;
            continue;
        }
        switch (value) {
        case 0: // end of line
            if (y >= h)
                fail(kOutside);
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return;
        case 2: { // delta: move right and up without setting pixels
            if (n - i < 2)
                failCutShort();
            const std::int64_t dx = s[i];
            const std::int64_t dy = s[i + 1];
            i += 2;
            if (dx > w - x || dy >= h - y)
                fail(kOutside);
            x += dx;
            y += dy;
            break;
        }
        default: { // absolute run of `value` indices, padded to a 16-bit boundary
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            const std::size_t padded = bytes + (bytes & 1);
            if (n - i < padded)
                failCutShort();
            if (y >= h || value > w - x)
                fail(kOutside);
            const std::uint8_t* src = s + i;
            std::uint8_t* d = out.row(static_cast<int>(h - 1 - y)) + x * 3;
            for (unsigned k = 0; k < value; ++k) {
                const unsigned index =
                    four ? (k & 1 ? src[k / 2] & 0x0F : src[k / 2] >> 4) : src[k];
                checkIndex(index);
                std::memcpy(d + k * 3, &p.bgr[index * 3], 3);
            }
            x += value;
            i += padded;
            break;
        }
        }
    }
}


// Room for the headers of any bitmap a program writes. A 24-bit picture whose
// pixels start within it is read straight into the picture's rows.
constexpr std::size_t kHeadSize = 64 * 1024;

// Fills the buffers from the file at `offset`; false when the file ends first.
bool readVectors(int fd, iovec* iov, std::size_t count, off_t offset, const std::string& path)
{
    while (count > 0) {
        const ssize_t n = ::preadv(fd, iov, static_cast<int>(std::min<std::size_t>(count, IOV_MAX)), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failFile("Cannot read ", path);
        }
        if (n == 0)
            return false;
        offset += n;
        auto left = static_cast<std::size_t>(n);
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (left > 0) {
            iov->iov_base = static_cast<std::uint8_t*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return true;
}

std::size_t readAt(int fd, std::uint8_t* data, std::size_t size, off_t offset, const std::string& path)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failFile("Cannot read ", path);
        }
        if (n == 0)
            break; // shrank since fstat: what is there decodes, or fails as cut short
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// Plain 24-bit rows are already the picture's bytes, so they go from the file
// into their rows with no buffer between (the export's hot path: a copy of a
// screenshot through memory costs as much as a good part of its encoding).
// `head` holds the first bytes of a file of `size` bytes, all that the headers
// of such a file take. False when the file is not such a picture.
bool readRowsDirectly(int fd, const std::uint8_t* head, std::size_t headSize, std::size_t size,
                      const std::string& path, Picture& out)
{
    if (headSize < kFileHeaderSize + kInfoHeaderSize || head[0] != 'B' || head[1] != 'M' ||
        le32(head + kFileHeaderSize) < kInfoHeaderSize || le16(head + 28) != 24 || le32(head + 30) != kRgb ||
        le32(head + 10) > headSize)
        return false;
    // Every byte the headers' checks read lies before the pixel data, so within the head.
    const Layout l = parse(head, size);
    out.resize(static_cast<int>(l.width), static_cast<int>(l.height));
    if (out.isEmpty())
        return true;

    const std::size_t rowBytes = out.stride();
    const std::size_t padding = l.rowSize - rowBytes;
    std::uint8_t pad[4];
    std::array<iovec, 1024> iov;
    auto offset = static_cast<off_t>(l.pixelOffset);
    std::int64_t y = 0;
    while (y < l.height) {
        std::size_t n = 0;
        std::size_t bytes = 0;
        for (; y < l.height && n + 2 <= iov.size(); ++y) {
            const auto row = static_cast<int>(l.topDown ? y : l.height - 1 - y);
            iov[n++] = {out.row(row), rowBytes};
            if (padding > 0)
                iov[n++] = {pad, padding};
            bytes += l.rowSize;
        }
        if (!readVectors(fd, iov.data(), n, offset, path))
            failCutShort();
        offset += static_cast<off_t>(bytes);
    }
    return true;
}

// Reads exactly `size` bytes at `offset`; a file that ends first was cut
// short after it was checked.
void readExactly(int fd, std::uint8_t* data, std::size_t size, off_t offset, const std::string& path)
{
    if (readAt(fd, data, size, offset, path) != size)
        failCutShort();
}

// Enough for the headers and colour table of any bitmap a program writes; a
// pixel-data offset beyond it is read up to.
constexpr std::size_t kProbeSize = 4096;

// Rows read from the file per band. 32 rows of a 1920-pixel 24-bit
// screenshot are 180 KiB: they are still in the processor's cache when the
// encoder takes them, and the reads are few and large.
constexpr int kBandRows = 32;

// A colour table as the value blue | green << 8 | red << 16 of each entry,
// for all 256 possible indices, so that mapping needs no bounds check.
// Entries past the table are 0 and never used: the indices of a short table
// are checked before they are mapped.
using Colours = std::array<std::uint32_t, 256>;

void mapRow(const std::uint8_t* idx, std::size_t width, const Colours& colours, std::uint8_t* dst)
{
    std::size_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight pixels are 24 bytes, three 8-byte stores instead of eight
        // 3-byte ones: the mapping of a palette screenshot is a good part of
        // its export.
        for (; x + 8 <= width; x += 8, dst += 24) {
            std::uint64_t c[8];
            for (int k = 0; k < 8; ++k)
                c[k] = colours[idx[x + static_cast<std::size_t>(k)]];
            const std::uint64_t first = c[0] | c[1] << 24 | c[2] << 48;
            const std::uint64_t second = c[2] >> 16 | c[3] << 8 | c[4] << 32 | c[5] << 56;
            const std::uint64_t third = c[5] >> 8 | c[6] << 16 | c[7] << 40;
            // Three stores of their own: one 24-byte copy would be merged
            // into wider loads of what was just stored, which stalls.
            std::memcpy(dst, &first, 8);
            std::memcpy(dst + 8, &second, 8);
            std::memcpy(dst + 16, &third, 8);
        }
    }
    for (; x < width; ++x, dst += 3) {
        const std::uint32_t c = colours[idx[x]];
        dst[0] = static_cast<std::uint8_t>(c);
        dst[1] = static_cast<std::uint8_t>(c >> 8);
        dst[2] = static_cast<std::uint8_t>(c >> 16);
    }
}

// Each pixel's 4-byte copy writes one byte past it, so rows written this way
// have a byte of room after their last pixel and are written left to right.
void dropFourthBytes(const std::uint8_t* src, std::size_t width, std::uint8_t* dst)
{
    for (std::size_t x = 0; x < width; ++x)
        std::memcpy(dst + x * 3, src + x * 4, 4);
}

} // namespace

// The rows of the file that open() checked. Plain 24-bit rows go out where
// the band read put them, only their padding left behind; every other depth
// is converted into a band of packed rows.
class BmpReader::Rows final : public RowSource {
public:
    enum class Kind { Empty, Decoded, Bgr, Indexed, Bgrx, Masked16, Masked32 };

    ~Rows() override { close(); }

    int width() const override { return width_; }
    int height() const override { return height_; }

    int nextRows(const std::uint8_t** rows, int max) override
    {
        if (kind == Kind::Decoded)
            return decoded->nextRows(rows, max);
        const int n = kind == Kind::Empty ? 0 : std::min({max, kBandRows, height_ - next});
        if (n <= 0)
            return 0;
        // The band's rows lie together in the file, from its bottom row up
        // unless the file is stored top-down.
        const auto first = static_cast<std::size_t>(topDown ? next : height_ - next - n);
        const std::uint8_t* src = readBand(first, n);
        // Checked when opened; a different index now means the file changed since.
        if (shortTable && highestIndex(src, n) >= tableEntries)
            fail(kNotInTable);
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* in = src + rowSize * static_cast<std::size_t>(topDown ? i : n - 1 - i);
            if (kind == Kind::Bgr) {
                rows[i] = in;
                continue;
            }
            std::uint8_t* out = band.data() + bandStride * static_cast<std::size_t>(i);
            convert(in, out);
            rows[i] = out;
        }
        next += n;
        return n;
    }

    // Reads `n` stored rows from `first` on, counted from the file's first row.
    const std::uint8_t* readBand(std::size_t first, int n)
    {
        read(raw.data(), rowSize * static_cast<std::size_t>(n), pixelOffset + first * rowSize);
        return raw.data();
    }

    // Every byte that goes into the picture comes through here, so that
    // what was read can be told from a later version of the file.
    void read(std::uint8_t* data, std::size_t size, std::size_t offset)
    {
        readExactly(file.get(), data, size, static_cast<off_t>(offset), path);
        content.add(offset, data, size);
    }

    unsigned highestIndex(const std::uint8_t* stored, int n)
    {
        const auto w = static_cast<std::size_t>(width_);
        std::uint8_t highest = 0;
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* row = stored + rowSize * static_cast<std::size_t>(i);
            if (bpp != 8) {
                unpackIndices(row, bpp, w, indices.data());
                row = indices.data();
            }
            for (std::size_t x = 0; x < w; ++x)
                highest = std::max(highest, row[x]);
        }
        return highest;
    }

    void convert(const std::uint8_t* in, std::uint8_t* out)
    {
        const auto w = static_cast<std::size_t>(width_);
        switch (kind) {
        case Kind::Indexed:
            if (bpp == 8) {
                mapRow(in, w, colours, out);
            } else {
                unpackIndices(in, bpp, w, indices.data());
                mapRow(indices.data(), w, colours, out);
            }
            break;
        case Kind::Bgrx:
            dropFourthBytes(in, w, out);
            break;
        case Kind::Masked16:
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint32_t v = le16(in + x * 2);
                out[x * 3] = blue(v);
                out[x * 3 + 1] = green(v);
                out[x * 3 + 2] = red(v);
            }
            break;
        case Kind::Masked32:
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint32_t v = le32(in + x * 4);
                out[x * 3] = blue(v);
                out[x * 3 + 1] = green(v);
                out[x * 3 + 2] = red(v);
            }
            break;
        default:
            break;
        }
    }

    void close() { file.reset(); }

    void reset(const std::string& newPath)
    {
        close();
        path = newPath;
        kind = Kind::Empty;
        width_ = 0;
        height_ = 0;
        next = 0;
        stamp = FileStamp{};
        content.reset();
        shortTable = false;
        decoded.reset();
    }

    Kind kind = Kind::Empty;
    FileDescriptor file;
    std::string path;
    FileStamp stamp;
    ContentHasher content;
    int width_ = 0;
    int height_ = 0;
    int next = 0; // the next picture row handed out
    bool topDown = false;
    unsigned bpp = 0;
    std::size_t rowSize = 0;
    std::size_t pixelOffset = 0;
    Colours colours{};
    Channel red{0};
    Channel green{0};
    Channel blue{0};
    std::vector<std::uint8_t> raw;   // one band's rows as stored
    std::vector<std::uint8_t> band;  // one band's rows converted
    std::size_t bandStride = 0;
    std::vector<std::uint8_t> indices;
    unsigned tableEntries = 0;
    bool shortTable = false; // fewer colours than the depth can index: indices need checking
    Picture picture;
    std::optional<PictureRows> decoded;
};

BmpReader::BmpReader() = default;
BmpReader::~BmpReader() = default;

RowSource& BmpReader::open(const std::string& path)
{
    if (!rows_)
        rows_ = std::make_unique<Rows>();
    try {
        openRows(path);
    } catch (...) {
        rows_->reset({});
        throw;
    }
    return *rows_;
}

void BmpReader::openRows(const std::string& path)
{
    Rows& r = *rows_;
    r.reset(path);

    // Non-blocking for the same reason as in readFile.
    r.file.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!r.file.isOpen())
        failFile("Cannot open ", path);
    struct stat st {};
    if (::fstat(r.file.get(), &st) != 0)
        failFile("Cannot read ", path);
    if (!S_ISREG(st.st_mode))
        failNotRegular(path);
    if (st.st_size > kMaxFileSize)
        throw InvalidBitmapError("File is too large for a bitmap: " + path);
    r.stamp = FileStamp::of(st);
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size == 0)
        return;

    // Everything before the pixel data, which parse() needs.
    std::size_t head = std::min(size, kProbeSize);
    if (file_.size() < head)
        file_.resize(head);
    r.read(file_.data(), head, 0);
    if (head >= kFileHeaderSize && head < size) {
        const std::size_t offset = le32(file_.data() + 10);
        if (offset > head && offset <= size) {
            if (file_.size() < offset)
                file_.resize(offset);
            r.read(file_.data() + head, offset - head, head);
            head = offset;
        }
    }
    const std::uint8_t* data = file_.data();
    const Layout l = parse(data, size);

    if (l.compression == kRle8 || l.compression == kRle4) {
        if (file_.size() < size)
            file_.resize(size);
        r.read(file_.data() + head, size - head, head);
        decode(file_.data(), size, r.picture);
        r.decoded.emplace(r.picture);
        r.kind = Rows::Kind::Decoded;
        r.width_ = r.picture.width();
        r.height_ = r.picture.height();
        return;
    }

    r.width_ = static_cast<int>(l.width);
    r.height_ = static_cast<int>(l.height);
    if (r.width_ == 0 || r.height_ == 0)
        return;
    r.topDown = l.topDown;
    r.bpp = l.bpp;
    r.rowSize = l.rowSize;
    r.pixelOffset = l.pixelOffset;
    const auto width = static_cast<std::size_t>(l.width);

    const std::size_t bandRows = std::min<std::size_t>(kBandRows, static_cast<std::size_t>(l.height));
    if (r.raw.size() < l.rowSize * bandRows)
        r.raw.resize(l.rowSize * bandRows);

    switch (l.bpp) {
    case 1:
    case 4:
    case 8:
        r.colours.fill(0);
        for (std::size_t i = 0; i < l.tableEntries; ++i) {
            const std::uint8_t* e = data + l.tableOffset + i * l.entrySize; // blue, green, red
            r.colours[i] = std::uint32_t{e[0]} | std::uint32_t{e[1]} << 8 | std::uint32_t{e[2]} << 16;
        }
        if (r.indices.size() < width)
            r.indices.resize(width);
        r.kind = Rows::Kind::Indexed;
        r.tableEntries = static_cast<unsigned>(l.tableEntries);
        r.shortTable = l.tableEntries < (std::size_t{1} << l.bpp);
        if (r.shortTable) {
            // An index beyond a short table shows only in the pixels, and the
            // file must fail before anything is made from it: one pass over
            // them now, band by band, and each band is checked again when it
            // is read for the encoder.
            for (std::int64_t y = 0; y < l.height; y += kBandRows) {
                const int n = static_cast<int>(std::min<std::int64_t>(kBandRows, l.height - y));
                if (r.highestIndex(r.readBand(static_cast<std::size_t>(y), n), n) >= r.tableEntries)
                    fail(kNotInTable);
            }
        }
        break;
    case 16:
        r.red = Channel(l.masks[0]);
        r.green = Channel(l.masks[1]);
        r.blue = Channel(l.masks[2]);
        r.kind = Rows::Kind::Masked16;
        break;
    case 24:
        r.kind = Rows::Kind::Bgr;
        break;
    case 32:
        if (l.masks == std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF}) {
            r.kind = Rows::Kind::Bgrx;
        } else {
            r.red = Channel(l.masks[0]);
            r.green = Channel(l.masks[1]);
            r.blue = Channel(l.masks[2]);
            r.kind = Rows::Kind::Masked32;
        }
        break;
    }

    if (r.kind != Rows::Kind::Bgr) {
        // Room for the byte that a four-byte copy writes past a row's last pixel.
        r.bandStride = (width * 3 + 1 + 63) / 64 * 64;
        if (r.band.size() < r.bandStride * bandRows)
            r.band.resize(r.bandStride * bandRows);
    }
}

bool BmpReader::unchangedSinceOpened() const
{
    struct stat st {};
    return rows_ && rows_->file.isOpen() && ::fstat(rows_->file.get(), &st) == 0 && FileStamp::of(st) == rows_->stamp;
}

ContentDigest BmpReader::content()
{
    if (!rows_ || !rows_->file.isOpen())
        return {};
    return rows_->content.finish(rows_->file.get(), static_cast<std::uint64_t>(rows_->stamp.size));
}

const FileStamp& BmpReader::opened() const
{
    static const FileStamp none;
    return rows_ ? rows_->stamp : none;
}

void BmpReader::close()
{
    if (rows_)
        rows_->close();
}

void BmpReader::readFile(const std::string& path, Picture& out)
{
    // Non-blocking, so that a FIFO given a .bmp name fails below instead of
    // waiting for a writer; reads of a regular file are not affected.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        failFile("Cannot open ", path);
    const FileDescriptor guard(fd);

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        failFile("Cannot read ", path);
    if (!S_ISREG(st.st_mode))
        failNotRegular(path);
    if (st.st_size > kMaxFileSize)
        throw InvalidBitmapError("File is too large for a bitmap: " + path);
    const auto size = static_cast<std::size_t>(st.st_size);

    const std::size_t headSize = std::min(size, kHeadSize);
    if (file_.size() < headSize)
        file_.resize(headSize);
    std::size_t got = readAt(fd, file_.data(), headSize, 0, path);
    if (got == headSize && headSize < size) {
        if (readRowsDirectly(fd, file_.data(), headSize, size, path, out))
            return;
        if (file_.size() < size)
            file_.resize(size);
        got += readAt(fd, file_.data() + got, size - got, static_cast<off_t>(got), path);
    }
    decode(file_.data(), got, out);
}

void BmpReader::decode(const std::uint8_t* data, std::size_t size, Picture& out)
{
    if (size == 0) {
        out.clear();
        return;
    }
    const Layout l = parse(data, size);
    out.resize(static_cast<int>(l.width), static_cast<int>(l.height));
    if (out.isEmpty())
        return;

    const auto width = static_cast<std::size_t>(l.width);
    if (l.compression == kRle8 || l.compression == kRle4) {
        decodeRle(l, data, makePalette(l, data), out);
        return;
    }
    switch (l.bpp) {
    case 1:
    case 4: {
        const Palette p = makePalette(l, data);
        if (indices_.size() < width)
            indices_.resize(width);
        std::uint8_t* idx = indices_.data();
        const unsigned bpp = l.bpp;
        eachRow(l, data, out, [&](const std::uint8_t* src, std::uint8_t* dst) {
            unpackIndices(src, bpp, width, idx);
            mapIndices(idx, width, p, dst);
        });
        break;
    }
    case 8: {
        const Palette p = makePalette(l, data);
        eachRow(l, data, out, [&](const std::uint8_t* src, std::uint8_t* dst) { mapIndices(src, width, p, dst); });
        break;
    }
    case 24:
        eachRow(l, data, out, [&](const std::uint8_t* src, std::uint8_t* dst) { std::memcpy(dst, src, width * 3); });
        break;
    case 16: {
        const Channel r(l.masks[0]), g(l.masks[1]), b(l.masks[2]);
        eachRow(l, data, out, [&](const std::uint8_t* src, std::uint8_t* dst) {
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint32_t v = le16(src + x * 2);
                dst[x * 3] = b(v);
                dst[x * 3 + 1] = g(v);
                dst[x * 3 + 2] = r(v);
            }
        });
        break;
    }
    case 32:
        if (l.masks == std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF}) {
            eachRow(l, data, out, [&](const std::uint8_t* src, std::uint8_t* dst) {
                for (std::size_t x = 0; x < width; ++x)
                    std::memcpy(dst + x * 3, src + x * 4, 3);
            });
        } else {
            const Channel r(l.masks[0]), g(l.masks[1]), b(l.masks[2]);
            eachRow(l, data, out, [&](const std::uint8_t* src, std::uint8_t* dst) {
                for (std::size_t x = 0; x < width; ++x) {
                    const std::uint32_t v = le32(src + x * 4);
                    dst[x * 3] = b(v);
                    dst[x * 3 + 1] = g(v);
                    dst[x * 3 + 2] = r(v);
                }
            });
        }
        break;
    }
}

} // namespace vistrel
