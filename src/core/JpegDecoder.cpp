#include "core/JpegDecoder.h"

#include "core/Errors.h"
#include "core/JpegErrorManager.h"
#include "core/Picture.h"

#include <algorithm>
#include <csetjmp>
#include <string>

namespace vistrel {

namespace {

constexpr JDIMENSION kRowsPerCall = 16;

struct Decompression {
    Decompression() { cinfo.err = &errors.pub; }
    ~Decompression() { jpeg_destroy_decompress(&cinfo); }
    Decompression(const Decompression&) = delete;
    Decompression& operator=(const Decompression&) = delete;

    // Strict: a cut-short stream would otherwise decode with a grey remainder.
    JpegErrorManager errors{JpegErrorManager::Warnings::Fail};
    jpeg_decompress_struct cinfo{};
};

// The functions below hold the setjmp: nothing in them has a destructor.

bool readHeader(Decompression& d, const std::uint8_t* data, std::size_t size)
{
    if (setjmp(d.errors.jump))
        return false;
    jpeg_create_decompress(&d.cinfo);
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.cinfo, TRUE);
    return true;
}

bool startPixels(Decompression& d)
{
    if (setjmp(d.errors.jump))
        return false;
    d.cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d.cinfo);
    return true;
}

bool readPixels(Decompression& d, Picture& out)
{
    if (setjmp(d.errors.jump))
        return false;
    JSAMPROW rows[kRowsPerCall];
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const JDIMENSION first = d.cinfo.output_scanline;
        const JDIMENSION count = std::min(kRowsPerCall, d.cinfo.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = out.row(static_cast<int>(first + i));
        jpeg_read_scanlines(&d.cinfo, rows, count);
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

} // namespace

void decodeJpeg(const std::uint8_t* data, std::size_t size, Picture& out)
{
    out.clear();
    // jpeg_mem_src takes an unsigned long, which is narrower than size_t on some targets.
    if constexpr (sizeof(std::size_t) > sizeof(unsigned long)) {
        if (size > static_cast<std::size_t>(static_cast<unsigned long>(-1)))
            throw Error("JPEG stream too large");
    }

    Decompression d;
    if (!readHeader(d, data, size))
        throw EncoderError("JPEG decoder: " + d.errors.text());

    const std::uint64_t width = d.cinfo.image_width;
    const std::uint64_t height = d.cinfo.image_height;
    if (width * height > kMaxJpegPixels)
        throw Error("JPEG picture too large: " + std::to_string(width) + " x " + std::to_string(height));

    if (!startPixels(d))
        throw EncoderError("JPEG decoder: " + d.errors.text());
    // At full scale the output has the header's size; the rows below rely on it.
    if (d.cinfo.output_width != width || d.cinfo.output_height != height || d.cinfo.output_components != 3)
        throw Error("JPEG decoder: unexpected output layout");

    try {
        out.resize(static_cast<int>(width), static_cast<int>(height));
    } catch (...) {
        // Picture::resize sets the size before it allocates.
        out.clear();
        throw;
    }
    if (!readPixels(d, out)) {
        out.clear();
        throw EncoderError("JPEG decoder: " + d.errors.text());
    }
}

} // namespace vistrel
