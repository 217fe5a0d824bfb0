#include "QuorvelleCore/Bus/ApplicationBusInterface.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>

#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv {

ApplicationBusInterface::ApplicationBusInterface(QString bundleIdentifier, Handlers handlers, QObject* parent)
    : QObject(parent), m_bundleIdentifier(std::move(bundleIdentifier)), m_handlers(std::move(handlers))
{
}

bool ApplicationBusInterface::callerAllowed(const char* method)
{
    if (!calledFromDBus())
        return true;
    const QString sender = message().service();
    const QDBusReply<uint> uid = connection().interface()->serviceUid(sender);
    if (uid.isValid() && uid.value() == ::geteuid())
        return true;
    // A caller whose uid cannot be read (most often one already gone from the bus) is refused too; the reason
    // the bus gave is kept.
    qCWarning(lcSecurity).noquote() << QStringLiteral("aplicação %1: chamada %2 de %3 (uid %4) recusada%5")
                                           .arg(m_bundleIdentifier, QString::fromLatin1(method), sender,
                                                uid.isValid() ? QString::number(uid.value()) : QStringLiteral("?"),
                                                uid.isValid() ? QString()
                                                              : QStringLiteral(": ") + uid.error().message());
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("caller is not the session's user"));
    return false;
}

void ApplicationBusInterface::Activate()
{
    if (callerAllowed("Activate") && m_handlers.activate)
        m_handlers.activate();
}

void ApplicationBusInterface::Quit()
{
    if (!callerAllowed("Quit"))
        return;
    if (m_takesQuitReplies && m_handlers.quitWithReply) {
        QuitReply reply;
        if (calledFromDBus()) {
            // Kept open until the owner has decided, which may take a question to the user.
            setDelayedReply(true);
            reply = QuitReply(connection(), message());
        }
        m_handlers.quitWithReply(std::move(reply));
        return;
    }
    if (m_handlers.quit)
        m_handlers.quit();
}

void ApplicationBusInterface::Open(const QStringList& texts)
{
    if (!callerAllowed("Open"))
        return;
    if (m_openRefusal) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::NotSupported, *m_openRefusal);
        return;
    }
    if (m_ending) {
        if (calledFromDBus())
            sendErrorReply(ApplicationIdentity::endingError, QStringLiteral("%1 is ending").arg(m_bundleIdentifier));
        return;
    }
    const QStringList paths = FileNameCodec::fromBusTexts(texts);
    for (const QString& path : paths) {
        if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
            if (calledFromDBus())
                sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("not an absolute path: %1").arg(path));
            return;
        }
    }
    if (m_handlers.open)
        m_handlers.open(paths);
}

}  // namespace qv

#include "moc_ApplicationBusInterface.cpp"
