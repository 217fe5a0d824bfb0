#include "Agent/UpdateNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

#include "QuorvelleCore/Bus/DesktopNotificationClient.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::agent {

namespace {

const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNotificationsInterface = QStringLiteral("org.freedesktop.Notifications");
// The one bus call that waits: the bus daemon's own answer about a name.
constexpr int kNameCheckTimeoutMs = 100;

}  // namespace

UpdateNoticePosting::~UpdateNoticePosting() = default;

UpdateNotifier::UpdateNotifier(std::function<bool()> runsFromInstalledLocation, QDBusConnection bus, QObject* parent)
    : QObject(parent), m_runsFromInstalledLocation(std::move(runsFromInstalledLocation)), m_bus(std::move(bus))
{
}

UpdateNotifier::~UpdateNotifier() = default;

bool UpdateNotifier::isSystemDeliveryPossible() const
{
    if (!m_runsFromInstalledLocation || !m_runsFromInstalledLocation() || !m_bus.isConnected())
        return false;
    auto ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << serviceName;
    const QDBusMessage answer = m_bus.call(ask, QDBus::Block, kNameCheckTimeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()
           && answer.arguments().constFirst().toBool();
}

void UpdateNotifier::attachToNotificationCenter()
{
    // Only the installation is required: a server that starts later is heard once it owns the name.
    if (m_attached || !m_runsFromInstalledLocation || !m_runsFromInstalledLocation() || !m_bus.isConnected())
        return;
    // Naming the service makes QtDBus take these signals only from the name's current owner.
    m_bus.connect(serviceName, kNotificationsPath, kNotificationsInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(serviceName, kNotificationsPath, kNotificationsInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
    m_attached = true;
}

void UpdateNotifier::requestAuthorization()
{
    if (!isSystemDeliveryPossible())
        return;
    m_bus.asyncCall(QDBusMessage::createMethodCall(serviceName, kNotificationsPath, kNotificationsInterface,
                                                   QStringLiteral("GetServerInformation")));
}

void UpdateNotifier::postAvailable(const QString& version)
{
    const QString title = L::string(QStringLiteral("updates.notification.available.title"));
    const QString body = L::string(QStringLiteral("updates.notification.available.body")).arg(version);
    if (isSystemDeliveryPossible())
        post(title, body, availableCategory);
}

void UpdateNotifier::postInstalled(const QString& version)
{
    const QString title = L::string(QStringLiteral("updates.notification.installed.title"));
    const QString body = L::string(QStringLiteral("updates.notification.installed.body")).arg(version);
    if (isSystemDeliveryPossible())
        post(title, body, installedCategory);
}

QString UpdateNotifier::escapedBody(const QString& text)
{
    return DesktopNotificationClient::escapedBody(text);
}

void UpdateNotifier::post(const QString& title, const QString& body, const QString& category)
{
    // The server answering is the authorisation; asked before every notice, as a refusal may change.
    auto* asked = new QDBusPendingCallWatcher(
        m_bus.asyncCall(QDBusMessage::createMethodCall(serviceName, kNotificationsPath, kNotificationsInterface,
                                                       QStringLiteral("GetServerInformation"))),
        this);
    connect(asked, &QDBusPendingCallWatcher::finished, this,
            [self = QPointer(this), title, body = escapedBody(body), category](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                if (!self || call->isError())
                    return;
                auto notify = QDBusMessage::createMethodCall(serviceName, kNotificationsPath, kNotificationsInterface,
                                                             QStringLiteral("Notify"));
                notify << QStringLiteral("Quorvelle") << uint(0) << QString() << title << body
                       << QStringList{QStringLiteral("default"), L::string(QStringLiteral("updates.notification.open"))}
                       << QVariantMap() << int(-1);
                auto* sent = new QDBusPendingCallWatcher(self->m_bus.asyncCall(notify), self);
                connect(sent, &QDBusPendingCallWatcher::finished, self,
                        [self, category](QDBusPendingCallWatcher* answer) {
                            answer->deleteLater();
                            const QDBusPendingReply<uint> reply = *answer;
                            if (!self || reply.isError())
                                return;
                            self->m_categories.insert(reply.value(), category);
                            Q_EMIT self->posted(reply.value(), category);
                        });
            });
}

void UpdateNotifier::onActionInvoked(uint id, const QString&)
{
    // Any action of an available notice opens the prompt; an installed one has nothing to open.
    if (m_categories.value(id) == availableCategory)
        Q_EMIT availableClicked();
}

void UpdateNotifier::onNotificationClosed(uint id, uint)
{
    m_categories.remove(id);
}

}  // namespace qv::agent
