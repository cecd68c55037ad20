// Any text must either parse or be rejected, without a crash, a sanitizer
// report, an exception or a run that outlasts libFuzzer's time limit. The
// library lists are read whole up to a 1 MiB cap, so inputs that size matter.
#include "core/SteamLibrarySource.h"
#include "core/VdfParser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto root = vistrel::VdfParser().parse(text);
    if (root) {
        for (const std::string& library : vistrel::SteamLibrarySource::libraries(*root, "/steam")) {
            if (library.empty() || library.front() != '/')
                __builtin_trap();
        }
    }
    return 0;
}
