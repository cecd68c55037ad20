#include "core/ProgramInfo.h"

#include "core/Version.h"

namespace vistrel {

InfoRequest findInfoRequest(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h")
            return InfoRequest::Help;
        if (arg == "--version")
            return InfoRequest::Version;
    }
    return InfoRequest::None;
}

std::string versionText(std::string_view program)
{
    return std::string(program) + " " VISTREL_VERSION "\n";
}

} // namespace vistrel
