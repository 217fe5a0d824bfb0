#pragma once

#include <QPointer>
#include <QString>

#include "QuorvelleCoreUI/FilePromiseReceiver.h"

namespace qv {

/// One format of a drag's data, written into the folder as one file on the I/O pool. The bytes are taken from
/// the data when the files are asked for, which must happen while the drop is delivered; a drag that has
/// gone by then delivers an error.
class DroppedDataPromise final : public FilePromiseReceiver {
public:
    DroppedDataPromise(const QMimeData& data, QString mimeType, QString fileName);
    QStringList fileTypes() const override { return {m_mimeType}; }
    void receivePromisedFiles(const QString& folder, Reader reader) override;

private:
    QPointer<const QMimeData> m_data;
    QString m_mimeType;
    QString m_fileName;
};

}  // namespace qv
