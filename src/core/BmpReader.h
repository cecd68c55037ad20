// Reads BMP screenshots into a 24-bit Picture, or, for the export, hands out
// their rows a band at a time without holding the whole picture.
//
// Accepted: a zero-length file (an empty picture); otherwise "BM", an OS/2 core
// header or an info header of 40 bytes or more, one plane, 1/4/8 bits per pixel
// with a colour table, 16 and 32 bits (plain or with red, green and blue bit
// masks), 24 bits, RLE8 and RLE4, rows bottom-up or top-down.
//
// Every file is treated as hostile: sizes, offsets and counts are checked
// before use, the picture is capped before anything is allocated, and a file
// whose pixel data is shorter than its headers declare fails instead of
// decoding with a black tail, because on Linux that is how a screenshot looks
// while the game is still writing it.
//
// Choices where the format leaves room:
// - A pixel index beyond the colour table fails the file; nothing is read
//   outside the table.
// - Pixels an RLE stream never sets get colour 0 of the table.
// - An RLE run or delta that would leave the picture fails the file.
// - Width 0 or height 0 in a valid file gives an empty picture that keeps
//   the other side, so the size shows as e.g. "0 x 480".
#pragma once

#include "core/ContentDigest.h"
#include "core/FileStamp.h"
#include "core/Picture.h"
#include "core/RowSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

class BmpReader {
public:
    // Limits for a decoded picture. They bound what a tiny hostile file can
    // make us allocate (64 Mi pixels are 192 MiB of 24-bit rows) while leaving
    // every real screen size far inside.
    static constexpr std::int64_t kMaxSide = 32768;
    static constexpr std::int64_t kMaxPixels = std::int64_t{64} << 20;
    // Largest file read at all: the biggest picture at 32 bits plus headroom.
    static constexpr std::int64_t kMaxFileSize = std::int64_t{512} << 20;

    BmpReader();
    ~BmpReader();
    BmpReader(const BmpReader&) = delete;
    BmpReader& operator=(const BmpReader&) = delete;

    // Reads the whole picture, through the same checks and conversions as
    // open() and its rows; plain 24-bit rows go straight from the file into
    // the picture. Throws InvalidBitmapError when the file cannot be opened
    // or read, or is not a bitmap we accept. Leaves a source from open() as
    // it is.
    void readFile(const std::string& path, Picture& out);

    // Decodes a BMP file held in memory. Throws InvalidBitmapError on any
    // fault. After a failure `out` holds unspecified pixels and size: a caller
    // that must keep showing its previous picture decodes into another one.
    void decode(const std::uint8_t* data, std::size_t size, Picture& out);

    // Opens a screenshot to be read row by row, and checks everything about
    // it that can fail before handing out a row: the headers, that the file
    // holds all the pixel data they declare, the colour masks, and for a
    // colour table shorter than its depth allows, every index. Throws
    // InvalidBitmapError as readFile does, for the same files.
    //
    // The rows then come from the file in bands as they are asked for, top
    // row first, and the file stays open until close() or the next open().
    // A row is never made up: a file cut shorter after it was opened makes
    // nextRows() throw InvalidBitmapError("Bitmap data is cut short"), and
    // one whose indices no longer fit its short table throws the colour
    // table's error. A compressed picture is decoded whole here and handed
    // out from memory. The source belongs to the reader and serves until the
    // next open().
    RowSource& open(const std::string& path);
    // What the opened file was when open() looked at it.
    const FileStamp& opened() const;
    // Whether the open file is still as it was when opened: a file written
    // to while its rows were read may have given rows of two versions.
    bool unchangedSinceOpened() const;
    // What the open file's bytes were as they were read, the few bytes no
    // row needed read now; empty when that fails.
    ContentDigest content();
    void close();

private:
    class Rows;
    void openRows(const std::string& path);
    void readWhole(Rows& rows, const std::uint8_t* data, std::size_t size, Picture& out);

    std::vector<std::uint8_t> file_;  // the headers, or a compressed file whole
    std::unique_ptr<Rows> rows_;      // the source open() hands out
    std::unique_ptr<Rows> whole_;     // for readFile() and decode()
};

} // namespace vistrel
