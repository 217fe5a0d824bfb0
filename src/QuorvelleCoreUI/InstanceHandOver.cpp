#include "QuorvelleCoreUI/InstanceHandOver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include "Platform/FileNameCodec.h"
#include "Platform/TerminationSignals.h"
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

enum class Forwarded { handed, ownerLeaving, refused, interrupted };

// A termination signal (held since `main()` began) received while the launch waits on the bus: the wait ends and so
// does the launch. Without it the launch would sit out the owner's end, up to the bound, deaf to the user.
class Interruption final {
public:
    Interruption()
    {
        QObject::connect(&m_signals, &platform::TerminationSignals::received, [this](int) { m_received = true; });
    }

    bool received() const { return m_received; }
    /// Quits `loop` when a signal comes.
    void ends(QEventLoop& loop) const
    {
        QObject::connect(&m_signals, &platform::TerminationSignals::received, &loop, &QEventLoop::quit);
    }

private:
    platform::TerminationSignals m_signals;
    bool m_received = false;
};

Forwarded forwardTo(const QString& busName, const QStringList& paths, const Interruption* interruption)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call =
        QDBusMessage::createMethodCall(busName, ApplicationIdentity::objectPath, ApplicationIdentity::interfaceName,
                                       paths.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    if (!paths.isEmpty())
        call << FileNameCodec::toBusTexts(paths);
    QDBusMessage reply;
    if (!interruption) {
        reply = bus.call(call, QDBus::Block, 10'000);
    } else {
        // Awaited in a loop of its own, which a termination signal ends as well.
        QDBusPendingCallWatcher pending(bus.asyncCall(call, 10'000));
        if (!pending.isFinished() && !interruption->received()) {
            QEventLoop loop;
            QObject::connect(&pending, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
            interruption->ends(loop);
            loop.exec();
        }
        if (interruption->received())
            return Forwarded::interrupted;
        reply = pending.reply();
    }
    if (reply.type() != QDBusMessage::ErrorMessage)
        return Forwarded::handed;
    qCCritical(lcShell).noquote()
        << QStringLiteral("%1 em execução não recebeu os documentos: %2").arg(busName, reply.errorMessage());
    // Ending, gone before answering (the bus answers for it), or gone before the call: the name will be free. An
    // owner that ends takes its object down before it lets the name go, so a call between the two finds no object.
    const QString error = reply.errorName();
    const bool leaving = error == ApplicationIdentity::endingError
                         || error == QDBusError::errorString(QDBusError::UnknownObject)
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

// Until the name's owner is no longer `owner`, the deadline passes or a termination signal comes. The watcher wakes
// the wait; the owner is read again now and then as well, since a change made before the watcher's rule reached the
// bus is never signalled.
void waitForOwnerChange(const QString& busName, const QString& owner, std::chrono::steady_clock::time_point deadline,
                        const Interruption& interruption)
{
    QDBusServiceWatcher watcher(busName, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForOwnerChange);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceOwnerChanged, &loop, &QEventLoop::quit);
    interruption.ends(loop);
    QTimer recheck;
    recheck.setInterval(std::chrono::milliseconds(500));
    QObject::connect(&recheck, &QTimer::timeout, &loop, [&] {
        if (ownerOf(busName) != owner || std::chrono::steady_clock::now() >= deadline)
            loop.quit();
    });
    if (ownerOf(busName) != owner || interruption.received())
        return;
    recheck.start();
    loop.exec();
}

}  // namespace

bool forward(const QString& busName, const QStringList& paths)
{
    return forwardTo(busName, paths, nullptr) == Forwarded::handed;
}

Launch claimOrHandOver(ApplicationIdentity& identity, const QStringList& paths, std::chrono::milliseconds bound)
{
    const QString busName = identity.bundleIdentifier();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const Interruption interruption;
    const auto interrupted =
        [&] {
            qCCritical(lcShell).noquote()
                << QStringLiteral("%1: abertura interrompida por um sinal enquanto esperava o nome").arg(busName);
            return Launch::interrupted;
        };
    for (;;) {
        const auto claimed = identity.claim();
        if (claimed)
            return Launch::claimed;
        if (claimed.error() != ApplicationIdentity::ClaimError::alreadyRunning)
            return Launch::withoutName;
        const QString owner = ownerOf(busName);
        switch (forwardTo(busName, paths, &interruption)) {
        case Forwarded::interrupted:
            return interrupted();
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
        waitForOwnerChange(busName, owner, deadline, interruption);
        if (interruption.received())
            return interrupted();
    }
}

}  // namespace qv::InstanceHandOver
