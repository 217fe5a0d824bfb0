#pragma once

#include <functional>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "QuorvelleCore/Foundation/Expected.h"

class QDBusMessage;

namespace qv {

/// The suite's one client of the desktop's notification server (`org.freedesktop.Notifications` on the session
/// bus). It holds no policy: callers say what to show and keep the ids the server gives. Every call is sent without
/// waiting; its answer (or its failure, after at most `callTimeoutMs`) reaches the callback on this object's thread,
/// and never once this object or the callback's context is gone. Without a connected bus every call fails at once.
/// The server's `NotificationClosed` and `ActionInvoked` count only when the current owner of the server's name
/// sends them, so no other client of the bus can close or click a notice. Main thread only.
class DesktopNotificationClient final : public QObject {
    Q_OBJECT

public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
    /// The longest a call waits for the server's answer before its callback gets the failure.
    static constexpr int callTimeoutMs = 10000;

    /// `Notify`'s arguments, in the service's order.
    struct Notification {
        QString applicationName;
        /// The id of a notice this one replaces; 0 for a new notice.
        quint32 replacesId = 0;
        QString icon;
        QString summary;
        /// Servers may read markup here: plain text goes through `escapedBody` first.
        QString body;
        /// Pairs of action key and label.
        QStringList actions;
        QVariantMap hints;
        /// Milliseconds; -1: the server's own choice, 0: never.
        qint32 expireTimeout = -1;
    };

    struct ServerInformation {
        QString name;
        QString vendor;
        QString version;
        QString specVersion;
        bool operator==(const ServerInformation&) const = default;
    };

    /// Why a call failed: the bus's error name ("org.freedesktop.DBus.Error.ServiceUnknown" when no server runs)
    /// and its message.
    struct CallError {
        QString name;
        QString message;
        /// No server owns the name, or there is no bus at all.
        bool isNoServer() const;
    };

    template <class T>
    using Answer = std::function<void(const Expected<T, CallError>&)>;

    explicit DesktopNotificationClient(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~DesktopNotificationClient() override;

    bool isConnected() const;

    /// `Notify`; `done` (may be empty) gets the id the server gave.
    void notify(const Notification& notification, QObject* context, Answer<quint32> done);
    /// `CloseNotification`: the server withdraws the notice and announces `notificationClosed`.
    void closeNotification(quint32 id, QObject* context = nullptr, Answer<void> done = {});
    /// `GetServerInformation`.
    void getServerInformation(QObject* context, Answer<ServerInformation> done);

    /// The text with `&`, `<` and `>` as entities, for a body the server may read as markup.
    static QString escapedBody(const QString& text);

Q_SIGNALS:
    /// The server closed notice `id` (reason 1 expired, 2 dismissed, 3 closed by a call, 4 other).
    void notificationClosed(quint32 id, quint32 reason);
    /// The user chose `actionKey` of notice `id`.
    void actionInvoked(quint32 id, const QString& actionKey);

private Q_SLOTS:
    void onNotificationClosed(uint id, uint reason);
    void onActionInvoked(uint id, const QString& actionKey);

private:
    template <class T>
    void send(const QDBusMessage& call, QObject* context, Answer<T> done);

    QDBusConnection m_bus;
};

}  // namespace qv
