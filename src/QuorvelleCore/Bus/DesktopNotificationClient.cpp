#include "QuorvelleCore/Bus/DesktopNotificationClient.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace qv {

bool DesktopNotificationClient::CallError::isNoServer() const
{
    return name.isEmpty() || name == QDBusError::errorString(QDBusError::ServiceUnknown)
           || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
           || name == QDBusError::errorString(QDBusError::Disconnected)
           || name == QDBusError::errorString(QDBusError::NoServer);
}

DesktopNotificationClient::DesktopNotificationClient(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Naming the service makes QtDBus take these signals only from whichever process owns the name now or later.
    m_bus.connect(serviceName, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
    m_bus.connect(serviceName, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
}

DesktopNotificationClient::~DesktopNotificationClient()
{
    if (!m_bus.isConnected())
        return;
    m_bus.disconnect(serviceName, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
                     SLOT(onNotificationClosed(uint, uint)));
    m_bus.disconnect(serviceName, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                     SLOT(onActionInvoked(uint, QString)));
}

bool DesktopNotificationClient::isConnected() const
{
    return m_bus.isConnected();
}

namespace {

template <class T>
Expected<T, DesktopNotificationClient::CallError> answerOf(const QDBusMessage& reply);

template <>
Expected<quint32, DesktopNotificationClient::CallError> answerOf<quint32>(const QDBusMessage& reply)
{
    const QVariantList args = reply.arguments();
    if (args.size() != 1 || !args.front().canConvert<uint>())
        return Unexpected(DesktopNotificationClient::CallError{QStringLiteral("app.quorvelle.BadReply"),
                                                               QStringLiteral("Notify answered no id")});
    return quint32(args.front().toUInt());
}

template <>
Expected<void, DesktopNotificationClient::CallError> answerOf<void>(const QDBusMessage&)
{
    return {};
}

template <>
Expected<DesktopNotificationClient::ServerInformation, DesktopNotificationClient::CallError>
answerOf<DesktopNotificationClient::ServerInformation>(const QDBusMessage& reply)
{
    const QVariantList args = reply.arguments();
    if (args.size() != 4)
        return Unexpected(DesktopNotificationClient::CallError{
            QStringLiteral("app.quorvelle.BadReply"),
            QStringLiteral("GetServerInformation answered %1 values").arg(args.size())});
    return DesktopNotificationClient::ServerInformation{args.at(0).toString(), args.at(1).toString(),
                                                        args.at(2).toString(), args.at(3).toString()};
}

}  // namespace

template <class T>
void DesktopNotificationClient::send(const QDBusMessage& call, QObject* context, Answer<T> done)
{
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    if (!m_bus.isConnected()) {
        if (done)
            QMetaObject::invokeMethod(
                this,
                [guard, hasContext, done] {
                    if (!hasContext || guard)
                        done(Unexpected(CallError{QString(), QStringLiteral("no session bus")}));
                },
                Qt::QueuedConnection);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [guard, hasContext, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (!done || (hasContext && !guard))
                    return;
                const QDBusMessage reply = finished->reply();
                if (reply.type() != QDBusMessage::ReplyMessage) {
                    done(Unexpected(CallError{reply.errorName(), reply.errorMessage()}));
                    return;
                }
                done(answerOf<T>(reply));
            });
}

void DesktopNotificationClient::notify(const Notification& n, QObject* context, Answer<quint32> done)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Notify"));
    call << n.applicationName << uint(n.replacesId) << n.icon << n.summary << n.body << n.actions << n.hints
         << int(n.expireTimeout);
    send<quint32>(call, context, std::move(done));
}

void DesktopNotificationClient::closeNotification(quint32 id, QObject* context, Answer<void> done)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("CloseNotification"));
    call << uint(id);
    send<void>(call, context, std::move(done));
}

void DesktopNotificationClient::getServerInformation(QObject* context, Answer<ServerInformation> done)
{
    send<ServerInformation>(
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("GetServerInformation")),
        context, std::move(done));
}

QString DesktopNotificationClient::escapedBody(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

void DesktopNotificationClient::onNotificationClosed(uint id, uint reason)
{
    Q_EMIT notificationClosed(quint32(id), quint32(reason));
}

void DesktopNotificationClient::onActionInvoked(uint id, const QString& actionKey)
{
    Q_EMIT actionInvoked(quint32(id), actionKey);
}

}  // namespace qv

#include "moc_DesktopNotificationClient.cpp"
