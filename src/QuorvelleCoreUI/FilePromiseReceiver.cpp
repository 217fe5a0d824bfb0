#include "QuorvelleCoreUI/FilePromiseReceiver.h"

#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"
#include "QuorvelleCoreUI/DroppedDataPromise.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>

namespace qv {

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
        result.append(std::make_shared<DroppedDataPromise>(data, format, name));
    }
    return result;
}

QString FilePromiseReceiver::receivingFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString parent = runtime.isEmpty() ? SatelliteLocations::cacheHome() : runtime;
    const QString folder = parent + QStringLiteral("/quorvelle");
    if (!QFileInfo(folder).isDir() && QDir().mkpath(parent))
        ::mkdir(qv::FileNameCodec::encode(folder).constData(), 0700);
    return folder;
}

}  // namespace qv
