#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

class QMimeData;

namespace qv::notesapp {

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
    /// not a URI list, plain text or markup). A drop with URIs offers none.
    static QList<std::shared_ptr<FilePromiseReceiver>> receivers(const QMimeData& data);
};

/// Bytes already in hand, written into the folder as one file on the I/O pool.
class DroppedDataPromise final : public FilePromiseReceiver {
public:
    DroppedDataPromise(QByteArray bytes, QString mimeType, QString fileName);
    QStringList fileTypes() const override { return {m_mimeType}; }
    void receivePromisedFiles(const QString& folder, Reader reader) override;

private:
    QByteArray m_bytes;
    QString m_mimeType;
    QString m_fileName;
};

}  // namespace qv::notesapp
