// Work that nobody waits for (the automatic export's ticks, the repeated and
// watching command-line exports) runs at idle priority, CPU and I/O, so that
// a game running beside it keeps its frames: it gets the cores and the disk
// only when nothing else wants them.
//
// Linux lets any thread lower its own priority, but an unprivileged thread
// cannot raise it again: leaving SCHED_IDLE or nice 19 for nice 0 needs
// CAP_SYS_NICE or an RLIMIT_NICE of 20, and the usual limit is 0. A process
// that only does background work (the command line) lowers its thread for
// good. A thread that must come back (the window's) lowers its CPU priority
// only where it is allowed to come back, and otherwise its I/O priority
// alone; either way the export's workers, which do the encoding, start at
// idle priority, and they end with the batch. Where the process runs in a
// cgroup of its own, as a desktop's application does, a thread's priority
// only counts inside that group, so the window's scope makes the group idle
// as well (CgroupIdle) where it may.
#pragma once

#include "core/CgroupIdle.h"

#include <filesystem>
#include <optional>

namespace vistrel {

class BackgroundPriority {
public:
    // With `wanted`, lowers the calling thread until the object is
    // destroyed, as far as it can be given back (see above), and makes the
    // threads this thread starts for an export meanwhile run at idle
    // priority, and idles the process's own cgroup where it is alone in it.
    // Without, changes nothing. Scopes nest; the outermost one decides.
    // `systemRoot` is where /proc and /sys are found: "/" but in tests.
    explicit BackgroundPriority(bool wanted = true, const std::filesystem::path& systemRoot = "/");
    ~BackgroundPriority();
    BackgroundPriority(const BackgroundPriority&) = delete;
    BackgroundPriority& operator=(const BackgroundPriority&) = delete;

    // Lowers the calling thread for the rest of its life: SCHED_IDLE, or
    // nice 19 where that is refused, and the idle I/O class. Threads it
    // starts afterwards inherit that. Failures are ignored: the work is
    // done all the same, only at the priority it had.
    static void lowerForGood();

    // lowerForGood for a process that only does background work (the
    // command line), and where it leads its session, the session too: where
    // the kernel shares the processor between sessions first (autogroup), a
    // thread's priority only counts within its own session, and a game
    // started elsewhere runs in another. A session shared with a shell is
    // left alone, since lowering it would slow the shell and its other jobs.
    static void lowerProcessForGood();

    // Whether the calling thread works in the background now: inside a scope
    // above, or lowered for good. The export's workers start at idle
    // priority when the thread that starts them does.
    static bool active();

private:
    bool applied_ = false;
    bool cpuLowered_ = false;
    int policy_ = 0;
    int schedPriority_ = 0;
    int nice_ = 0;
    int ioPriority_ = -1;
    std::optional<CgroupIdle> group_;
};

} // namespace vistrel
