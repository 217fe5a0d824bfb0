#include "Platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Platform/FileNameCodec.h"

extern char** environ;

namespace qv::platform::ChildProcess {

namespace {

// Between fork and exec only async-signal-safe calls run.
void resetSignalState()
{
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    // The numbers the C library keeps for itself, SIGKILL and SIGSTOP refuse the call, which changes nothing.
    for (int number = 1; number < NSIG; ++number)
        (void)::sigaction(number, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
}

void writeAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        size -= size_t(written);
    }
}

/// Reads exactly `size` bytes; false at the end of the pipe before that.
bool readAll(int fd, void* data, size_t size)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= size_t(got);
    }
    return true;
}

/// NUL-terminated copies and the pointer array execve takes; built before forking.
struct CStrings {
    std::vector<QByteArray> storage;
    std::vector<char*> pointers;

    explicit CStrings(const QList<QByteArray>& strings)
    {
        storage.reserve(size_t(strings.size()));
        for (const QByteArray& string : strings)
            storage.push_back(string);
        for (QByteArray& bytes : storage)
            pointers.push_back(bytes.data());
        pointers.push_back(nullptr);
    }
};

QList<QByteArray> encodedNames(const QStringList& strings)
{
    QList<QByteArray> out;
    out.reserve(strings.size());
    for (const QString& string : strings)
        out.append(FileNameCodec::encode(string));
    return out;
}

}  // namespace

QByteArray findProgram(const QByteArray& program)
{
    QByteArray path = qgetenv("PATH");
    if (path.isEmpty())
        path = "/usr/local/bin:/usr/bin:/bin";
    for (const QByteArray& folder : path.split(':')) {
        if (folder.isEmpty())
            continue;
        const QByteArray candidate = folder + '/' + program;
        struct stat info {};
        if (::stat(candidate.constData(), &info) == 0 && S_ISREG(info.st_mode)
            && ::access(candidate.constData(), X_OK) == 0)
            return candidate;
    }
    return {};
}

namespace {

void closePipe(int (&fds)[2])
{
    for (int& fd : fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

// In the child: runs the program when every step before succeeded (`code` 0), else, or when the exec fails, reports
// the errno through `reportFd` and ends.
[[noreturn]] void execOrReport(int code, const QByteArray& path, CStrings& arguments, char** envp, int reportFd)
{
    if (code == 0) {
        ::execve(path.constData(), arguments.pointers.data(), envp);
        code = errno;
    }
    writeAll(reportFd, &code, sizeof code);
    ::_exit(127);
}

// In the parent: the errno of the child's failed exec, or none once its exec closed the pipe empty.
std::optional<int> failedExec(int (&execPipe)[2])
{
    ::close(execPipe[1]);
    int code = 0;
    const bool failed = readAll(execPipe[0], &code, sizeof code);
    ::close(execPipe[0]);
    return failed ? std::optional(code) : std::nullopt;
}

// Two close-on-exec pipes and a fork: the fork's pid (0 in the child), or the errno of the step that failed, with
// the pipes made so far closed again.
std::expected<pid_t, int> forkWithPipes(int (&first)[2], int (&second)[2])
{
    if (::pipe2(first, O_CLOEXEC) != 0)
        return std::unexpected(errno);
    if (::pipe2(second, O_CLOEXEC) != 0) {
        const int code = errno;
        closePipe(first);
        return std::unexpected(code);
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int code = errno;
        closePipe(first);
        closePipe(second);
        return std::unexpected(code);
    }
    return pid;
}

}  // namespace

std::expected<qint64, StartError> startDetached(const QString& program, const Options& options)
{
    return startDetachedBytes(FileNameCodec::encode(program),
                              {encodedNames(options.arguments), FileNameCodec::encode(options.workingDirectory),
                               options.environment, options.nullInput, options.nullOutput});
}

std::expected<qint64, StartError> startDetachedBytes(const QByteArray& program, const ByteOptions& options)
{
    const auto fail = [](int code) -> std::expected<qint64, StartError> { return std::unexpected(StartError{code}); };
    if (program.isEmpty() || program.contains('\0'))
        return fail(ENOENT);
    const QByteArray path = program.contains('/') ? program : findProgram(program);
    if (path.isEmpty())
        return fail(ENOENT);
    const QByteArray& folder = options.workingDirectory;
    for (const QByteArray& argument : options.arguments) {
        if (argument.contains('\0'))
            return fail(EINVAL);
    }
    CStrings arguments(QList<QByteArray>{program} + options.arguments);
    std::optional<CStrings> environment;
    if (options.environment)
        environment.emplace(encodedNames(options.environment->toStringList()));
    char** envp = environment ? environment->pointers.data() : environ;

    // One pipe brings the started process's id from the intermediate child, the other the errno of a failed
    // exec from the started one; a successful exec closes it empty.
    int pidPipe[2] = {-1, -1};
    int execPipe[2] = {-1, -1};
    const auto forked = forkWithPipes(pidPipe, execPipe);
    if (!forked)
        return fail(forked.error());
    const pid_t middle = *forked;
    if (middle == 0) {
        ::setsid();
        const pid_t child = ::fork();
        if (child == 0) {
            resetSignalState();
            int code = 0;
            if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
                code = errno;
            if (code == 0 && options.nullInput) {
                const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                if (null < 0 || ::dup2(null, STDIN_FILENO) < 0)
                    code = errno;
            }
            if (code == 0 && options.nullOutput) {
                const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
                if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0)
                    code = errno;
            }
            execOrReport(code, path, arguments, envp, execPipe[1]);
        }
        const pid_t reported = child < 0 ? -errno : child;
        writeAll(pidPipe[1], &reported, sizeof reported);
        ::_exit(0);
    }
    ::close(pidPipe[1]);
    ::close(execPipe[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {}
    pid_t started = 0;
    const bool gotPid = readAll(pidPipe[0], &started, sizeof started);
    ::close(pidPipe[0]);
    int execError = 0;
    const bool execFailed = gotPid && started > 0 && readAll(execPipe[0], &execError, sizeof execError);
    ::close(execPipe[0]);
    if (!gotPid)
        return fail(EIO);
    if (started <= 0)
        return fail(-started);
    if (execFailed)
        return fail(execError);
    return qint64(started);
}

std::expected<Finished, StartError> runAttachedBytes(const QByteArray& program, const ByteOptions& options,
                                                     ChildStep step, void* stepContext)
{
    const auto fail = [](int code) -> std::expected<Finished, StartError> { return std::unexpected(StartError{code}); };
    if (program.isEmpty() || program.contains('\0'))
        return fail(ENOENT);
    const QByteArray path = program.contains('/') ? program : findProgram(program);
    if (path.isEmpty())
        return fail(ENOENT);
    for (const QByteArray& argument : options.arguments) {
        if (argument.contains('\0'))
            return fail(EINVAL);
    }
    CStrings arguments(QList<QByteArray>{program} + options.arguments);
    std::optional<CStrings> environment;
    if (options.environment)
        environment.emplace(encodedNames(options.environment->toStringList()));
    char** envp = environment ? environment->pointers.data() : environ;
    const QByteArray& folder = options.workingDirectory;

    int errorPipe[2] = {-1, -1};
    int execPipe[2] = {-1, -1};
    const auto forked = forkWithPipes(errorPipe, execPipe);
    if (!forked)
        return fail(forked.error());
    const pid_t child = *forked;
    if (child == 0) {
        resetSignalState();
        int code = 0;
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0
            || ::dup2(errorPipe[1], STDERR_FILENO) < 0)
            code = errno;
        if (code == 0 && !folder.isEmpty() && ::chdir(folder.constData()) != 0)
            code = errno;
        if (code == 0 && step)
            code = step(stepContext);
        execOrReport(code, path, arguments, envp, execPipe[1]);
    }
    ::close(errorPipe[1]);
    const std::optional<int> execError = failedExec(execPipe);
    Finished finished;
    // Read to the end even past the bound: a program blocked on a full pipe would never end.
    char buffer[4096];
    while (true) {
        const ssize_t got = ::read(errorPipe[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const qsizetype room = kAttachedErrorBound - finished.errorOutput.size();
        if (room > 0)
            finished.errorOutput.append(buffer, std::min<qsizetype>(room, got));
    }
    ::close(errorPipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (execError)
        return fail(*execError);
    if (WIFSIGNALED(status)) {
        finished.exitCode = -1;
        finished.signal = WTERMSIG(status);
    } else {
        finished.exitCode = WEXITSTATUS(status);
    }
    return finished;
}

void prepareAttached(QProcess& process, std::function<void()> extra)
{
    process.setChildProcessModifier([extra = std::move(extra)] {
        resetSignalState();
        if (extra)
            extra();
    });
}

std::expected<AttachedChild, StartError> startAttached(const QString& program, const Options& options,
                                                       const ResourceLimits& limits)
{
    const auto fail = [](int code) -> std::expected<AttachedChild, StartError> {
        return std::unexpected(StartError{code});
    };
    if (!program.contains(u'/'))
        return fail(ENOENT);
    const QByteArray path = FileNameCodec::encode(program);
    const QByteArray folder = FileNameCodec::encode(options.workingDirectory);
    CStrings arguments(encodedNames(QStringList{program} + options.arguments));
    std::optional<CStrings> environment;
    if (options.environment)
        environment.emplace(encodedNames(options.environment->toStringList()));
    char** envp = environment ? environment->pointers.data() : environ;

    int outputPipe[2] = {-1, -1};
    int execPipe[2] = {-1, -1};
    const auto forked = forkWithPipes(outputPipe, execPipe);
    if (!forked)
        return fail(forked.error());
    const pid_t child = *forked;
    if (child == 0) {
        resetSignalState();
        int code = 0;
        if (limits.memoryBytes > 0) {
            const rlimit memory{rlim_t(limits.memoryBytes), rlim_t(limits.memoryBytes)};
            if (::setrlimit(RLIMIT_AS, &memory) != 0)
                code = errno;
        }
        if (code == 0 && limits.cpuSeconds > 0) {
            const rlimit cpu{rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds)};
            if (::setrlimit(RLIMIT_CPU, &cpu) != 0)
                code = errno;
        }
        if (code == 0 && !folder.isEmpty() && ::chdir(folder.constData()) != 0)
            code = errno;
        const int null = code == 0 ? ::open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
        if (code == 0 && (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDERR_FILENO) < 0))
            code = errno;
        if (code == 0 && ::dup2(outputPipe[1], STDOUT_FILENO) < 0)
            code = errno;
        execOrReport(code, path, arguments, envp, execPipe[1]);
    }
    ::close(outputPipe[1]);
    if (const std::optional<int> execError = failedExec(execPipe)) {
        ::close(outputPipe[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        return fail(*execError);
    }
    return AttachedChild{qint64(child), outputPipe[0]};
}

}  // namespace qv::platform::ChildProcess
