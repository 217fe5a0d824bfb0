#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QFuture>
#include <QPointer>

#include "Phones/ICCameraDriver.h"
#include "Phones/PhoneNotifying.h"
#include "Phones/PreservedUploads.h"
#include "PhonesCore/DeviceIdentity.h"
#include "PhonesUI/PhonesPaneModel.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Modules/Module.h"

namespace qv {
class SettingsStore;
}

namespace qv::phonescore {
class Sleeper;
}

namespace qv::phones {

class DomainRegistering;
class PhoneDomainCoordinating;
class PhoneNoticeCenter;
class SettingsPageOpening;

/// The phones feature as one module of the agent: it starts, stops and switches off the domain coordinator, feeds
/// the notice center from the coordinator's callbacks, keeps the two permission states and the phones that could
/// not be read that its pane shows, and rescues and announces what the system preserved of a removed phone's uploads. It keeps no setting of its own. Main
/// thread only; every callback and answer holds the module weakly.
class PhonesModule final : public Module {
    Q_OBJECT

public:
    static inline const QString moduleID = QStringLiteral("phones");
    /// This build offers the module, so nothing runs `clearLeftovers`.
    static constexpr bool isOffered = true;
    /// Subscribes a handler to the agent's "became active" moments.
    using ActivationSource = std::function<Subscription(std::function<void()> becameActive)>;

    /// Every member but the coordinator may be left empty for its production default.
    struct Collaborators {
        std::unique_ptr<PhoneDomainCoordinating> coordinator;
        /// None: a `SystemPhoneNotifier` on the session bus.
        std::shared_ptr<PhoneNotifying> notifier;
        /// None: the phones' continuous timer service.
        std::shared_ptr<phonescore::Sleeper> schedule;
        /// Empty: the application's state turning active.
        ActivationSource activation;
        /// None: `NoSettingsPages`.
        std::shared_ptr<SettingsPageOpening> pages;
        /// None: the rescue into a free folder of the user's Downloads.
        std::optional<PreservedUploadsRescuer> rescuer;
    };

    PhonesModule(SettingsStore& settings, Collaborators collaborators, QObject* parent = nullptr);
    ~PhonesModule() override;

    QString id() const override { return moduleID; }
    QString symbolName() const override { return QStringLiteral("smartphone"); }
    ModuleKind kind() const override { return ModuleKind::builtIn; }
    bool isRunning() const override { return m_running; }
    /// Never fails.
    Expected<void, SuiteError> start() override;
    /// The coordinator suspended: the phones' domains stay registered.
    void stop() override;
    /// `start`, then the notification permission asked for.
    Expected<void, SuiteError> userEnabled() override;
    /// As `stop`, with the coordinator disabled: every phone domain removed.
    void userDisabled() override;
    bool hasPreferencesPane() const override { return true; }
    QWidget* makePreferencesPane(const ModulePaneContext& context, QWidget* parent) override;

    /// While running: the coordinator's extension state and the notification permission read again.
    void refresh();

    /// Takes away what the phones feature left behind where the module is not offered: the connected-phones list is
    /// emptied at once (when it is not empty already), then, on the I/O pool, every phone domain is removed and what
    /// it preserved is rescued without a notice. The future ends with that work.
    static QFuture<void> clearLeftovers(SettingsStore& settings, std::shared_ptr<DomainRegistering> registrar,
                                        PreservedUploadsRescuer rescuer);

    /// The one pane model, made on first demand.
    PhonesPaneModel& paneModel();
    bool removableVolumesConfirmed() const { return m_removableVolumesConfirmed; }
    /// Plugged phones whose device could not be opened, until they are read, unplugged or the module stops.
    QList<PhonesPaneModel::UnreadablePhone> unreadablePhones() const { return m_unreadablePhones; }
    NotificationPermission notificationPermission() const { return m_notificationPermission; }

Q_SIGNALS:
    /// A rescue of preserved uploads ended (tests wait for it); `announced` tells whether a notice was posted.
    void rescueFinished(bool announced);

private:
    enum class Ending { suspend, disable };
    void end(Ending ending);
    void refreshPermission();
    void onDeviceEvent(const phonescore::DeviceIdentity& identity, const ICCameraDriver::Event& event);
    void onUploadsPreserved(const PreservedUploads& uploads);
    void setRemovableVolumesConfirmed(bool confirmed);
    void setNotificationPermission(NotificationPermission permission);
    void setUnreadablePhones(QList<PhonesPaneModel::UnreadablePhone> phones);
    void forgetUnreadable(const QString& serial);

    SettingsStore& m_settings;
    std::unique_ptr<PhoneDomainCoordinating> m_coordinator;
    std::shared_ptr<PhoneNotifying> m_notifier;
    std::unique_ptr<PhoneNoticeCenter> m_notices;
    std::shared_ptr<SettingsPageOpening> m_pages;
    PreservedUploadsRescuer m_rescuer;
    ActivationSource m_activation;
    std::optional<Subscription> m_activationObserver;
    PhonesPaneModel* m_paneModel = nullptr;
    bool m_running = false;
    bool m_removableVolumesConfirmed = false;
    NotificationPermission m_notificationPermission = NotificationPermission::notDetermined;
    QList<PhonesPaneModel::UnreadablePhone> m_unreadablePhones;
};

}  // namespace qv::phones
