// What the threads of a process run at, read back from /proc and ioprio_get
// as top or iotop would, and a sampler that watches them while an export runs.
#pragma once

#include "BmpWriter.h"

#include <atomic>
#include <cstdint>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vistrel::test {

struct ThreadPriority {
    pid_t tid = 0;
    std::string name;
    int policy = -1; // SCHED_OTHER, SCHED_IDLE, ...
    int nice = 0;
    int ioClass = 0; // 0 none (from nice), 1 real time, 2 best effort, 3 idle

    bool cpuIdle() const { return policy == SCHED_IDLE || nice == 19; }
    bool ioIdle() const { return ioClass == 3; }
    bool idle() const { return cpuIdle() && ioIdle(); }
    // As a thread nobody lowered: the test itself must not run niced.
    bool normal() const { return policy == SCHED_OTHER && nice == 0 && !ioIdle(); }
    std::string describe() const
    {
        return name + " (" + std::to_string(tid) + "): policy " + std::to_string(policy) + ", nice " +
               std::to_string(nice) + ", I/O class " + std::to_string(ioClass);
    }
};

// Empty when the file cannot be read: a thread's files fail with ESRCH once
// it has ended, which the stream reports by throwing even without
// exceptions asked for.
inline std::string readText(const std::filesystem::path& path)
{
    try {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

// Empty name when the thread has gone meanwhile.
inline ThreadPriority priorityOf(pid_t pid, pid_t tid)
{
    ThreadPriority t;
    t.tid = tid;
    const std::filesystem::path task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid);
    const std::string stat = readText(task / "stat");
    const std::size_t close = stat.rfind(')');
    const std::size_t open = stat.find('(');
    if (close == std::string::npos || open == std::string::npos)
        return t;
    // Fields from the third on: state is field 3, nice 19, policy 41.
    std::istringstream fields(stat.substr(close + 2));
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
    if (f.size() < 39)
        return t;
    t.nice = std::stoi(f[19 - 3]);
    t.policy = std::stoi(f[41 - 3]);
    // A thread that ends between the two reads is gone, not a thread
    // without an I/O class.
    const long io = ::syscall(SYS_ioprio_get, 1, tid);
    if (io < 0)
        return t;
    t.ioClass = static_cast<int>(io >> 13);
    t.name = stat.substr(open + 1, close - open - 1);
    return t;
}

inline std::vector<ThreadPriority> threadsOf(pid_t pid)
{
    std::vector<ThreadPriority> threads;
    std::error_code ec;
    // Stepped with an error code: the listing itself fails once the process
    // has ended.
    std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        ThreadPriority t = priorityOf(pid, static_cast<pid_t>(std::stol(it->path().filename().string())));
        if (!t.name.empty())
            threads.push_back(std::move(t));
    }
    return threads;
}

// A screenshot of noise: at 1920x1080 tens of milliseconds of encoding, so
// that looks a fraction of a millisecond apart find the workers at it.
inline std::string busyScreenshot(int width = 1920, int height = 1080)
{
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t state = 12345;
    for (auto& b : bgr) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return makeBmp24(width, height, bgr);
}

// Whether a thread of this process may go idle and come back, which needs
// CAP_SYS_NICE or an RLIMIT_NICE of 20.
inline bool mayRaiseAThread()
{
    bool ok = false;
    std::thread([&] {
        const sched_param param{};
        ok = ::sched_setscheduler(0, SCHED_IDLE, &param) == 0 && ::sched_setscheduler(0, SCHED_OTHER, &param) == 0;
    }).join();
    return ok;
}

// The export's workers name themselves once their priority is set.
inline bool isEncodeWorker(const ThreadPriority& t)
{
    return t.name == "vistrel-encode";
}

// Looks at a process's threads again and again on a thread of its own, and
// keeps every look in which an export's worker was running: what the workers
// and the thread that started them ran at during the export.
class PrioritySampler {
public:
    explicit PrioritySampler(pid_t pid) : pid_(pid)
    {
        thread_ = std::thread([this] {
            while (!stop_) {
                std::vector<ThreadPriority> look = threadsOf(pid_);
                bool worker = false;
                for (const ThreadPriority& t : look)
                    worker = worker || isEncodeWorker(t);
                if (worker) {
                    ++workerLooks_;
                    for (const ThreadPriority& t : look) {
                        if (isEncodeWorker(t))
                            workers_.push_back(t);
                        else if (t.tid == pid_)
                            starter_.push_back(t);
                    }
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~PrioritySampler() { stop(); }

    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // Looks so far that found a worker.
    int workerLooks() const { return workerLooks_; }
    // After stop(): every look at a worker, and at the process's main thread
    // while a worker ran.
    const std::vector<ThreadPriority>& workers() const { return workers_; }
    const std::vector<ThreadPriority>& mainThread() const { return starter_; }

private:
    pid_t pid_;
    std::atomic<bool> stop_{false};
    std::atomic<int> workerLooks_{0};
    std::thread thread_;
    std::vector<ThreadPriority> workers_;
    std::vector<ThreadPriority> starter_;
};

// The first look that fails `holds`, described, or empty when all hold.
inline std::string firstNotHolding(const std::vector<ThreadPriority>& looks,
                                   const std::function<bool(const ThreadPriority&)>& holds)
{
    for (const ThreadPriority& t : looks) {
        if (!holds(t))
            return t.describe();
    }
    return {};
}

} // namespace vistrel::test
