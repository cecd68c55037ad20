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

void putColour(std::uint8_t* dst, std::uint32_t c)
{
    dst[0] = static_cast<std::uint8_t>(c);
    dst[1] = static_cast<std::uint8_t>(c >> 8);
    dst[2] = static_cast<std::uint8_t>(c >> 16);
}

Colours coloursOf(const Layout& l, const std::uint8_t* data)
{
    Colours colours{};
    for (std::size_t i = 0; i < l.tableEntries; ++i) {
        const std::uint8_t* e = data + l.tableOffset + i * l.entrySize; // blue, green, red
        colours[i] = std::uint32_t{e[0]} | std::uint32_t{e[1]} << 8 | std::uint32_t{e[2]} << 16;
    }
    return colours;
}

// Each pixel but the last is copied as four bytes, which is faster than
// three; the last one's fourth byte would land past the row.
void dropFourthBytes(const std::uint8_t* src, std::size_t width, std::uint8_t* dst)
{
    std::size_t x = 0;
    for (; x + 1 < width; ++x)
        std::memcpy(dst + x * 3, src + x * 4, 4);
    if (x < width)
        std::memcpy(dst + x * 3, src + x * 4, 3);
}

// Decodes RLE8 or RLE4 data into `out`, already sized to the picture;
// `data` holds the whole file.
void decodeRle(const Layout& l, const std::uint8_t* data, const Colours& colours, Picture& out)
{
    const std::int64_t w = l.width;
    const std::int64_t h = l.height;
    const bool four = l.compression == kRle4;

    std::uint8_t* top = out.row(0);
    for (std::int64_t x = 0; x < w; ++x)
        putColour(top + x * 3, colours[0]);
    for (int y = 1; y < h; ++y)
        std::memcpy(out.row(y), top, out.stride());

    auto checkIndex = [&l](unsigned index) {
        if (index >= l.tableEntries)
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
                putColour(d + k * 3, colours[k & 1 ? second : first]);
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
                putColour(d + k * 3, colours[index]);
            }
            x += value;
            i += padded;
            break;
        }
        }
    }
}

// Sizes `out` to the picture and decodes the compressed data of a whole file
// into it.
void decodeCompressed(const Layout& l, const std::uint8_t* data, Picture& out)
{
    out.resize(static_cast<int>(l.width), static_cast<int>(l.height));
    if (!out.isEmpty())
        decodeRle(l, data, coloursOf(l, data), out);
}

} // namespace

// The pixel data of a checked bitmap, row by row: from a file opened here,
// or from a whole file in memory. Every depth goes through it, whether its
// rows are handed out a band at a time (open()) or put into a picture
// (readFile(), decode()); compressed data alone is decoded whole first.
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
        const std::uint8_t* src = checkedBand(next, n);
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* in = storedRow(src, i, n);
            if (kind == Kind::Bgr) {
                // Plain 24-bit rows go out where the band read put them,
                // only their padding left behind.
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

    // Puts every row into `out`, already sized to the picture.
    void readAll(Picture& out)
    {
        if (kind == Kind::Empty)
            return;
        if (kind == Kind::Bgr) {
            copyBgrInto(out);
            return;
        }
        for (int y = 0; y < height_; y += kBandRows) {
            const int n = std::min(kBandRows, height_ - y);
            const std::uint8_t* src = checkedBand(y, n);
            for (int i = 0; i < n; ++i)
                convert(storedRow(src, i, n), out.row(y + i));
        }
    }

    // Opens the file, checks what it is, and reads the bytes before its
    // pixel data into `head`. Returns the file's size.
    std::size_t openFile(const std::string& newPath, std::vector<std::uint8_t>& head)
    {
        reset(newPath);
        // Non-blocking, so that a FIFO given a .bmp name fails below instead
        // of waiting for a writer; reads of a regular file are not affected.
        file.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!file.isOpen())
            failFile("Cannot open ", path);
        struct stat st {};
        if (::fstat(file.get(), &st) != 0)
            failFile("Cannot read ", path);
        if (!S_ISREG(st.st_mode))
            failNotRegular(path);
        if (st.st_size > kMaxFileSize)
            throw InvalidBitmapError("File is too large for a bitmap: " + path);
        stamp = FileStamp::of(st);
        const auto size = static_cast<std::size_t>(st.st_size);

        headBytes = std::min(size, kProbeSize);
        if (head.size() < headBytes)
            head.resize(headBytes);
        read(head.data(), headBytes, 0);
        if (headBytes >= kFileHeaderSize && headBytes < size) {
            const std::size_t offset = le32(head.data() + 10);
            if (offset > headBytes && offset <= size) {
                if (head.size() < offset)
                    head.resize(offset);
                read(head.data() + headBytes, offset - headBytes, headBytes);
                headBytes = offset;
            }
        }
        return size;
    }

    // Reads the rest of the open file after what openFile() read, for data
    // that is decoded whole.
    void readRest(std::vector<std::uint8_t>& whole, std::size_t size)
    {
        if (whole.size() < size)
            whole.resize(size);
        read(whole.data() + headBytes, size - headBytes, headBytes);
    }

    // Prepares the rows of uncompressed pixel data. `data` holds at least
    // the bytes before the pixel data; from memory, all of them. For rows
    // handed out, a short colour table's indices are all checked now: the
    // file must fail before anything is made from it.
    void setUp(const Layout& l, const std::uint8_t* data, bool handedOut)
    {
        width_ = static_cast<int>(l.width);
        height_ = static_cast<int>(l.height);
        if (width_ == 0 || height_ == 0)
            return;
        topDown = l.topDown;
        bpp = l.bpp;
        rowSize = l.rowSize;
        pixelOffset = l.pixelOffset;
        const auto width = static_cast<std::size_t>(l.width);

        const std::size_t bandRows = std::min<std::size_t>(kBandRows, static_cast<std::size_t>(l.height));
        if (memory == nullptr && raw.size() < l.rowSize * bandRows)
            raw.resize(l.rowSize * bandRows);

        switch (l.bpp) {
        case 1:
        case 4:
        case 8:
            colours = coloursOf(l, data);
            if (indices.size() < width)
                indices.resize(width);
            kind = Kind::Indexed;
            tableEntries = static_cast<unsigned>(l.tableEntries);
            shortTable = l.tableEntries < (std::size_t{1} << l.bpp);
            break;
        case 16:
            setMasks(l.masks);
            kind = Kind::Masked16;
            break;
        case 24:
            kind = Kind::Bgr;
            break;
        case 32:
            if (l.masks == std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF}) {
                kind = Kind::Bgrx;
            } else {
                setMasks(l.masks);
                kind = Kind::Masked32;
            }
            break;
        }
        if (!handedOut)
            return;

        // An index beyond a short table shows only in the pixels: one pass
        // over them now, band by band, and each band is checked again when
        // it is read for the encoder.
        if (shortTable) {
            for (int y = 0; y < height_; y += kBandRows)
                (void)checkedBand(y, std::min(kBandRows, height_ - y));
        }
        if (kind != Kind::Bgr) {
            bandStride = (width * 3 + 63) / 64 * 64;
            if (band.size() < bandStride * bandRows)
                band.resize(bandStride * bandRows);
        }
    }

    // Hands out the rows of `picture`, which holds the decoded file.
    void handOutPicture()
    {
        decoded.emplace(picture);
        kind = Kind::Decoded;
        width_ = picture.width();
        height_ = picture.height();
    }

    void close() { file.reset(); }

    void reset(const std::string& newPath)
    {
        close();
        path = newPath;
        memory = nullptr;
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
    const std::uint8_t* memory = nullptr; // the whole file, when decoding from memory
    std::string path;
    FileStamp stamp;
    ContentHasher content;
    Picture picture;
    std::optional<PictureRows> decoded;

private:
    void setMasks(const std::array<std::uint32_t, 3>& masks)
    {
        red = Channel(masks[0]);
        green = Channel(masks[1]);
        blue = Channel(masks[2]);
    }

    // The stored rows of the `n` picture rows from `y` on, whose indices,
    // where the table is short, all lie in it. A different index than when
    // the file was opened means it changed since.
    const std::uint8_t* checkedBand(int y, int n)
    {
        // The band's rows lie together in the file, from its bottom row up
        // unless the file is stored top-down.
        const auto first = static_cast<std::size_t>(topDown ? y : height_ - y - n);
        const std::uint8_t* src = nullptr;
        if (memory != nullptr) {
            src = memory + pixelOffset + first * rowSize;
        } else {
            read(raw.data(), rowSize * static_cast<std::size_t>(n), pixelOffset + first * rowSize);
            src = raw.data();
        }
        if (shortTable && highestIndex(src, n) >= tableEntries)
            fail(kNotInTable);
        return src;
    }

    // Picture row `i` of a band of `n` stored rows.
    const std::uint8_t* storedRow(const std::uint8_t* stored, int i, int n) const
    {
        return stored + rowSize * static_cast<std::size_t>(topDown ? i : n - 1 - i);
    }

    // Every byte that goes into the picture comes through here, so that
    // what was read can be told from a later version of the file.
    void read(std::uint8_t* data, std::size_t size, std::size_t offset)
    {
        readExactly(file.get(), data, size, static_cast<off_t>(offset), path);
        content.add(offset, data, size);
    }

    // Plain 24-bit rows are already the picture's bytes, so they go from the
    // file into their rows with no buffer between, and from memory in the
    // order they are stored.
    void copyBgrInto(Picture& out)
    {
        if (memory != nullptr) {
            for (int y = 0; y < height_; ++y)
                std::memcpy(out.row(topDown ? y : height_ - 1 - y),
                            memory + pixelOffset + rowSize * static_cast<std::size_t>(y), out.stride());
            return;
        }
        const std::size_t rowBytes = out.stride();
        const std::size_t padding = rowSize - rowBytes;
        std::uint8_t pad[4];
        std::array<iovec, 1024> iov;
        auto offset = static_cast<off_t>(pixelOffset);
        int y = 0;
        while (y < height_) {
            std::size_t n = 0;
            std::size_t bytes = 0;
            for (; y < height_ && n + 2 <= iov.size(); ++y) {
                iov[n++] = {out.row(topDown ? y : height_ - 1 - y), rowBytes};
                if (padding > 0)
                    iov[n++] = {pad, padding};
                bytes += rowSize;
            }
            if (!readVectors(file.get(), iov.data(), n, offset, path))
                failCutShort();
            offset += static_cast<off_t>(bytes);
        }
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

    // Writes exactly the row's width * 3 bytes.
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

    std::size_t headBytes = 0; // what openFile() read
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
    const std::size_t size = r.openFile(path, file_);
    if (size == 0)
        return;
    const Layout l = parse(file_.data(), size);
    if (l.compression == kRle8 || l.compression == kRle4) {
        r.readRest(file_, size);
        decodeCompressed(l, file_.data(), r.picture);
        r.handOutPicture();
        return;
    }
    r.setUp(l, file_.data(), true);
}

void BmpReader::readFile(const std::string& path, Picture& out)
{
    if (!whole_)
        whole_ = std::make_unique<Rows>();
    Rows& r = *whole_;
    try {
        const std::size_t size = r.openFile(path, file_);
        readWhole(r, size == 0 ? nullptr : file_.data(), size, out);
    } catch (...) {
        r.reset({});
        throw;
    }
    r.reset({});
}

void BmpReader::decode(const std::uint8_t* data, std::size_t size, Picture& out)
{
    if (!whole_)
        whole_ = std::make_unique<Rows>();
    Rows& r = *whole_;
    r.reset({});
    r.memory = data;
    try {
        readWhole(r, data, size, out);
    } catch (...) {
        r.reset({});
        throw;
    }
    r.reset({});
}

// `data` holds the whole file when the rows come from memory, else its bytes
// before the pixel data.
void BmpReader::readWhole(Rows& r, const std::uint8_t* data, std::size_t size, Picture& out)
{
    if (size == 0) {
        out.clear();
        return;
    }
    const Layout l = parse(data, size);
    if (l.compression == kRle8 || l.compression == kRle4) {
        if (r.memory == nullptr) {
            r.readRest(file_, size);
            data = file_.data();
        }
        decodeCompressed(l, data, out);
        return;
    }
    out.resize(static_cast<int>(l.width), static_cast<int>(l.height));
    r.setUp(l, data, false);
    r.readAll(out);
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

} // namespace vistrel
