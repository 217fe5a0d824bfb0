#pragma once

#include <expected>
#include <optional>

#include <QByteArray>
#include <QList>

#include "Platform/DesktopEntryIndex.h"

namespace qv::platform::ApplicationLauncher {

/// One program to start: its name (a path, or a name looked up in PATH) and its arguments, as bytes.
struct Command {
    QByteArray program;
    QList<QByteArray> arguments;
    friend bool operator==(const Command&, const Command&) = default;
};

enum class Failure {
    /// The entry's Exec line is missing, broken (quoting) or holds an unknown field code.
    badExec,
    /// A program could not be started; `code` is the errno.
    notStarted,
    /// The entry runs in a terminal (Terminal=true) and no terminal emulator is installed.
    needsTerminal,
};

struct Error {
    Failure failure = Failure::badExec;
    int code = 0;
};

/// The programs that the entry's Exec line makes for `files` (absolute file names as bytes): %f and %F pass the
/// bytes as they are, %u and %U a `file://` URL of them, %i, %c and %k the entry's icon, name and file. Never a
/// shell. A broken Exec line is refused with a line in the log.
[[nodiscard]] std::expected<QList<Command>, Error> commands(const DesktopEntryIndex::Entry& entry,
                                                            const QList<QByteArray>& files);
/// As above; an entry that runs in a terminal becomes each program run by `terminal` (its arguments, then the
/// program and its own), and is refused (`needsTerminal`) without one. Any other entry ignores `terminal`.
[[nodiscard]] std::expected<QList<Command>, Error>
commands(const DesktopEntryIndex::Entry& entry, const QList<QByteArray>& files, const std::optional<Command>& terminal);

/// The terminal emulator that runs a program given after it: Debian's `x-terminal-emulator -e`, found in PATH;
/// none when it is not installed.
[[nodiscard]] std::optional<Command> terminal();

/// Starts `commands(entry, files, terminal())` through `ChildProcess::startDetachedBytes`, standard input from the
/// null device, in `workingDirectory` (empty: the caller's). Stops at the first program that could not be started.
/// A program that needs a terminal is never started without one: it would read the null device and write nowhere.
[[nodiscard]] std::expected<QList<Command>, Error>
launch(const DesktopEntryIndex::Entry& entry, const QList<QByteArray>& files, const QByteArray& workingDirectory = {});

}  // namespace qv::platform::ApplicationLauncher
