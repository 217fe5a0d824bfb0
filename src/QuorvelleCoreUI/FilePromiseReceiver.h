#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

class QMimeData;

namespace qv {

/// A file that a drag offers to write for us rather than naming one on disk. X11 has no file promises:
/// a drop that carries a file's bytes instead of its address is received through this as well.
class FilePromiseReceiver {
public:
    /// Called once per delivered file, on any thread: the file's path, or an error message.
    using Reader = std::function<void(std::optional<QString> path, std::optional<QString> error)>;

    virtual ~FilePromiseReceiver() = default;
    /// MIME type names of the promised files, best first.
    virtual QStringList fileTypes() const = 0;
    /// Asks for the files to be written into `folder`; `reader` hears each one as it arrives.
    virtual void receivePromisedFiles(const QString& folder, Reader reader) = 0;

    /// The receivers a drop's data offers: one per data format that holds a file's bytes (any type that is
    /// not a URI list, plain text or markup). A drop with URIs offers none. Only the format names are read:
    /// another application's data crosses the display connection, so the bytes are fetched when received.
    static QList<std::shared_ptr<FilePromiseReceiver>> receivers(const QMimeData& data);

    /// The folder in which each drop is received into a fresh private folder of its own: "quorvelle" in the
    /// runtime folder, or in the cache folder when there is no runtime folder (never the shared temporary
    /// folder). Made 0700 when missing; a folder that cannot be made fails the receive.
    static QString receivingFolder();
};

}  // namespace qv
