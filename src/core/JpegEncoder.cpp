#include "core/JpegEncoder.h"

#include "core/Errors.h"
#include "core/JpegErrorManager.h"
#include "core/Picture.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <exception>
#include <type_traits>

#include <jerror.h>

namespace vistrel {

namespace {

// Room reserved before the first picture; later pictures start from whatever
// the largest earlier one needed.
constexpr std::size_t kInitialOutputSize = 64 * 1024;

// Rows handed to the library per call: two MCU rows of 2x2-subsampled data.
constexpr JDIMENSION kRowsPerCall = 32;

// A destination that writes straight into the encoder's vector. The vector's
// size serves as the room while encoding and is cut to the stream's length at
// the end, so its capacity survives from one picture to the next.
struct VectorDestination {
    jpeg_destination_mgr pub; // first: libjpeg hands back its address
    std::vector<std::uint8_t>* buffer;
};
static_assert(std::is_standard_layout_v<VectorDestination>);

VectorDestination& destinationOf(j_compress_ptr cinfo)
{
    return *reinterpret_cast<VectorDestination*>(cinfo->dest);
}

void initDestination(j_compress_ptr cinfo)
{
    auto& dest = destinationOf(cinfo);
    dest.pub.next_output_byte = dest.buffer->data();
    dest.pub.free_in_buffer = dest.buffer->size();
}

// Doubles the room. Nothing may throw through libjpeg's C frames, so an
// allocation failure becomes a library error.
boolean growDestination(j_compress_ptr cinfo)
{
    auto& dest = destinationOf(cinfo);
    auto& buffer = *dest.buffer;
    const std::size_t used = buffer.size();
    bool grown = false;
    try {
        buffer.resize(std::max<std::size_t>(used * 2, kInitialOutputSize));
        grown = true;
    } catch (const std::exception&) {
    }
    if (!grown) {
        cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
        cinfo->err->msg_parm.i[0] = 0;
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    }
    dest.pub.next_output_byte = buffer.data() + used;
    dest.pub.free_in_buffer = buffer.size() - used;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
    auto& dest = destinationOf(cinfo);
    dest.buffer->resize(dest.buffer->size() - dest.pub.free_in_buffer);
}

} // namespace

struct JpegEncoder::State {
    explicit State(std::vector<std::uint8_t>& output)
    {
        destination.pub.init_destination = &initDestination;
        destination.pub.empty_output_buffer = &growDestination;
        destination.pub.term_destination = &termDestination;
        destination.buffer = &output;
        cinfo.err = &errors.pub;
    }
    ~State() { jpeg_destroy_compress(&cinfo); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The two functions below hold the setjmp: nothing in them has a destructor.
    bool create();
    bool compress(const Picture& picture);

    JpegErrorManager errors{JpegErrorManager::Warnings::Ignore};
    jpeg_compress_struct cinfo{};
    VectorDestination destination{};
};

bool JpegEncoder::State::create()
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_compress(&cinfo);
    cinfo.dest = &destination.pub;
    return true;
}

bool JpegEncoder::State::compress(const Picture& picture)
{
    if (setjmp(errors.jump))
        return false;

    cinfo.image_width = static_cast<JDIMENSION>(picture.width());
    cinfo.image_height = static_cast<JDIMENSION>(picture.height());
    cinfo.input_components = 3;
    // The library reads the BMP byte order itself, so the rows go in as they are.
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    // These are the defaults already; set here so that the bytes we write do
    // not follow a change of the library's defaults.
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 1;
    cinfo.density_unit = 0;
    cinfo.X_density = 1;
    cinfo.Y_density = 1;
    cinfo.optimize_coding = FALSE;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;

    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rows[kRowsPerCall];
    while (cinfo.next_scanline < cinfo.image_height) {
        const JDIMENSION first = cinfo.next_scanline;
        const JDIMENSION count = std::min(kRowsPerCall, cinfo.image_height - first);
        for (JDIMENSION i = 0; i < count; ++i) {
            // libjpeg's row type is not const, but compression only reads it.
            rows[i] = const_cast<JSAMPROW>(picture.row(static_cast<int>(first + i)));
        }
        jpeg_write_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

JpegEncoder::JpegEncoder()
    : state_(std::make_unique<State>(output_))
{
    if (!state_->create())
        throw EncoderError("JPEG encoder: " + state_->errors.text());
}

JpegEncoder::~JpegEncoder() = default;

const std::vector<std::uint8_t>& JpegEncoder::encode(const Picture& picture)
{
    output_.clear();
    if (picture.isEmpty())
        return output_;

    // Growing here, outside the library, lets an allocation failure throw as usual.
    output_.resize(std::max(output_.capacity(), kInitialOutputSize));
    state_->errors.message[0] = '\0';
    if (!state_->compress(picture)) {
        // Back to the idle state, ready for the next picture.
        jpeg_abort_compress(&state_->cinfo);
        output_.clear();
        throw EncoderError("JPEG encoder: " + state_->errors.text());
    }
    return output_;
}

} // namespace vistrel
