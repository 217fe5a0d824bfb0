#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QString>

class QObject;

namespace qv {

class FilePromiseReceiver;

/// Receives one promised file into a fresh private folder and answers the delivered file's path, or nothing
/// when the receiver reports an error, when nothing arrives before the deadline or when no folder can be made.
/// Whichever of the file and the deadline comes first wins; the other is ignored. Main thread.
class FilePromiseReceiving {
public:
    static constexpr std::chrono::milliseconds defaultDeadline{30000};
    /// Runs once on the main thread.
    using Done = std::function<void(std::optional<QString> path)>;

    /// The folder is `folderPrefix` and a fresh upper-case UUID, made 0700 in `FilePromiseReceiver::receivingFolder`.
    /// On nothing the folder is already gone; a delivered file stays until `discard`. `deadline` none: never.
    /// `done` is not called once `context` is gone (the folder is removed all the same).
    static void receive(std::shared_ptr<FilePromiseReceiver> receiver, const QString& folderPrefix,
                        std::optional<std::chrono::milliseconds> deadline, QObject* context, Done done);
    /// Removes the folder `receive` made for `path`; errors are ignored.
    static void discard(const QString& path);
};

}  // namespace qv
