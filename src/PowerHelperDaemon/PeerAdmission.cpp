#include "PowerHelperDaemon/PeerAdmission.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>

namespace qv::powerhelper {

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");

}  // namespace

PeerAdmission::PeerAdmission(QDBusConnection bus, std::chrono::milliseconds timeout)
    : m_bus(std::move(bus)), m_timeout(timeout)
{
}

bool PeerAdmission::admits(const qv::platform::XpcPeer& peer) const
{
    return peer.uid == 0 || hasLocalSession(peer.uid);
}

bool PeerAdmission::hasLocalSession(uid_t uid) const
{
    // One deadline for every call, so a slow logind costs a connection at most the time-out.
    const QDeadlineTimer deadline(m_timeout);
    const auto remaining = [&deadline] { return int(std::max<qint64>(1, deadline.remainingTime())); };

    auto list = QDBusMessage::createMethodCall(login1, QStringLiteral("/org/freedesktop/login1"),
                                               QStringLiteral("org.freedesktop.login1.Manager"),
                                               QStringLiteral("ListSessions"));
    const QDBusMessage sessions = m_bus.call(list, QDBus::Block, remaining());
    if (sessions.type() != QDBusMessage::ReplyMessage || sessions.arguments().size() != 1
        || !sessions.arguments().front().canConvert<QDBusArgument>())
        return false;

    QList<QDBusObjectPath> ours;
    const auto array = sessions.arguments().front().value<QDBusArgument>();
    if (array.currentSignature() != QLatin1String("a(susso)"))
        return false;
    array.beginArray();
    while (!array.atEnd()) {
        QString id;
        uint sessionUid = 0;
        QString user;
        QString seat;
        QDBusObjectPath path;
        array.beginStructure();
        array >> id >> sessionUid >> user >> seat >> path;
        array.endStructure();
        if (sessionUid == uid)
            ours.append(path);
    }
    array.endArray();

    for (const QDBusObjectPath& path : ours) {
        if (deadline.hasExpired())
            return false;
        auto get = QDBusMessage::createMethodCall(
            login1, path.path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.login1.Session") << QStringLiteral("Remote");
        const QDBusMessage remote = m_bus.call(get, QDBus::Block, remaining());
        if (remote.type() != QDBusMessage::ReplyMessage || remote.arguments().size() != 1)
            continue;
        const QVariant value = remote.arguments().front().value<QDBusVariant>().variant();
        if (value.metaType().id() == QMetaType::Bool && !value.toBool())
            return true;
    }
    return false;
}

}  // namespace qv::powerhelper
