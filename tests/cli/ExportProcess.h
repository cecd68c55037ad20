// The built vistrel-export as a running process, for the tests that watch it
// while it runs: its stdout and stderr in files, English month names and
// UTC, and a hook that runs in the child just before the program starts.
#pragma once

#include "TempDir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vistrel::test {

class ExportProcess {
public:
    struct Ended {
        int status = -1; // the exit status, or 128 + the signal
        std::string out;
        std::string err;
    };

    explicit ExportProcess(const std::vector<std::string>& args, const std::function<bool()>& beforeStart = {})
    {
        pid_ = ::fork();
        if (pid_ != 0)
            return;
        const int out = ::open(outPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::setenv("LC_ALL", "C", 1);
        ::setenv("TZ", "UTC0", 1);
        if (beforeStart && !beforeStart())
            ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(VISTREL_EXPORT_BIN)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(VISTREL_EXPORT_BIN, argv.data());
        ::_exit(127);
    }
    ExportProcess(const ExportProcess&) = delete;
    ExportProcess& operator=(const ExportProcess&) = delete;
    ~ExportProcess()
    {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }
    std::string out() const { return read(outPath()); }
    std::string err() const { return read(errPath()); }
    void signal(int sig) const { ::kill(pid_, sig); }

    // Whether the program takes `sig` itself by now, blocked to be read in
    // its own time or caught: a signal sent before that ends it the default
    // way, as a stop before it was ready to stop. Until the child has become
    // the program, its signal state is a copy of this test's, which says
    // nothing about the program's.
    bool takes(int sig) const
    {
        struct stat running {};
        struct stat program {};
        if (::stat(("/proc/" + std::to_string(pid_) + "/exe").c_str(), &running) != 0
            || ::stat(VISTREL_EXPORT_BIN, &program) != 0 || running.st_dev != program.st_dev
            || running.st_ino != program.st_ino)
            return false;
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if ((line.rfind("SigBlk:", 0) == 0 || line.rfind("SigCgt:", 0) == 0)
                && ((std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1) != 0)
                return true;
        }
        return false;
    }

    // Waits until `done` holds, looking every few milliseconds; false when it
    // did not within `allowed`.
    static bool waitFor(const std::function<bool()>& done,
                        std::chrono::milliseconds allowed = std::chrono::seconds(30))
    {
        const auto until = std::chrono::steady_clock::now() + allowed;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Whether the program has ended, without waiting for it.
    bool ended()
    {
        if (!ended_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return ended_;
    }

    Ended wait()
    {
        if (!ended_) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            ended_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return {status_, out(), err()};
    }

private:
    static std::string read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path outPath() const { return io_.path() / "stdout"; }
    std::filesystem::path errPath() const { return io_.path() / "stderr"; }

    TempDir io_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

} // namespace vistrel::test
