// Decodes a JPEG stream held in memory, such as the artwork that the splash
// and About windows carry as resources, into a picture with the BMP byte
// order (blue, green, red), top row first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel {

class Picture;

// Pictures with more pixels than this are refused before any pixel memory is
// taken: a stream's header can claim up to 65500 x 65500.
inline constexpr std::uint64_t kMaxJpegPixels = std::uint64_t{1} << 26;

// Throws EncoderError when the library fails on the stream, which includes a
// stream cut short or with corrupt data, and Error when the picture is larger
// than kMaxJpegPixels. On failure `out` is left empty.
void decodeJpeg(const std::uint8_t* data, std::size_t size, Picture& out);

} // namespace vistrel
