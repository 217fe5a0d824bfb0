#pragma once

#include <expected>
#include <optional>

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
};

/// Why a start failed: the errno of the step that failed.
struct StartError {
    int code = 0;
};

/// Starts `program` detached from the caller (its own session, reparented when the caller goes), never through
/// a shell; a name without a slash is looked up in PATH. The started process's id, or the reason it could not
/// be started (a program that is missing or cannot be executed is reported, not left to a child that dies).
[[nodiscard]] std::expected<qint64, StartError> startDetached(const QString& program, const Options& options = {});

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
