#include "core/BackgroundPriority.h"

#include <fstream>
#include <thread>

#ifdef __linux__
#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace vistrel {

namespace {

thread_local int scopeDepth = 0;
thread_local bool loweredForGood = false;

#ifdef __linux__

// <linux/ioprio.h> is missing from older kernel headers; these values are
// part of the system call's interface.
constexpr int kIoPriorityWhoProcess = 1; // with id 0: the calling thread
constexpr int kIoPriorityClassShift = 13;
constexpr int kIoPriorityClassIdle = 3;
constexpr int kIdleIoPriority = kIoPriorityClassIdle << kIoPriorityClassShift;

pid_t threadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

int ioPriority()
{
    return static_cast<int>(::syscall(SYS_ioprio_get, kIoPriorityWhoProcess, 0));
}

bool setIoPriority(int value)
{
    return ::syscall(SYS_ioprio_set, kIoPriorityWhoProcess, 0, value) == 0;
}

// sched_setscheduler and setpriority act on the calling thread alone on
// Linux, which is what is wanted: the other threads keep theirs.
bool lowerCpu()
{
    const sched_param param{};
    if (::sched_setscheduler(0, SCHED_IDLE, &param) == 0)
        return true;
    // Refused (a sandbox's filter): nice 19 is the next best.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId()), 19) == 0;
}

bool restoreCpu(int policy, int schedPriority, int nice)
{
    sched_param param{};
    param.sched_priority = schedPriority;
    const bool policyBack = ::sched_getscheduler(0) == policy || ::sched_setscheduler(0, policy, &param) == 0;
    const bool niceBack = ::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId()), nice) == 0;
    return policyBack && niceBack;
}

// Whether this thread, once lowered, may come back to what it runs at now.
// The rules (capabilities, RLIMIT_NICE, user namespaces, filters) are the
// kernel's to apply, so a short-lived thread, which starts at this thread's
// priority, tries the round trip.
bool cpuCanComeBack(int policy, int schedPriority, int nice)
{
    bool ok = false;
    try {
        std::thread probe([&] { ok = lowerCpu() && restoreCpu(policy, schedPriority, nice); });
        probe.join();
    } catch (...) {
        ok = false;
    }
    return ok;
}

#endif

} // namespace

BackgroundPriority::BackgroundPriority(bool wanted, const std::filesystem::path& systemRoot)
{
    if (!wanted)
        return;
    applied_ = true;
    if (scopeDepth++ > 0 || loweredForGood)
        return;
#ifdef __linux__
    ioPriority_ = ioPriority();
    if (ioPriority_ >= 0 && !setIoPriority(kIdleIoPriority))
        ioPriority_ = -1;

    policy_ = ::sched_getscheduler(0);
    sched_param param{};
    errno = 0;
    nice_ = ::getpriority(PRIO_PROCESS, static_cast<id_t>(threadId()));
    const bool niceKnown = errno == 0;
    if (policy_ >= 0 && policy_ != SCHED_IDLE && niceKnown && ::sched_getparam(0, &param) == 0) {
        schedPriority_ = param.sched_priority;
        if (cpuCanComeBack(policy_, schedPriority_, nice_))
            cpuLowered_ = lowerCpu();
    }
#endif
    group_.emplace(systemRoot);
}

BackgroundPriority::~BackgroundPriority()
{
    if (!applied_)
        return;
    if (--scopeDepth > 0 || loweredForGood)
        return;
#ifdef __linux__
    if (cpuLowered_)
        (void)restoreCpu(policy_, schedPriority_, nice_);
    if (ioPriority_ >= 0)
        (void)setIoPriority(ioPriority_);
#endif
    group_.reset();
}

void BackgroundPriority::lowerForGood()
{
    loweredForGood = true;
#ifdef __linux__
    if (::sched_getscheduler(0) != SCHED_IDLE)
        (void)lowerCpu();
    (void)setIoPriority(kIdleIoPriority);
#endif
}

void BackgroundPriority::lowerProcessForGood()
{
    lowerForGood();
#ifdef __linux__
    if (::getsid(0) == ::getpid()) {
        // Missing without autogroup; a failure leaves the session as it was.
        std::ofstream autogroup("/proc/self/autogroup");
        autogroup << 19;
    }
#endif
}

bool BackgroundPriority::active()
{
    return loweredForGood || scopeDepth > 0;
}

} // namespace vistrel
