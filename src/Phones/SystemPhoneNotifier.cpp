#include "Phones/SystemPhoneNotifier.h"

#include <QFileInfo>
#include <QPointer>
#include <QUuid>

#include "QuorvelleCore/Bus/DesktopNotificationClient.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

namespace {

DesktopNotificationClient::Notification notice(const QString& title, const QString& body)
{
    DesktopNotificationClient::Notification n;
    n.applicationName = SystemPhoneNotifier::applicationName;
    n.summary = title;
    n.body = DesktopNotificationClient::escapedBody(body);
    n.hints.insert(QStringLiteral("category"), SystemPhoneNotifier::category);
    return n;
}

}  // namespace

SystemPhoneNotifier::SystemPhoneNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_client(new DesktopNotificationClient(std::move(bus), this))
{
    connect(m_client, &DesktopNotificationClient::notificationClosed, this,
            [this](quint32 id, quint32) { onNotificationClosed(id); });
}

SystemPhoneNotifier::~SystemPhoneNotifier() = default;

void SystemPhoneNotifier::permission(PermissionAnswer answer)
{
    if (!answer)
        return;
    if (!m_client->isConnected()) {
        QMetaObject::invokeMethod(
            this, [answer] { answer(NotificationPermission::notDetermined); }, Qt::QueuedConnection);
        return;
    }
    m_client->getServerInformation(
        this,
        [answer](
            const Expected<DesktopNotificationClient::ServerInformation, DesktopNotificationClient::CallError>& info) {
            answer(info ? NotificationPermission::granted : NotificationPermission::notDetermined);
        });
}

void SystemPhoneNotifier::requestPermission(PermissionAnswer answer)
{
    // No server asks the user: whoever runs one shows notices.
    permission(std::move(answer));
}

void SystemPhoneNotifier::post(phonescore::PhoneNotice which, const QString& serial, const QString& deviceName)
{
    if (!m_client->isConnected())
        return;
    Shown& shown = m_shown[serial];
    DesktopNotificationClient::Notification n = notice(deviceName, L::string(phonescore::messageKey(which)));
    n.replacesId = shown.id;
    const quint64 withdrawals = shown.withdrawals;
    m_client->notify(n, this,
                     [this, serial, withdrawals](const Expected<quint32, DesktopNotificationClient::CallError>& id) {
                         if (!id) {
                             if (!id.error().isNoServer())
                                 qCCritical(lcPhones) << "aviso do celular não entregue";
                             return;
                         }
                         Shown& entry = m_shown[serial];
                         if (entry.withdrawals != withdrawals) {
                             m_client->closeNotification(*id);
                             return;
                         }
                         entry.id = *id;
                         Q_EMIT delivered(QStringLiteral("phones.notice.") + serial, *id);
                     });
    qCInfo(lcPhones).noquote() << QStringLiteral("aviso do celular: %1").arg(rawString(which));
}

void SystemPhoneNotifier::withdraw(const QString& serial)
{
    const auto found = m_shown.find(serial);
    if (found == m_shown.end())
        return;
    ++found->withdrawals;
    if (const quint32 id = std::exchange(found->id, 0); id != 0)
        m_client->closeNotification(id);
}

void SystemPhoneNotifier::postUploadsPreserved(const QString& deviceName, const QString& folder, bool inDownloads)
{
    if (!m_client->isConnected())
        return;
    const QString body =
        inDownloads ? L::string(QStringLiteral("phones.notice.uploadsPreserved")).arg(QFileInfo(folder).fileName())
                    : L::string(QStringLiteral("phones.notice.uploadsPreservedElsewhere")).arg(folder);
    const QString identifier =
        QStringLiteral("phones.preserved.") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_client->notify(notice(deviceName, body), this,
                     [this, identifier](const Expected<quint32, DesktopNotificationClient::CallError>& id) {
                         if (!id) {
                             if (!id.error().isNoServer())
                                 qCCritical(lcPhones) << "aviso de envios guardados não entregue";
                             return;
                         }
                         Q_EMIT delivered(identifier, *id);
                     });
    qCInfo(lcPhones).noquote()
        << QStringLiteral("aviso do celular: envios guardados (em Downloads: %1)").arg(inDownloads ? "true" : "false");
}

quint32 SystemPhoneNotifier::shownId(const QString& serial) const
{
    return m_shown.value(serial).id;
}

void SystemPhoneNotifier::onNotificationClosed(quint32 id)
{
    // The user dismissed it, or it expired: nothing left to replace or withdraw.
    for (Shown& shown : m_shown) {
        if (shown.id == id)
            shown.id = 0;
    }
}

}  // namespace qv::phones

#include "moc_SystemPhoneNotifier.cpp"
