#pragma once

#include <expected>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace qv::platform {

/// Every program the suite starts goes through here. A program blocks its termination signals for its own
/// reader (`TerminationSignals`), and a child inherits that mask, and any ignored signal, across exec: it
/// would then ignore the SIGTERM of a logout and end only by SIGKILL. The child empties its mask and sets
/// every signal's disposition back to the default before exec. (QProcess's child-process modifier is not
/// called for a detached start in Qt 6.4, so the start is our own: fork, a second fork, execve.)
namespace ChildProcess {

/// What a start is given besides the program.
struct Options {
    QStringList arguments;
    /// Empty: the caller's.
    QString workingDirectory;
    /// None: the caller's.
    std::optional<QProcessEnvironment> environment;
    /// Standard input from the null device rather than the caller's.
    bool nullInput = false;
    /// Standard output to the null device: a caller that reads its own output to the end (a script, a test) must
    /// not wait until a long-running program it started quits.
    bool nullOutput = false;
};

/// The same as bytes, passed to execve as they are: file names on Linux are bytes (the text forms above become bytes
/// through `FileNameCodec`, which gives back a name that is not UTF-8 whole).
struct ByteOptions {
    QList<QByteArray> arguments;
    QByteArray workingDirectory;
    std::optional<QProcessEnvironment> environment;
    bool nullInput = false;
    bool nullOutput = false;
};

/// Why a start failed: the errno of the step that failed.
struct StartError {
    int code = 0;
};

/// Starts `program` detached from the caller (its own session, reparented when the caller goes), never through
/// a shell; a name without a slash is looked up in PATH. The started process's id, or the reason it could not
/// be started (a program that is missing or cannot be executed is reported, not left to a child that dies).
[[nodiscard]] std::expected<qint64, StartError> startDetached(const QString& program, const Options& options = {});
/// The first executable regular file named `program` in the caller's PATH; empty when there is none.
QByteArray findProgram(const QByteArray& program);

/// `startDetached` with the program, its arguments and its working folder as bytes; a program without a slash is
/// looked up in the caller's PATH.
[[nodiscard]] std::expected<qint64, StartError> startDetachedBytes(const QByteArray& program,
                                                                   const ByteOptions& options = {});

/// How an attached program ended.
struct Finished {
    /// The exit status; -1 when a signal ended it.
    int exitCode = 0;
    /// The signal that ended it; 0 for a normal exit.
    int signal = 0;
    /// Its standard error up to `kAttachedErrorBound` bytes; the rest is read and dropped, so the program never
    /// blocks on a full pipe.
    QByteArray errorOutput;
};
inline constexpr qsizetype kAttachedErrorBound = 64 * 1024;

/// A step run in the child after the signals are reset and before exec (limits, say). Only async-signal-safe
/// calls; it returns 0 or the errno that makes the start fail.
using ChildStep = int (*)(void* context);

/// Runs `program` attached and waits for its end: standard input from the null device (`options.nullInput` is
/// implied), standard output to the null device, standard error read to its end. Blocks: never on the window's
/// thread. The child gets the default signal mask and dispositions, as a detached start does, then `step`.
/// A program that could not be started is reported (its errno), as `startDetachedBytes` does.
[[nodiscard]] std::expected<Finished, StartError> runAttachedBytes(const QByteArray& program,
                                                                   const ByteOptions& options = {},
                                                                   ChildStep step = nullptr,
                                                                   void* stepContext = nullptr);

/// Sets up `process` for an attached start through QProcess with the child-side step of a detached start
/// (signal mask emptied, every disposition back to the default), then `extra` in the child when given. For
/// programs and arguments that are text; file names that may not be UTF-8 go through `runAttachedBytes`.
void prepareAttached(QProcess& process, std::function<void()> extra = {});

/// Limits set in an attached child before exec; 0 leaves a limit as inherited.
struct ResourceLimits {
    /// Address space in bytes (RLIMIT_AS).
    quint64 memoryBytes = 0;
    /// Processor time in seconds (RLIMIT_CPU).
    quint64 cpuSeconds = 0;
};

/// A child started attached: the caller reaps it, and reads its standard output from `output` (close-on-exec in
/// the caller, which owns it).
struct AttachedChild {
    qint64 pid = 0;
    int output = -1;
};

/// Starts `program` (a path) as the caller's child, never through a shell, with the signal state reset, standard
/// input and error on the null device, standard output a pipe, and `limits` set. A program that cannot be
/// executed is reported, not left to a child that dies.
[[nodiscard]] std::expected<AttachedChild, StartError> startAttached(const QString& program, const Options& options,
                                                                     const ResourceLimits& limits = {});

}  // namespace ChildProcess

}  // namespace qv::platform
