// Turns pictures into baseline JFIF streams with fixed settings (quality 90,
// the library's defaults otherwise). One encoder serves a whole export batch:
// the compression object and the output buffer are made once and reused, so
// encoding a batch of same-sized screenshots allocates nothing per picture
// once the buffer has grown to fit. An output buffer of a few megabytes at
// most is also passed on to the next encoder made, so that the next batch
// starts with it. Writing the bytes to a file is left to the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vistrel {

class Picture;
class RowSource;

class JpegEncoder {
public:
    // Throws EncoderError when the library cannot set up its object.
    JpegEncoder();
    ~JpegEncoder();
    // libjpeg keeps pointers into the object, so it stays where it was made.
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // Returns the complete JPEG stream, valid until the next call. A picture
    // of width or height 0 gives no bytes. Throws EncoderError on a library
    // failure; the encoder stays usable for the next picture.
    const std::vector<std::uint8_t>& encode(const Picture& picture);

    // The same, with the rows taken from `rows` as the library needs them, so
    // that a screenshot need not be held whole in memory; gives the same
    // bytes as encoding a picture of those rows. Whatever the source throws
    // passes through after the encoder has been made ready for the next
    // picture.
    const std::vector<std::uint8_t>& encode(RowSource& rows);

private:
    struct State;
    std::vector<std::uint8_t> output_;
    std::unique_ptr<State> state_;
};

} // namespace vistrel
