// Any bytes must either decode or fail with InvalidBitmapError. A crash, a
// sanitizer report or any other exception is a finding. The export's way
// through a file, opening it and reading its rows in bands, must fail for
// exactly the same bytes and otherwise give exactly the decoded rows.
#include "core/BmpReader.h"
#include "core/Errors.h"
#include "core/RowSource.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input as a file, for BmpReader::open: one file in memory, refilled per input.
const std::string& asFile(const std::uint8_t* data, std::size_t size)
{
    static const int fd = ::memfd_create("bmp_reader_fuzz", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        __builtin_trap();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Fresh objects per input, so that every finding reproduces from its file alone.
    vistrel::BmpReader reader;
    vistrel::Picture picture;
    bool decoded = true;
    try {
        reader.decode(data, size, picture);
    } catch (const vistrel::InvalidBitmapError&) {
        decoded = false;
    }
    // A decoded picture must own every byte its rows claim.
    if (decoded && picture.pixels().size() < picture.stride() * static_cast<std::size_t>(picture.height()))
        __builtin_trap();

    vistrel::RowSource* rows = nullptr;
    try {
        rows = &reader.open(asFile(data, size));
    } catch (const vistrel::InvalidBitmapError&) {
    }
    if ((rows != nullptr) != decoded)
        __builtin_trap();
    if (rows == nullptr)
        return 0;
    if (rows->width() != picture.width() || rows->height() != picture.height())
        __builtin_trap();
    const std::uint8_t* band[32];
    int y = 0;
    for (int n; (n = rows->nextRows(band, 32)) > 0; y += n) {
        for (int i = 0; i < n; ++i) {
            if (y + i >= picture.height() || std::memcmp(band[i], picture.row(y + i), picture.stride()) != 0)
                __builtin_trap();
        }
    }
    if (y != (picture.isEmpty() ? 0 : picture.height()))
        __builtin_trap();
    return 0;
}
