#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include "Phones/PhoneNotifying.h"

namespace qv {
class DesktopNotificationClient;
}

namespace qv::phones {

/// The phones feature's notices through the desktop's notification server (`DesktopNotificationClient`): the
/// title is the device name, the body the localized text (as plain text), the category hint "phones-notice". A
/// connection notice of a serial maps to the id the server gave, which `withdraw` closes; a notice still on its way
/// when withdrawn is closed as soon as its id arrives, and a repeated notice replaces the shown one. Each
/// preserved-uploads notice is a new one. There is no refusal here: `granted` while a server answers
/// `GetServerInformation`, else `notDetermined`; no prompt exists, so `requestPermission` reads the same. Without a
/// session bus or a server every operation does nothing. No call waits.
class SystemPhoneNotifier final : public QObject, public PhoneNotifying {
    Q_OBJECT

public:
    static inline const QString category = QStringLiteral("phones-notice");
    static inline const QString applicationName = QStringLiteral("Quorvelle");

    explicit SystemPhoneNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~SystemPhoneNotifier() override;

    void requestPermission(PermissionAnswer answer) override;
    void permission(PermissionAnswer answer) override;
    void post(phonescore::PhoneNotice notice, const QString& serial, const QString& deviceName) override;
    void withdraw(const QString& serial) override;
    void postUploadsPreserved(const QString& deviceName, const QString& folder, bool inDownloads) override;

    /// The server's id of the serial's shown connection notice; 0 when none is shown or its id has not come yet.
    quint32 shownId(const QString& serial) const;

Q_SIGNALS:
    /// The server numbered a notice (tests wait for it): "phones.notice." or "phones.preserved." and the serial or
    /// a new UUID.
    void delivered(const QString& identifier, quint32 id);

private:
    struct Shown {
        /// 0: nothing shown, or its id is still on its way.
        quint32 id = 0;
        /// Counts the serial's withdrawals: an id arriving after one that followed its request is closed at once.
        quint64 withdrawals = 0;
    };
    void onNotificationClosed(quint32 id);

    DesktopNotificationClient* m_client = nullptr;
    QHash<QString, Shown> m_shown;
};

}  // namespace qv::phones
