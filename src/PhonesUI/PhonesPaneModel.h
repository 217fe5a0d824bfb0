#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "Phones/HandsetProviderState.h"
#include "Phones/PhoneNotifying.h"
#include "PhonesCore/ConnectionNotices.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::phones {

/// What the phones pane shows: the three states outside the agent that the phones feature depends on. Each setter
/// tells its signal only when the value changes. The module that owns the model is held weakly; showing the pane
/// refreshes it while it exists. Main thread only.
class PhonesPaneModel final : public QObject {
    Q_OBJECT

public:
    /// The settings page where file-domain programs are switched on.
    static inline const QString extensionSettingsURL =
        QStringLiteral("x-apple.systempreferences:com.apple.LoginItems-Settings.extension");
    /// The privacy page of files and folders, where removable-volume access is granted.
    static inline const QString removableVolumesSettingsURL =
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders");

    /// How a row shows a state: its text key, its symbol and the tint of both.
    struct StatePresentation {
        QString textKey;
        QString symbol;
        ui::SystemColor tint = ui::SystemColor::secondaryLabel;
        bool operator==(const StatePresentation&) const = default;
    };
    /// A plugged phone that could not be read, by the name it is shown with.
    struct UnreadablePhone {
        QString serial;
        QString name;
        phonescore::PhoneAccessProblem problem = phonescore::PhoneAccessProblem::unreadable;
        bool operator==(const UnreadablePhone&) const = default;
    };

    static StatePresentation presentation(HandsetProviderState state);
    /// A phone that could not be read outweighs one that was.
    static StatePresentation volumesPresentation(bool confirmed, bool anyUnreadable = false);
    /// "NAME: why", one line for each phone.
    static QString unreadableText(const QList<UnreadablePhone>& phones);
    static StatePresentation presentation(NotificationPermission permission);

    explicit PhonesPaneModel(HandsetProviderState extensionState = HandsetProviderState::unknown,
                             bool removableVolumesConfirmed = false,
                             NotificationPermission notificationPermission = NotificationPermission::notDetermined,
                             QObject* parent = nullptr);
    ~PhonesPaneModel() override;

    HandsetProviderState extensionState() const { return m_extensionState; }
    void setExtensionState(HandsetProviderState state);
    bool removableVolumesConfirmed() const { return m_removableVolumesConfirmed; }
    void setRemovableVolumesConfirmed(bool confirmed);
    NotificationPermission notificationPermission() const { return m_notificationPermission; }
    void setNotificationPermission(NotificationPermission permission);
    /// In the order the phones were found unreadable.
    const QList<UnreadablePhone>& unreadablePhones() const { return m_unreadablePhones; }
    void setUnreadablePhones(const QList<UnreadablePhone>& phones);

    /// The module that owns the model and its refresh; the model never keeps it alive.
    void setModule(QObject* module, std::function<void()> refresh);
    /// The pane is being shown: refreshes the module when it still exists.
    void refreshModule();

Q_SIGNALS:
    void extensionStateChanged(qv::phones::HandsetProviderState state);
    void removableVolumesConfirmedChanged(bool confirmed);
    void notificationPermissionChanged(qv::phones::NotificationPermission permission);
    void unreadablePhonesChanged();

private:
    HandsetProviderState m_extensionState;
    bool m_removableVolumesConfirmed;
    NotificationPermission m_notificationPermission;
    QList<UnreadablePhone> m_unreadablePhones;
    QPointer<QObject> m_module;
    std::function<void()> m_refresh;
};

}  // namespace qv::phones
