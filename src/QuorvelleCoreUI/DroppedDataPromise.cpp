#include "QuorvelleCoreUI/DroppedDataPromise.h"

#include <QDir>
#include <QFile>
#include <QMimeData>

#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv {

DroppedDataPromise::DroppedDataPromise(const QMimeData& data, QString mimeType, QString fileName)
    : m_data(&data), m_mimeType(std::move(mimeType)), m_fileName(std::move(fileName))
{
}

void DroppedDataPromise::receivePromisedFiles(const QString& folder, Reader reader)
{
    if (!m_data) {
        reader(std::nullopt, QStringLiteral("the drag has ended"));
        return;
    }
    const QString path = QDir(folder).filePath(m_fileName);
    const QByteArray bytes = m_data->data(m_mimeType);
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

}  // namespace qv
