#include "QuorvelleCore/Bus/BusNotificationCenter.h"

#include <atomic>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QThread>

#include "QuorvelleCore/Foundation/Log.h"

namespace qv {
namespace {

/// Receives the bus signal for one observation on its context's thread.
class BusNotificationReceiver final : public QObject {
    Q_OBJECT

public:
    BusNotificationReceiver(QString name, NotificationCenter::Handler handler, QObject* parent)
        : QObject(parent), m_name(std::move(name)), m_handler(std::move(handler))
    {
    }

public Q_SLOTS:
    void notify(const QString& name, const QString& userInfoJson)
    {
        if (name == m_name)
            m_handler(userInfoJson);
    }

private:
    const QString m_name;
    const NotificationCenter::Handler m_handler;
};

}  // namespace

std::shared_ptr<BusNotificationCenter> BusNotificationCenter::session()
{
    static const auto center = std::make_shared<BusNotificationCenter>();
    return center;
}

bool BusNotificationCenter::post(const QString& name, const QString& userInfoJson)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCCritical(lcSecurity).noquote()
            << QStringLiteral("canal %1: sem barramento de sessão, aviso não postado").arg(name);
        return false;
    }
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, member);
    signal << name << userInfoJson;
    if (!bus.send(signal)) {
        qCCritical(lcSecurity).noquote()
            << QStringLiteral("canal %1: o barramento recusou o aviso (%2)").arg(name, bus.lastError().message());
        return false;
    }
    return true;
}

Subscription BusNotificationCenter::observe(const QString& name, QObject* context, Handler handler)
{
    Q_ASSERT(context && context->thread() == QThread::currentThread());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCCritical(lcSecurity).noquote()
            << QStringLiteral("canal %1: sem barramento de sessão, avisos não observados").arg(name);
        return {};
    }
    // Cancelling from another thread defers the receiver's deletion: the flag stops deliveries at once.
    auto alive = std::make_shared<std::atomic<bool>>(true);
    auto* receiver = new BusNotificationReceiver(
        name,
        [alive, handler = std::move(handler)](const QString& userInfoJson) {
            if (alive->load())
                handler(userInfoJson);
        },
        context);
    if (!bus.connect(QString(), path, interface, member, QStringList{name}, QStringLiteral("ss"), receiver,
                     SLOT(notify(QString, QString)))) {
        qCCritical(lcSecurity).noquote()
            << QStringLiteral("canal %1: o barramento recusou a observação (%2)").arg(name, bus.lastError().message());
        delete receiver;
        return {};
    }
    // Destroying the receiver also removes its match rule from the connection.
    return Subscription([alive, guard = QPointer<BusNotificationReceiver>(receiver)] {
        alive->store(false);
        if (!guard)
            return;
        if (guard->thread() == QThread::currentThread())
            delete guard.data();
        else
            guard->deleteLater();
    });
}

bool BusNotificationCenter::sync()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace qv

#include "BusNotificationCenter.moc"
