// Any bytes must either decode or fail with InvalidBitmapError. A crash, a
// sanitizer report or any other exception is a finding.
#include "core/BmpReader.h"
#include "core/Errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Fresh objects per input, so that every finding reproduces from its file alone.
    vistrel::BmpReader reader;
    vistrel::Picture picture;
    try {
        reader.decode(data, size, picture);
    } catch (const vistrel::InvalidBitmapError&) {
        return 0;
    }
    // A decoded picture must own every byte its rows claim.
    if (picture.pixels().size() < picture.stride() * static_cast<std::size_t>(picture.height()))
        __builtin_trap();
    return 0;
}
