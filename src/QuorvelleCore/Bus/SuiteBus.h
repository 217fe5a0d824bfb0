#pragma once

#include <chrono>
#include <functional>

#include <QStringList>

#include "QuorvelleCore/Foundation/Expected.h"

class QObject;

namespace qv {

/// The other suite processes as seen from this one: each owns the session-bus name equal to its bundle
/// identifier. Programs are started through `platform::ChildProcess`, never through a shell.
class SuiteBus final {
public:
    /// Where the build installs the agent; tests pass their own path instead.
    static QString installedAgentPath();

    static bool isRunning(const QString& bundleIdentifier);
    /// Asks the running application to come forward; does not wait for an answer.
    static bool activate(const QString& bundleIdentifier);
    /// Asks the running application to come forward and calls `done(true)` on `context`'s thread once it
    /// answered, `done(false)` when it refused, failed or gave no answer within `timeout`. A process that ends
    /// right after asking waits for this: the application checks who called only when it serves the call, and a
    /// caller already gone from the bus by then cannot be told apart from a stranger and is refused.
    static void activateAndAwait(const QString& bundleIdentifier, std::chrono::milliseconds timeout, QObject* context,
                                 std::function<void(bool)> done);
    static bool open(const QString& bundleIdentifier, const QStringList& paths);

    /// Calls `done(true)` on `context`'s thread once the name has an owner, `done(false)` after `timeout`.
    static void waitForOwner(const QString& bundleIdentifier, std::chrono::milliseconds timeout, QObject* context,
                             std::function<void(bool)> done);
    /// Asks the application to quit (it may refuse) and calls `done(true)` once its name has vanished,
    /// `done(false)` after `timeout`.
    static void quit(const QString& bundleIdentifier, std::chrono::milliseconds timeout, QObject* context,
                     std::function<void(bool)> done);

    /// Starts `program` detached with `arguments`; the error text when it could not be started.
    static Expected<qint64, QString> launch(const QString& program, const QStringList& arguments);
};

}  // namespace qv
