#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "Platform/ChildProcess.h"
#include "Platform/DesktopOpener.h"
#include "Platform/FileNameCodec.h"

namespace qv::platform {
namespace {

/// A line of /proc/<pid>/status ("SigBlk", "SigIgn") as a bit mask; none when the process is gone.
std::optional<quint64> statusMask(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().toULongLong(nullptr, 16);
    }
    return std::nullopt;
}

/// Ended: gone, or a zombie that nobody has reaped yet.
bool hasEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

constexpr quint64 bit(int number)
{
    return quint64(1) << (number - 1);
}

// The caller blocks SIGTERM (as the editor does for its reader) and ignores SIGINT; a program it starts
// starts with neither, and SIGTERM ends it.
TEST(ChildProcessTest, startedProgramGetsTheDefaultSignalsBack)
{
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t oldMask;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &oldMask), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldInt {};
    ASSERT_EQ(::sigaction(SIGINT, &ignore, &oldInt), 0);
    const auto restore = qScopeGuard([&] {
        ::sigaction(SIGINT, &oldInt, nullptr);
        ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    });

    // Without the helper the child keeps both, which is what the test must be able to see.
    qint64 plain = 0;
    ASSERT_TRUE(QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("60")}, QString(), &plain));
    const auto killPlain = qScopeGuard([&] { ::kill(pid_t(plain), SIGKILL); });
    std::optional<quint64> blocked;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (blocked = statusMask(plain, "SigBlk")).has_value(); }, 5000));
    EXPECT_TRUE(*blocked & bit(SIGTERM));
    EXPECT_TRUE(*statusMask(plain, "SigIgn") & bit(SIGINT));

    const auto started = ChildProcess::startDetached(QStringLiteral("sleep"), {{QStringLiteral("60")}});
    ASSERT_TRUE(started.has_value());
    const auto killStarted = qScopeGuard([&] { ::kill(pid_t(*started), SIGKILL); });
    EXPECT_EQ(statusMask(*started, "SigBlk"), quint64(0));
    EXPECT_FALSE(*statusMask(*started, "SigIgn") & bit(SIGINT));
    ASSERT_EQ(::kill(pid_t(*started), SIGTERM), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasEnded(*started); }, 10000));
}

TEST(ChildProcessTest, startsInItsFolderWithItsEnvironmentAndReportsWhatCannotStart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QV_CHILD_MARK"), QStringLiteral("marked"));
    ChildProcess::Options options;
    options.arguments = {QStringLiteral("-c"), QStringLiteral("echo \"$QV_CHILD_MARK\" > out.txt")};
    options.workingDirectory = folder.path();
    options.environment = environment;
    options.nullInput = true;
    ASSERT_TRUE(ChildProcess::startDetached(QStringLiteral("/bin/sh"), options).has_value());
    const QString out = folder.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile file(out);
            return file.open(QIODevice::ReadOnly) && file.readAll() == "marked\n";
        },
        10000));

    const QString notExecutable = folder.filePath(QStringLiteral("plain.txt"));
    ASSERT_TRUE(QFile(notExecutable).open(QIODevice::WriteOnly));
    struct Case {
        const char* name;
        QString program;
        int code;
    };
    const std::array<Case, 3> cases{{
        {"missing from PATH", QStringLiteral("qv-no-such-program"), ENOENT},
        {"missing path", folder.filePath(QStringLiteral("absent")), ENOENT},
        {"not executable", notExecutable, EACCES},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = ChildProcess::startDetached(c.program);
        ASSERT_FALSE(started.has_value());
        EXPECT_EQ(started.error().code, c.code);
    }
}

/// The SigBlk and SigIgn masks that a child printed to its standard error ("SigBlk:\t...").
std::pair<std::optional<quint64>, std::optional<quint64>> printedMasks(const QByteArray& text)
{
    std::optional<quint64> blocked;
    std::optional<quint64> ignored;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("SigBlk:"))
            blocked = line.mid(7).trimmed().toULongLong(nullptr, 16);
        else if (line.startsWith("SigIgn:"))
            ignored = line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    return {blocked, ignored};
}

// While the caller blocks SIGTERM and ignores SIGINT, an attached child (ours and QProcess's with the modifier) has
// an empty mask and default dispositions, and the caller's extra step runs in it.
TEST(ChildProcessTest, attachedStartsGetTheDefaultSignalsBack)
{
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t oldMask;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &oldMask), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldInt {};
    ASSERT_EQ(::sigaction(SIGINT, &ignore, &oldInt), 0);
    const auto restore = qScopeGuard([&] {
        ::sigaction(SIGINT, &oldInt, nullptr);
        ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    });
    const QByteArray script = "grep -E '^Sig(Blk|Ign)' /proc/self/status >&2; ulimit -n >&2; echo out";

    // The step lowers the child's descriptor limit, as the metadata probe sets its limits.
    const auto lowerLimit = [](void*) -> int {
        struct rlimit limit {
            64, 64
        };
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0 ? 0 : errno;
    };
    const auto ours = ChildProcess::runAttachedBytes("/bin/sh", {{"-c", script}}, lowerLimit, nullptr);
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->exitCode, 0);
    const auto [oursBlocked, oursIgnored] = printedMasks(ours->errorOutput);
    EXPECT_EQ(oursBlocked, quint64(0));
    ASSERT_TRUE(oursIgnored);
    EXPECT_FALSE(*oursIgnored & bit(SIGINT));
    EXPECT_TRUE(ours->errorOutput.endsWith("64\n")) << "the step ran; standard output went elsewhere";

    QProcess process;
    ChildProcess::prepareAttached(process, [] {
        struct rlimit limit {
            32, 32
        };
        (void)::setrlimit(RLIMIT_NOFILE, &limit);
    });
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(script)});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QByteArray printed = process.readAllStandardError();
    const auto [blocked, ignored] = printedMasks(printed);
    EXPECT_EQ(blocked, quint64(0));
    ASSERT_TRUE(ignored);
    EXPECT_FALSE(*ignored & bit(SIGINT));
    EXPECT_TRUE(printed.endsWith("32\n"));
}

TEST(ChildProcessTest, attachedRunsReportTheirEndTheirBoundedErrorsAndWhatCannotStart)
{
    QTemporaryDir folder;
    const QByteArray odd = qv::FileNameCodec::encode(folder.path()) + "/n\xe3o \xff\n-x";
    struct Case {
        const char* what;
        QList<QByteArray> arguments;
        int exitCode;
        int signal;
        QByteArray errors;
    };
    const Case cases[] = {
        {"a failure with its output", {"-c", "echo 'linha 1' >&2; echo out; exit 3"}, 3, 0, "linha 1\n"},
        {"a name as its exact bytes", {"-c", "printf '%s' \"$1\" >&2", "sh", odd}, 0, 0, odd},
        {"ended by a signal", {"-c", "kill -KILL $$"}, -1, SIGKILL, ""},
        {"no input to read", {"-c", "cat >&2"}, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const auto finished = ChildProcess::runAttachedBytes("/bin/sh", {c.arguments});
        ASSERT_TRUE(finished) << c.what;
        EXPECT_EQ(finished->exitCode, c.exitCode) << c.what;
        EXPECT_EQ(finished->signal, c.signal) << c.what;
        EXPECT_EQ(finished->errorOutput, c.errors) << c.what;
    }
    const auto flood = ChildProcess::runAttachedBytes("/bin/sh", {{"-c", "head -c 1000000 /dev/zero >&2"}});
    ASSERT_TRUE(flood);
    EXPECT_EQ(flood->exitCode, 0) << "read to its end, so the writer never blocked";
    EXPECT_EQ(flood->errorOutput.size(), ChildProcess::kAttachedErrorBound);
    const auto missing = ChildProcess::runAttachedBytes("qv-no-such-program");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
    const auto notStarted = ChildProcess::runAttachedBytes(qv::FileNameCodec::encode(folder.path()));
    ASSERT_FALSE(notStarted);
    EXPECT_EQ(notStarted.error().code, EACCES);
}

// The desktop's opener gets the URL as one argument and starts with the termination signals the caller blocks
// unblocked; a reference without a scheme, which could read as an option, is not passed on.
TEST(DesktopOpenerTest, OpensWithTheDefaultSignalsAndRefusesWhatCouldBeAnOption)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile opener(folder.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // The shell reads its own mask with builtins: a program it starts to read it could catch the shell inside its
    // own start of that program, which blocks every signal until the program runs.
    opener.write("#!/bin/sh\n"
                 // Read by the shell itself: a child it forks for grep could read the mask while the shell
                 // still blocks everything around the fork.
                 "while read -r line; do case $line in SigBlk*) echo \"$line\";; esac; done < /proc/$$/status"
                 " > \"$0.mask\"\n"
                 "printf '%s\\n' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.log\"\n");
    opener.close();
    ASSERT_TRUE(opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner));
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", qv::FileNameCodec::encode(folder.path()) + ':' + savedPath);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t oldMask;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &oldMask), 0);
    const auto restore = qScopeGuard([&] {
        ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
        qputenv("PATH", savedPath);
    });

    EXPECT_FALSE(DesktopOpener::open(QUrl(QStringLiteral("-x"))));
    const QUrl url = QUrl::fromLocalFile(folder.filePath(QStringLiteral("a folder")));
    ASSERT_TRUE(DesktopOpener::open(url));
    QFile log(opener.fileName() + QStringLiteral(".log"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.exists(); }, 10000));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "1\n" + url.toString(QUrl::FullyEncoded).toUtf8() + '\n');
    QFile mask(opener.fileName() + QStringLiteral(".mask"));
    ASSERT_TRUE(mask.open(QIODevice::ReadOnly));
    EXPECT_EQ(mask.readAll().simplified(), "SigBlk: 0000000000000000");
}

}  // namespace
}  // namespace qv::platform
