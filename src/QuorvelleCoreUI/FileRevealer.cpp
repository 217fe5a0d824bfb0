#include "QuorvelleCoreUI/FileRevealer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>

namespace qv {

QStringList FileRevealer::localFileUris(const QList<QUrl>& urls)
{
    QStringList uris;
    for (const QUrl& url : urls) {
        // A host other than this one names a remote file, whatever the scheme says.
        if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty() || url.toLocalFile().isEmpty())
            continue;
        uris.append(QUrl::fromLocalFile(url.toLocalFile()).toString(QUrl::FullyEncoded));
    }
    return uris;
}

bool FileRevealer::reveal(const QList<QUrl>& urls, const QDBusConnection& bus, const OpenUrl& openUrl)
{
    const QStringList uris = localFileUris(urls);
    if (uris.isEmpty())
        return false;
    const QString name = QString::fromLatin1(service);
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(name).value()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(name, QString::fromLatin1(path), name, QStringLiteral("ShowItems"));
        call << uris << QString();
        // The file manager answers when it likes; nothing waits for it.
        return bus.send(call);
    }
    if (!openUrl)
        return false;
    return openUrl(QUrl::fromLocalFile(QFileInfo(QUrl(uris.first()).toLocalFile()).absolutePath()));
}

}  // namespace qv
