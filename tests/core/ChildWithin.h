// Runs a call that might block for ever (opening a named pipe waits for a
// writer) in a forked child, so that the test can give up on it instead of
// hanging. A child rather than a thread: a thread would change the memory
// layout that other tests of the same process measure.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vistrel::test {

// What fn returned (or "threw: " and the text of what it threw); nothing when
// it had not returned within the time allowed, and the child was killed.
inline std::optional<std::string> childWithin(const std::function<std::string()>& fn,
                                              std::chrono::milliseconds allowed = std::chrono::seconds(10))
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        std::string report;
        try {
            report = fn();
        } catch (const std::exception& e) {
            report = std::string("threw: ") + e.what();
        }
        (void)!::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + allowed;
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ::close(fds[0]);
        return std::nullopt;
    }
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    return WIFEXITED(status) ? report : "child crashed";
}

} // namespace vistrel::test
