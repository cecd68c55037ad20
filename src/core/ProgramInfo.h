// What both programs answer on the command line before anything else starts.
// Asking for the version or the usage works without a display and leaves no
// trace: no window, no single-instance lock, no settings file.
#pragma once

#include <string>
#include <string_view>

namespace vistrel {

enum class InfoRequest { None, Help, Version };

// The first of --help (or -h) and --version among the arguments. A "--" ends
// the options: what follows it is a name, even when it looks like an option.
InfoRequest findInfoRequest(int argc, const char* const* argv);

// Whether --tray stands among the options: start hidden in the tray with the
// automatic export running.
bool findTrayRequest(int argc, const char* const* argv);

// "PROGRAM VERSION" and a line end, the usual answer to --version here.
std::string versionText(std::string_view program);

} // namespace vistrel
