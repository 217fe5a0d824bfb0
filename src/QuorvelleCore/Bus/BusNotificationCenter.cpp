#include "QuorvelleCore/Bus/BusNotificationCenter.h"

#include <atomic>
#include <mutex>
#include <optional>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QThread>

#include "QuorvelleCore/Bus/BusSignalReader.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv {
namespace {

/// Deletes a receiver now on its own thread, or from its thread's loop elsewhere; nothing once it has gone.
void releaseOnItsThread(QObject* receiver)
{
    if (!receiver)
        return;
    if (receiver->thread() == QThread::currentThread())
        delete receiver;
    else
        receiver->deleteLater();
}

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

/// Where the reader's thread hands one observation's notifications to its context's thread. The reader posts only
/// while the target lives: its destruction, on that thread, clears it under the same lock.
struct ReaderTarget {
    std::mutex mutex;
    QObject* receiver = nullptr;
};

class ReaderReceiver final : public QObject {
public:
    ReaderReceiver(std::shared_ptr<ReaderTarget> target, QObject* parent) : QObject(parent), m_target(std::move(target))
    {
        const std::lock_guard lock(m_target->mutex);
        m_target->receiver = this;
    }
    ~ReaderReceiver() override
    {
        const std::lock_guard lock(m_target->mutex);
        m_target->receiver = nullptr;
    }

private:
    std::shared_ptr<ReaderTarget> m_target;
};

std::optional<Subscription> observeThroughReader(const std::shared_ptr<BusSignalReader>& reader, const QString& name,
                                                 QObject* context, NotificationCenter::Handler handler)
{
    auto alive = std::make_shared<std::atomic<bool>>(true);
    auto target = std::make_shared<ReaderTarget>();
    auto* receiver = new ReaderReceiver(target, context);
    const quint64 id =
        reader->subscribe(BusNotificationCenter::path.toUtf8(), BusNotificationCenter::interface.toUtf8(),
                          BusNotificationCenter::member.toUtf8(), name.toUtf8(),
                          [alive, target, handler = std::move(handler)](const QList<QByteArray>& strings) {
                              if (strings.size() != 2)
                                  return;
                              const std::lock_guard lock(target->mutex);
                              if (!target->receiver)
                                  return;
                              // Converted here, off the receiving thread, and only ever a body within the reader's limit.
                              QMetaObject::invokeMethod(
                                  target->receiver,
                                  [alive, handler, body = QString::fromUtf8(strings.at(1))] {
                                      if (alive->load())
                                          handler(body);
                                  },
                                  Qt::QueuedConnection);
                          });
    if (id == 0) {
        delete receiver;
        return std::nullopt;
    }
    return Subscription([reader, id, alive, guard = QPointer<ReaderReceiver>(receiver)] {
        alive->store(false);
        reader->unsubscribe(id);
        releaseOnItsThread(guard.data());
    });
}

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
    // Read on a connection of our own, which skips a body past the limit unread; QtDBus would read and convert all
    // of it first. QtDBus serves only when that connection cannot be had.
    if (const auto reader = BusSignalReader::session(); reader && reader->isConnected()) {
        if (auto subscription = observeThroughReader(reader, name, context, handler))
            return std::move(*subscription);
    }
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
        releaseOnItsThread(guard.data());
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
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    // Observations go through the reader's own connection: its rules are in force after its own round trip.
    const auto reader = BusSignalReader::session();
    return !reader || !reader->isConnected() || reader->sync(std::chrono::seconds(25));
}

}  // namespace qv

#include "BusNotificationCenter.moc"
