#include "NotesApp/FilePromiseReceiver.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QMimeDatabase>

#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv::notesapp {

QList<std::shared_ptr<FilePromiseReceiver>> FilePromiseReceiver::receivers(const QMimeData& data)
{
    QList<std::shared_ptr<FilePromiseReceiver>> result;
    if (data.hasUrls())
        return result;
    static const QStringList skipped{QStringLiteral("text/plain"), QStringLiteral("text/html"),
                                     QStringLiteral("text/uri-list"), QStringLiteral("text/plain;charset=utf-8")};
    const QMimeDatabase database;
    for (const QString& format : data.formats()) {
        if (skipped.contains(format) || format.startsWith(QStringLiteral("application/x-qt"))
            || format.startsWith(QStringLiteral("x-special/")))
            continue;
        const QMimeType type = database.mimeTypeForName(format);
        if (!type.isValid())
            continue;
        const QString suffix = type.preferredSuffix();
        const QString name = QStringLiteral("Dropped") + (suffix.isEmpty() ? QString() : u'.' + suffix);
        result.append(std::make_shared<DroppedDataPromise>(data.data(format), format, name));
    }
    return result;
}

DroppedDataPromise::DroppedDataPromise(QByteArray bytes, QString mimeType, QString fileName)
    : m_bytes(std::move(bytes)), m_mimeType(std::move(mimeType)), m_fileName(std::move(fileName))
{
}

void DroppedDataPromise::receivePromisedFiles(const QString& folder, Reader reader)
{
    const QString path = QDir(folder).filePath(m_fileName);
    const QByteArray bytes = m_bytes;
    qv::ioThreadPool().start([path, bytes, reader = std::move(reader)] {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size()) {
            reader(std::nullopt, file.errorString());
            return;
        }
        file.close();
        reader(path, std::nullopt);
    });
}

}  // namespace qv::notesapp
