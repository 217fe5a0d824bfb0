#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "Platform/ChildProcess.h"

namespace {

QByteArray attachedOutputOf(int fd)
{
    QByteArray all;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        all.append(buffer, qsizetype(got));
    }
    ::close(fd);
    return all;
}

}  // namespace

// The attached child writes to the caller's pipe, runs under the limits it was given, and is the caller's to reap.
TEST(ChildProcessAttachedTest, OutputLimitsAndFailures)
{
    using namespace qv::platform;
    ChildProcess::Options options;
    options.arguments = {u"-c"_qs, u"ulimit -v; ulimit -t; echo to-error >&2; read x; echo \"in=$x\""_qs};
    const auto child = ChildProcess::startAttached(u"/bin/sh"_qs, options, {quint64(512) << 20, 7});
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(attachedOutputOf(child->output), QByteArray("524288\n7\nin=\n"));
    int status = -1;
    ASSERT_EQ(::waitpid(pid_t(child->pid), &status, 0), pid_t(child->pid));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const auto missing = ChildProcess::startAttached(u"/nonexistent/probe"_qs, {});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, ENOENT);
    // A bare name is never looked up in PATH.
    EXPECT_FALSE(ChildProcess::startAttached(u"sh"_qs, {}).has_value());
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}
