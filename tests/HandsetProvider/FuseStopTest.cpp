// The phone file-domain program ends at its stop whatever still holds its mount, and what was written stays staged.
#include <future>

#include <poll.h>
#include <sys/wait.h>

#include <QScopeGuard>

#include "Common/LogCapture.h"
#include "HandsetProvider/FuseDomain.h"
#include "MountFixture.h"

namespace qv::handsetprovider::test {
namespace {

using FuseStopTest = MountFixture;

/// One byte from `fd`, waited for up to 20 s; -1 when none came.
int byteFrom(int fd)
{
    pollfd p{fd, POLLIN, 0};
    unsigned char byte = 0;
    if (::poll(&p, 1, 20000) != 1 || ::read(fd, &byte, 1) != 1)
        return -1;
    return byte;
}

struct HeldCopy {
    const char* name;
    bool agent;
    /// Written through the copy before the stop; none: the copy is never used.
    QByteArray written;
};

void PrintTo(const HeldCopy& copy, std::ostream* out)
{
    *out << copy.name;
}

class FuseStopWithACopyTest : public MountFixture, public ::testing::WithParamInterface<HeldCopy> {};

// A program started after the mount in a mount namespace of its own (a sandbox) holds a copy of the mount, which the
// program's lazy unmount leaves alone: the connection lives on there and brings the program's loop no request. The
// copy may have been written through, or never used at all (the mount of a phone that could not be opened, whose
// program is stopped before anything asked it a thing).
TEST_P(FuseStopWithACopyTest, TheProgramEndsAtItsStopWhileAnotherMountNamespaceHoldsACopyOfTheMount)
{
    const HeldCopy& c = GetParam();
    makeStandardPhone();
    programChannels = QProcess::SeparateChannels;
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--agent-wait"), QStringLiteral("1")}, c.agent));
    const QByteArray file = native(at(QStringLiteral("Interno/nota do sandbox ç.txt")));
    const QByteArray root = native(mountPoint());
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // System calls alone in the child: the test's threads are not there.
        unsigned char report = 0;
        int fd = -1;
        if (::unshare(CLONE_NEWNS) != 0)
            report = 1;
        else if (!c.written.isEmpty() && (fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) < 0)
            report = 2;
        else if (fd >= 0 && ::write(fd, c.written.constData(), size_t(c.written.size())) != c.written.size())
            report = 3;
        (void)::write(fromChild[1], &report, 1);
        unsigned char go = 0;
        (void)::read(toChild[0], &go, 1);
        struct stat st {};
        unsigned char after = 0;
        if (fd >= 0)
            after = ::write(fd, "x", 1) < 0 ? (unsigned char)errno : 0;
        else
            after = ::stat(root.constData(), &st) < 0 ? (unsigned char)errno : 0;
        (void)::write(fromChild[1], &after, 1);
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    const auto reap = qScopeGuard([&] {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });
    ASSERT_EQ(byteFrom(fromChild[0]), 0) << "the other namespace's program failed";

    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000)) << "the program outlived its stop";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(mounted());
    // Unmounted once, by the stop: the end does not try again and report a failure.
    const QByteArray said = program.readAllStandardError();
    EXPECT_FALSE(said.contains("failed to unmount")) << said.toStdString();
    if (!c.written.isEmpty()) {
        // What the copy wrote before the stop stays staged whole, for the agent to keep.
        QFile staged(dir.filePath(QStringLiteral("state/pending/Interno/nota do sandbox ç.txt")));
        ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
        EXPECT_EQ(staged.readAll(), c.written);
    }
    // Later use of the copy fails plainly instead of waiting for a server that is gone.
    const unsigned char go = 1;
    ASSERT_EQ(::write(toChild[1], &go, 1), 1);
    EXPECT_EQ(byteFrom(fromChild[0]), ENOTCONN);
}

INSTANTIATE_TEST_SUITE_P(Copies, FuseStopWithACopyTest,
                         ::testing::Values(HeldCopy{"writtenThrough", true, QByteArray(200000, 's')},
                                           HeldCopy{"neverUsed", false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A close waiting for the phone when the program is stopped: the program still ends, the close fails instead of
// succeeding, and the file stays staged whole.
TEST_F(FuseStopTest, ACloseWaitingForThePhoneAtTheStopFailsAndTheFileStaysStaged)
{
    makeStandardPhone();
    ASSERT_NO_FATAL_FAILURE(start());
    qv::test::LogCapture capture;
    const QString file = QStringLiteral("Interno/DCIM/no fim.jpg");
    const QByteArray bytes(150000, 'f');
    agent->hold();
    std::future<int> answer = std::async(std::launch::async, [&] { return write(file, bytes); });
    const auto letGo = qScopeGuard([&] { agent->release(); });
    ASSERT_TRUE(eventually([&] { return agent->held() == 1; }));

    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000)) << "the program outlived its stop";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(answer.get(), ECONNABORTED);
    QFile staged(dir.filePath(QStringLiteral("state/pending/")) + file);
    ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
    EXPECT_EQ(staged.readAll(), bytes);
}

}  // namespace
}  // namespace qv::handsetprovider::test
