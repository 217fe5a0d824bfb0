#include "Agent/UpdateNotifier.h"

#include <QDBusMessage>

#include "QuorvelleCore/Bus/DesktopNotificationClient.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::agent {

namespace {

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

DesktopNotificationClient* UpdateNotifier::client()
{
    // Made at first need: its match rules on the bus are for an installed agent only.
    if (!m_client)
        m_client = new DesktopNotificationClient(m_bus, this);
    return m_client;
}

void UpdateNotifier::attachToNotificationCenter()
{
    // Only the installation is required: a server that starts later is heard once it owns the name.
    if (m_attached || !m_runsFromInstalledLocation || !m_runsFromInstalledLocation() || !m_bus.isConnected())
        return;
    connect(client(), &DesktopNotificationClient::actionInvoked, this, &UpdateNotifier::onActionInvoked);
    connect(client(), &DesktopNotificationClient::notificationClosed, this, &UpdateNotifier::onNotificationClosed);
    m_attached = true;
}

void UpdateNotifier::requestAuthorization()
{
    if (!isSystemDeliveryPossible())
        return;
    client()->getServerInformation(this, {});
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
    DesktopNotificationClient::Notification notice;
    notice.applicationName = QStringLiteral("Quorvelle");
    notice.summary = title;
    notice.body = escapedBody(body);
    notice.actions = {QStringLiteral("default"), L::string(QStringLiteral("updates.notification.open"))};
    client()->getServerInformation(this, [this, notice = std::move(notice),
                                          category](const Expected<DesktopNotificationClient::ServerInformation,
                                                                   DesktopNotificationClient::CallError>& answered) {
        if (!answered)
            return;
        client()->notify(notice, this,
                         [this, category](const Expected<quint32, DesktopNotificationClient::CallError>& id) {
                             if (!id)
                                 return;
                             m_categories.insert(*id, category);
                             Q_EMIT posted(*id, category);
                         });
    });
}

void UpdateNotifier::onActionInvoked(quint32 id, const QString&)
{
    // Any action of an available notice opens the prompt; an installed one has nothing to open.
    if (m_categories.value(id) == availableCategory)
        Q_EMIT availableClicked();
}

void UpdateNotifier::onNotificationClosed(quint32 id, quint32)
{
    m_categories.remove(id);
}

}  // namespace qv::agent

#include "moc_UpdateNotifier.cpp"
