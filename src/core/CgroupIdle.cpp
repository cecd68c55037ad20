#include "core/CgroupIdle.h"

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vistrel {

namespace {

namespace fs = std::filesystem;

#ifdef __linux__

// One group per process, so one record per process.
struct GroupState {
    std::mutex mutex;
    int users = 0;
    fs::path file; // empty: nothing changed
    std::string previous;
};

GroupState& groupState()
{
    static GroupState state;
    return state;
}

bool hasController(std::string_view list, std::string_view wanted)
{
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (list.substr(0, comma) == wanted)
            return true;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// A group below the root, named without "." or ".." steps.
bool isChildGroup(const std::string& path)
{
    if (path.size() < 2 || path[0] != '/')
        return false;
    std::istringstream steps(path.substr(1));
    std::string step;
    while (std::getline(steps, step, '/')) {
        if (step.empty() || step == "." || step == "..")
            return false;
    }
    return true;
}

// The folder of the calling thread's group in the hierarchy that holds the
// cpu controller: a version 1 hierarchy of its own where the system has one
// (mounted under the names of its controllers, as systemd does), else the
// unified one.
std::optional<fs::path> cpuGroupFolder(const fs::path& root)
{
    std::ifstream in(root / "proc/thread-self/cgroup");
    std::optional<fs::path> unified;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (id != "0" && hasController(controllers, "cpu")) {
            if (!isChildGroup(path) || controllers.find('/') != std::string::npos)
                return std::nullopt;
            return root / "sys/fs/cgroup" / controllers / path.substr(1);
        }
        if (id == "0" && controllers.empty() && isChildGroup(path))
            unified = root / "sys/fs/cgroup" / path.substr(1);
    }
    return unified;
}

bool onlyThisProcess(const fs::path& group)
{
    std::ifstream in(group / "cgroup.procs");
    long pid = 0;
    if (!(in >> pid) || pid != static_cast<long>(::getpid()))
        return false;
    std::string more;
    return !(in >> more) && in.eof();
}

std::optional<std::string> readValue(const fs::path& file)
{
    std::ifstream in(file);
    std::string value;
    if (!(in >> value) || (value != "0" && value != "1"))
        return std::nullopt;
    return value;
}

bool writeValue(const fs::path& file, const std::string& value)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
    return ::close(fd) == 0 && written;
}

#endif

} // namespace

CgroupIdle::CgroupIdle([[maybe_unused]] const fs::path& root)
{
#ifdef __linux__
    GroupState& state = groupState();
    const std::lock_guard lock(state.mutex);
    if (state.users++ > 0) {
        applied_ = !state.file.empty();
        return;
    }
    const std::optional<fs::path> group = cpuGroupFolder(root);
    if (!group || !onlyThisProcess(*group))
        return;
    const fs::path file = *group / "cpu.idle";
    const std::optional<std::string> previous = readValue(file);
    // Already idle: nothing to do, and nothing to give back.
    if (!previous || *previous == "1" || !writeValue(file, "1"))
        return;
    state.file = file;
    state.previous = *previous;
    applied_ = true;
#endif
}

CgroupIdle::~CgroupIdle()
{
#ifdef __linux__
    GroupState& state = groupState();
    const std::lock_guard lock(state.mutex);
    if (--state.users > 0 || state.file.empty())
        return;
    // A failure leaves the group idle; there is nobody to tell.
    (void)writeValue(state.file, state.previous);
    state.file.clear();
#endif
}

} // namespace vistrel
