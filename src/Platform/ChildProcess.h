#pragma once

#include <expected>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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

/// The same as bytes, passed to execve as they are: file names on Linux are bytes, and one that is not UTF-8 has
/// no text form that `QFile::encodeName` could give back.
struct ByteOptions {
    QList<QByteArray> arguments;
    QByteArray workingDirectory;
    std::optional<QProcessEnvironment> environment;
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
/// The first executable regular file named `program` in the caller's PATH; empty when there is none.
QByteArray findProgram(const QByteArray& program);

/// `startDetached` with the program, its arguments and its working folder as bytes; a program without a slash is
/// looked up in the caller's PATH.
[[nodiscard]] std::expected<qint64, StartError> startDetachedBytes(const QByteArray& program,
                                                                   const ByteOptions& options = {});

}  // namespace ChildProcess

}  // namespace qv::platform
