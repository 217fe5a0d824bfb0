#include "QuorvelleCoreUI/InstanceHandOver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QUrl>

#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::InstanceHandOver {

QStringList documentPaths(const QStringList& arguments, const QString& workingDirectory)
{
    QStringList paths;
    bool optionsEnded = false;
    const QDir base(workingDirectory);
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith(u'-'))
            continue;
        QString path = argument;
        if (argument.contains(QLatin1String("://")) || argument.startsWith(QLatin1String("file:"))) {
            const QUrl url(argument);
            if (!url.isLocalFile())
                continue;
            path = url.toLocalFile();
        }
        paths << QDir::cleanPath(base.absoluteFilePath(path));
    }
    return paths;
}

bool forward(const QString& busName, const QStringList& paths)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call =
        QDBusMessage::createMethodCall(busName, ApplicationIdentity::objectPath, ApplicationIdentity::interfaceName,
                                       paths.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    if (!paths.isEmpty())
        call << FileNameCodec::toBusTexts(paths);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10'000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCCritical(lcShell).noquote()
            << QStringLiteral("%1 em execução não recebeu os documentos: %2").arg(busName, reply.errorMessage());
        return false;
    }
    return true;
}

}  // namespace qv::InstanceHandOver
