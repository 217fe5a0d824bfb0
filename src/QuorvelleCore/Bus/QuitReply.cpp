#include "QuorvelleCore/Bus/QuitReply.h"

#include <QDBusError>

#include "QuorvelleCore/Foundation/Log.h"

namespace qv {

struct QuitReply::Call {
    QDBusConnection connection;
    QDBusMessage message;
    bool answered = false;
};

QuitReply::QuitReply(QDBusConnection connection, const QDBusMessage& call)
{
    if (call.type() == QDBusMessage::MethodCallMessage && call.isReplyRequired())
        m_call = std::make_shared<Call>(Call{std::move(connection), call});
}

bool QuitReply::isAwaited() const
{
    return m_call && !m_call->answered;
}

void QuitReply::allow()
{
    if (isAwaited())
        send(m_call->message.createReply());
}

void QuitReply::refuse()
{
    if (isAwaited())
        send(m_call->message.createErrorReply(cancelledError, QStringLiteral("quitting was cancelled")));
}

void QuitReply::notHandled()
{
    if (isAwaited())
        send(m_call->message.createErrorReply(QDBusError::NotSupported, QStringLiteral("quit is not handled yet")));
}

void QuitReply::send(const QDBusMessage& answer)
{
    m_call->answered = true;
    if (!m_call->connection.send(answer))
        qCWarning(lcShell).noquote()
            << QStringLiteral("a resposta a Quit() não pôde ser enviada a %1").arg(m_call->message.service());
}

}  // namespace qv
