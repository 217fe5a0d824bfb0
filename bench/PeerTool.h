#pragma once

// Runs the command-line peers the benchmarks compare against, and makes the file trees they share.

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qv::bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

/// Runs a program, no shell, with its output into a pipe read to the end here, each piece handed to
/// `onOutput(piece, seconds since the start)` as it arrives; its wall time, or a negative value when it could not run
/// or exited above `worstStatus`.
template <class OnOutput>
double runToolReading(std::vector<std::string> argv, OnOutput&& onOutput, int worstStatus)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return -1;
    }
    static char buffer[1 << 16];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        onOutput(std::string_view(buffer, size_t(n)), seconds(Clock::now() - start));
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    const double elapsed = seconds(Clock::now() - start);
    return WIFEXITED(status) && WEXITSTATUS(status) <= worstStatus ? elapsed : -1;
}

/// Runs a program, no shell, its output read to the end and dropped; its wall time, or a negative value when it
/// could not run or failed (grep -c exits 1 when nothing matches, which counts as success).
inline double runTool(std::vector<std::string> argv)
{
    return runToolReading(
        std::move(argv), [](std::string_view, double) {}, 1);
}

/// The small-file tree the copy benchmarks share: `folder` made and filled with f0 .. f<count-1>, file i holding
/// i % 4096 bytes.
inline void writeSmallFiles(const std::string& folder, int count)
{
    ::mkdir(folder.c_str(), 0755);
    const std::vector<char> block(4096, 's');
    for (int i = 0; i < count; ++i) {
        const std::string name = folder + "/f" + std::to_string(i);
        const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)!::write(fd, block.data(), size_t(i % 4096));
            ::close(fd);
        }
    }
}

}  // namespace qv::bench
