#pragma once

#include <functional>

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

namespace qv {
class DesktopNotificationClient;
}

namespace qv::agent {

/// Where the update controller sends its two notices.
class UpdateNoticePosting {
public:
    UpdateNoticePosting() = default;
    virtual ~UpdateNoticePosting();
    UpdateNoticePosting(const UpdateNoticePosting&) = delete;
    UpdateNoticePosting& operator=(const UpdateNoticePosting&) = delete;

    virtual void postAvailable(const QString& version) = 0;
    virtual void postInstalled(const QString& version) = 0;
};

/// The agent's update notices through the desktop's notification service (`org.freedesktop.Notifications` on the
/// session bus): one when a newer version is available, one after the updater installed a version. Each is a
/// `Notify` with the title, the plain-text body (`&`, `<` and `>` escaped, as servers may read markup), a
/// "default" action, no replaced id and the server's expiry; the returned id keeps the notice's category, and
/// the server's `ActionInvoked` for an available notice's id emits `availableClicked`. Signals count only from
/// the name's current owner. Delivery is possible while the agent runs from its installed location and the
/// name has an owner; the server answering `GetServerInformation` is the only authorisation there is (no
/// prompt exists), and the server decides how a notice shows while the agent is in front. Without delivery
/// nothing is posted and nothing is logged. No call waits: the bus answers arrive on the main loop.
class UpdateNotifier final : public QObject, public UpdateNoticePosting {
    Q_OBJECT

public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString availableCategory = QStringLiteral("update-available");
    static inline const QString installedCategory = QStringLiteral("update-installed");

    /// `runsFromInstalledLocation` none: never installed.
    explicit UpdateNotifier(std::function<bool()> runsFromInstalledLocation,
                            QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~UpdateNotifier() override;

    bool isSystemDeliveryPossible() const;
    /// Starts hearing the server's clicks and closings, from whichever process owns the name now or later.
    void attachToNotificationCenter();
    /// Asks the server for its information and ignores the answer: the closest there is to an authorisation.
    void requestAuthorization();
    void postAvailable(const QString& version) override;
    void postInstalled(const QString& version) override;

    /// The category of a notice the server numbered `id`; empty when it is not one of ours.
    QString categoryOf(quint32 id) const { return m_categories.value(id); }
    /// The text with `&`, `<` and `>` as entities.
    static QString escapedBody(const QString& text);

Q_SIGNALS:
    /// The user clicked an update-available notice.
    void availableClicked();
    /// A notice was handed to the server, which numbered it `id` (tests wait for it).
    void posted(quint32 id, const QString& category);

private:
    DesktopNotificationClient* client();
    void onActionInvoked(quint32 id, const QString& action);
    void onNotificationClosed(quint32 id, quint32 reason);
    void post(const QString& title, const QString& body, const QString& category);

    std::function<bool()> m_runsFromInstalledLocation;
    QDBusConnection m_bus;
    DesktopNotificationClient* m_client = nullptr;
    bool m_attached = false;
    QHash<quint32, QString> m_categories;
};

}  // namespace qv::agent
