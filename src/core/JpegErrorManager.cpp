#include "core/JpegErrorManager.h"

#include <type_traits>

namespace vistrel {

static_assert(std::is_standard_layout_v<JpegErrorManager>,
              "the callbacks cast jpeg_error_mgr* back to JpegErrorManager*");

namespace {

[[noreturn]] void failAndJump(j_common_ptr cinfo)
{
    auto* self = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, self->message);
    std::longjmp(self->jump, 1);
}

// A warning on the decoding side means corrupt data; the most common one is
// a stream cut short, which the library would otherwise finish as grey.
void failOnWarning(j_common_ptr cinfo, int level)
{
    if (level < 0)
        failAndJump(cinfo);
}

void ignoreWarning(j_common_ptr, int) {}

void silent(j_common_ptr) {}

} // namespace

JpegErrorManager::JpegErrorManager(Warnings warnings)
    : pub{}, jump{}, message{}
{
    jpeg_std_error(&pub);
    pub.error_exit = &failAndJump;
    pub.output_message = &silent;
    pub.emit_message = warnings == Warnings::Fail ? &failOnWarning : &ignoreWarning;
}

std::string JpegErrorManager::text() const
{
    return message[0] != '\0' ? std::string(message) : std::string("unknown JPEG library error");
}

} // namespace vistrel
