// A thread's idle priority only counts against the threads of its own
// cgroup. systemd runs each service, and GNOME and KDE Plasma run each
// application, in a group of its own, and the kernel weighs that group
// against the game's group as an equal however idle the threads inside it
// are. So while background work runs, the group itself goes idle (cpu.idle),
// and comes back afterwards.
//
// Only a group that holds this process alone is changed: one shared with a
// shell, the game or any other program would slow them too, and the root
// group is the whole machine. Where the group is shared, has no cpu.idle or
// may not be written (a program started from a terminal, or without a user
// manager), nothing changes and the threads' own idle priority is all there
// is.
//
// The setting belongs to the group, so every thread of the process runs idle
// meanwhile, and a process started meanwhile joins the group and runs idle
// too until the work ends.
#pragma once

#include <filesystem>

namespace vistrel {

class CgroupIdle {
public:
    // Makes the calling thread's cgroup idle, as said above, until the
    // object is destroyed. Objects overlap within a process: the first
    // changes the group, the last one to go gives back the value it had.
    // `root` is where the system's /proc and /sys are found: "/" but in tests.
    explicit CgroupIdle(const std::filesystem::path& root = "/");
    ~CgroupIdle();
    CgroupIdle(const CgroupIdle&) = delete;
    CgroupIdle& operator=(const CgroupIdle&) = delete;

    // Whether the group is idle through this object or one it overlaps.
    bool applied() const { return applied_; }

private:
    bool applied_ = false;
};

} // namespace vistrel
