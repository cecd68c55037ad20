#include "core/JpegEncoder.h"

#include "core/Errors.h"
#include "core/JpegErrorManager.h"
#include "core/Picture.h"
#include "core/PictureRows.h"
#include "core/RowSource.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <exception>
#include <mutex>
#include <type_traits>

#include <jerror.h>

namespace vistrel {

namespace {

// Room reserved before the first picture; later pictures start from whatever
// the largest earlier one needed.
constexpr std::size_t kInitialOutputSize = 64 * 1024;

// An export makes one encoder per batch, and the automatic export a batch
// every few minutes, often of a single screenshot: a fresh buffer would grow
// by doubling each time, copying what it held and touching pages new from
// the system. So an encoder's buffer outlives it, for the next encoder to
// take, as long as it is no larger than this: enough for a 3840x2160
// screenshot's stream (about 2 MB at quality 90), and all that the process
// holds for it between batches.
constexpr std::size_t kKeptOutputCapacity = std::size_t{4} << 20;

struct KeptOutput {
    std::mutex mutex;
    std::vector<std::uint8_t> buffer;
};

// Never destroyed, so that an encoder that outlives the statics can still
// hand its buffer back.
KeptOutput& keptOutput()
{
    static KeptOutput* kept = new KeptOutput;
    return *kept;
}

std::vector<std::uint8_t> takeKeptOutput()
{
    KeptOutput& kept = keptOutput();
    const std::lock_guard lock(kept.mutex);
    return std::move(kept.buffer);
}

void keepOutput(std::vector<std::uint8_t> buffer)
{
    if (buffer.capacity() > kKeptOutputCapacity)
        return;
    KeptOutput& kept = keptOutput();
    const std::lock_guard lock(kept.mutex);
    if (buffer.capacity() > kept.buffer.capacity())
        kept.buffer = std::move(buffer);
}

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

    // The functions below hold the setjmp: nothing in them has a destructor.
    // Each returns false when the library failed.
    bool create();
    bool start(JDIMENSION width, JDIMENSION height);
    bool write(JSAMPARRAY rows, JDIMENSION count);
    bool finish();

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

bool JpegEncoder::State::start(JDIMENSION width, JDIMENSION height)
{
    if (setjmp(errors.jump))
        return false;

    cinfo.image_width = width;
    cinfo.image_height = height;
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
    return true;
}

bool JpegEncoder::State::write(JSAMPARRAY rows, JDIMENSION count)
{
    if (setjmp(errors.jump))
        return false;
    // The destination never suspends, so every row is taken.
    return jpeg_write_scanlines(&cinfo, rows, count) == count;
}

bool JpegEncoder::State::finish()
{
    if (setjmp(errors.jump))
        return false;
    jpeg_finish_compress(&cinfo);
    return true;
}

JpegEncoder::JpegEncoder()
    : output_(takeKeptOutput())
    , state_(std::make_unique<State>(output_))
{
    if (!state_->create())
        throw EncoderError("JPEG encoder: " + state_->errors.text());
}

JpegEncoder::~JpegEncoder()
{
    output_.clear();
    keepOutput(std::move(output_));
}

const std::vector<std::uint8_t>& JpegEncoder::encode(const Picture& picture)
{
    PictureRows rows(picture);
    return encode(rows);
}

const std::vector<std::uint8_t>& JpegEncoder::encode(RowSource& rows)
{
    output_.clear();
    if (rows.width() <= 0 || rows.height() <= 0)
        return output_;

    // Growing here, outside the library, lets an allocation failure throw as usual.
    output_.resize(std::max(output_.capacity(), kInitialOutputSize));
    state_->errors.message[0] = '\0';
    State& s = *state_;
    const auto libraryFailed = [&s] { throw EncoderError("JPEG encoder: " + s.errors.text()); };
    try {
        if (!s.start(static_cast<JDIMENSION>(rows.width()), static_cast<JDIMENSION>(rows.height())))
            libraryFailed();
        const std::uint8_t* band[kRowsPerCall];
        while (s.cinfo.next_scanline < s.cinfo.image_height) {
            const int want = static_cast<int>(std::min(kRowsPerCall, s.cinfo.image_height - s.cinfo.next_scanline));
            const int got = rows.nextRows(band, want);
            if (got <= 0 || got > want)
                throw EncoderError("JPEG encoder: the picture's rows did not come as its height says");
            // libjpeg's row type is not const, but compression only reads the rows.
            if (!s.write(const_cast<JSAMPARRAY>(band), static_cast<JDIMENSION>(got)))
                libraryFailed();
        }
        if (!s.finish())
            libraryFailed();
    } catch (...) {
        // Back to the idle state, ready for the next picture.
        jpeg_abort_compress(&s.cinfo);
        output_.clear();
        throw;
    }
    return output_;
}

} // namespace vistrel
