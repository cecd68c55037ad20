// inotify's limits lowered for one process, as a user who ran out of them
// has them: in a user namespace of its own, whose limits are its own to set
// and bind beside the system's, so nothing else on the machine notices.
#pragma once

#include <fstream>
#include <string>

#include <sched.h>
#include <unistd.h>

namespace vistrel::test {

inline bool writeProcFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// For a child about to run what is tested: false where user namespaces are
// not allowed. `what` is "watches" or "instances".
inline bool limitInotify(const std::string& what, int limit)
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER) != 0)
        return false;
    return writeProcFile("/proc/self/setgroups", "deny") &&
           writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
           writeProcFile("/proc/sys/user/max_inotify_" + what, std::to_string(limit));
}

} // namespace vistrel::test
