#include "QuorvelleCoreUI/InstanceHandOver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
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

namespace {

enum class Forwarded { handed, ownerLeaving, refused };

Forwarded forwardTo(const QString& busName, const QStringList& paths)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call =
        QDBusMessage::createMethodCall(busName, ApplicationIdentity::objectPath, ApplicationIdentity::interfaceName,
                                       paths.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    if (!paths.isEmpty())
        call << FileNameCodec::toBusTexts(paths);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10'000);
    if (reply.type() != QDBusMessage::ErrorMessage)
        return Forwarded::handed;
    qCCritical(lcShell).noquote()
        << QStringLiteral("%1 em execução não recebeu os documentos: %2").arg(busName, reply.errorMessage());
    // Ending, gone before answering (the bus answers for it), or gone before the call: the name will be free.
    const QString error = reply.errorName();
    const bool leaving = error == ApplicationIdentity::endingError
                         || error == QDBusError::errorString(QDBusError::NoReply)
                         || error == QDBusError::errorString(QDBusError::ServiceUnknown)
                         || error == QDBusError::errorString(QDBusError::Disconnected)
                         || error == QDBusError::errorString(QDBusError::TimedOut)
                         || error == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
    return leaving ? Forwarded::ownerLeaving : Forwarded::refused;
}

QString ownerOf(const QString& busName)
{
    const QDBusReply<QString> owner = QDBusConnection::sessionBus().interface()->serviceOwner(busName);
    return owner.isValid() ? owner.value() : QString();
}

// Until the name's owner is no longer `owner` or the deadline passes. The watcher wakes the wait; the owner is read
// again now and then as well, since a change made before the watcher's rule reached the bus is never signalled.
void waitForOwnerChange(const QString& busName, const QString& owner, std::chrono::steady_clock::time_point deadline)
{
    QDBusServiceWatcher watcher(busName, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForOwnerChange);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceOwnerChanged, &loop, &QEventLoop::quit);
    QTimer recheck;
    recheck.setInterval(std::chrono::milliseconds(500));
    QObject::connect(&recheck, &QTimer::timeout, &loop, [&] {
        if (ownerOf(busName) != owner || std::chrono::steady_clock::now() >= deadline)
            loop.quit();
    });
    if (ownerOf(busName) != owner)
        return;
    recheck.start();
    loop.exec();
}

}  // namespace

bool forward(const QString& busName, const QStringList& paths)
{
    return forwardTo(busName, paths) == Forwarded::handed;
}

Launch claimOrHandOver(ApplicationIdentity& identity, const QStringList& paths, std::chrono::milliseconds bound)
{
    const QString busName = identity.bundleIdentifier();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const auto claimed = identity.claim();
        if (claimed)
            return Launch::claimed;
        if (claimed.error() != ApplicationIdentity::ClaimError::alreadyRunning)
            return Launch::withoutName;
        const QString owner = ownerOf(busName);
        switch (forwardTo(busName, paths)) {
        case Forwarded::handed:
            return Launch::handedOver;
        case Forwarded::refused:
            return Launch::failed;
        case Forwarded::ownerLeaving:
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            qCCritical(lcShell).noquote()
                << QStringLiteral("%1 em encerramento não deixou o nome a tempo").arg(busName);
            return Launch::failed;
        }
        waitForOwnerChange(busName, owner, deadline);
    }
}

}  // namespace qv::InstanceHandOver
