// Runs a piece of a test in a forked child: to lower the child's limits, drop
// root, change its root folder or environment, or give up on a call that
// might block for ever (opening a named pipe waits for a writer), all without
// touching the test process. A child rather than a thread: a thread would
// change the memory layout that other tests of the same process measure.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vistrel::test {

struct ChildRun {
    // False when the child had not ended within the time allowed and was killed.
    bool finished = false;
    // Ended through exit rather than a signal; status is then its exit status.
    bool exited = false;
    int status = 0;
    // What the body returned.
    std::string report;
};

// Runs body in a child and hands back what it returned. The body may also end
// the child itself with _exit(status). Without a time allowed it waits as
// long as the child runs.
inline ChildRun runInChild(const std::function<std::string()>& body,
                           std::optional<std::chrono::milliseconds> allowed = std::nullopt)
{
    ChildRun run;
    int fds[2];
    if (::pipe(fds) != 0) {
        run.report = "pipe failed";
        return run;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        run.report = "fork failed";
        return run;
    }
    if (pid == 0) {
        ::close(fds[0]);
        const std::string report = body();
        (void)!::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    // Read while waiting, so that a long report cannot block the child on a
    // full pipe.
    const auto deadline = allowed ? std::chrono::steady_clock::now() + *allowed
                                  : std::chrono::steady_clock::time_point::max();
    bool open = true;
    while (open) {
        int timeout = -1;
        if (allowed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            timeout = static_cast<int>(left.count());
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            run.report.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            open = false;
    }
    ::close(fds[0]);
    int status = 0;
    if (open) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        run.report.clear();
        return run;
    }
    // The pipe is closed once the child ends; a child that closed it early
    // and then hangs is given the rest of its time.
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, allowed ? WNOHANG : 0)) == 0
           && std::chrono::steady_clock::now() < deadline)
        ::usleep(20000);
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        run.report.clear();
        return run;
    }
    run.finished = true;
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : 0;
    return run;
}

// What fn returned (or "threw: " and the text of what it threw); nothing when
// it had not returned within the time allowed, and the child was killed.
inline std::optional<std::string> childWithin(const std::function<std::string()>& fn,
                                              std::chrono::milliseconds allowed = std::chrono::seconds(10))
{
    const ChildRun run = runInChild(
        [&]() -> std::string {
            try {
                return fn();
            } catch (const std::exception& e) {
                return std::string("threw: ") + e.what();
            }
        },
        allowed);
    if (!run.finished)
        return std::nullopt;
    return run.exited ? run.report : "child crashed";
}

} // namespace vistrel::test
