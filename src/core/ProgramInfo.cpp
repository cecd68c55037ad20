#include "core/ProgramInfo.h"

#include "core/Version.h"

#include <algorithm>
#include <vector>

namespace vistrel {

namespace {

// The arguments before a "--", which ends the options: what follows it is a
// name, even when it looks like an option.
std::vector<std::string_view> optionsOf(int argc, const char* const* argv)
{
    std::vector<std::string_view> options;
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i)
        options.emplace_back(argv[i]);
    return options;
}

} // namespace

InfoRequest findInfoRequest(int argc, const char* const* argv)
{
    for (const std::string_view arg : optionsOf(argc, argv)) {
        if (arg == "--help" || arg == "-h")
            return InfoRequest::Help;
        if (arg == "--version")
            return InfoRequest::Version;
    }
    return InfoRequest::None;
}

bool findTrayRequest(int argc, const char* const* argv)
{
    const auto options = optionsOf(argc, argv);
    return std::find(options.begin(), options.end(), "--tray") != options.end();
}

std::string versionText(std::string_view program)
{
    return std::string(program) + " " VISTREL_VERSION "\n";
}

} // namespace vistrel
