#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Modules/OnboardingItem.h"
#include "QuorvelleCore/Modules/OnboardingItemStatus.h"
#include "QuorvelleCore/Modules/OnboardingPage.h"
#include "QuorvelleCore/Modules/OnboardingState.h"

namespace qv {
class SystemSettingControlling;
}

namespace qv::windowkit {
class DelayScheduler;
}

namespace qv::agent {

/// The page model behind the onboarding window: the pages taken once from the state, the current page, the
/// answer and the last failure text of every shown item, and whether the explorer runs. It performs an item's
/// action and, while watching, reads the permissions again once a second and whenever the agent becomes
/// active, so an item turns granted as soon as the system reports it. It stores nothing: the window hands
/// `statuses` to the delegate at finish.
///
/// Accessibility is the trust of `Permissions::service()`; the Full Disk Access answers come through
/// `Permissions::fullDiskAccess()`, and no call is made without that bridge. X11 has no screen-capture
/// permission, so a screen-recording item reads as granted, and its request does nothing. Every signal is
/// emitted only for a value different from the current one. Main thread only.
class OnboardingModel final : public QObject {
    Q_OBJECT

public:
    /// The login item as the model sees it.
    struct LoginItemAccess {
        std::function<bool()> isEnabled;
        /// Registers the agent to start at login; the error is the failure's description.
        std::function<Expected<void, QString>()> enable;
    };
    struct Environment {
        LoginItemAccess loginItem;
        SystemSettingControlling* systemSettings = nullptr;
        /// The text of a key; none: `L::string`.
        std::function<QString(const QString& key)> localize;
        /// The text of a key used as a format with one string argument; none: `L::string` with `arg`.
        std::function<QString(const QString& key, const QString& argument)> formatted;
        /// After a system setting was applied.
        std::function<void()> didChangeSystemSettings;
        /// Opens a privacy pane of the system's settings; none: `Permissions::openSettings`.
        std::function<void(const QString& pane)> openSettings;
        /// Where the one-second poll waits; must outlive the model.
        windowkit::DelayScheduler* scheduler = nullptr;
    };

    static inline const QString accessibilityPane =
        QStringLiteral("com.apple.preference.security?Privacy_Accessibility");
    static inline const QString screenCapturePane =
        QStringLiteral("com.apple.preference.security?Privacy_ScreenCapture");
    static inline const QString fullDiskAccessPane = QStringLiteral("com.apple.preference.security?Privacy_AllFiles");
    static constexpr std::chrono::milliseconds pollInterval{1000};

    OnboardingModel(OnboardingState state, Environment environment, bool isReopened, QObject* parent = nullptr);
    ~OnboardingModel() override;

    const QList<OnboardingPage>& pages() const { return m_pages; }
    int pageIndex() const { return m_pageIndex; }
    bool isReopened() const { return m_isReopened; }
    const OnboardingStatuses& statuses() const { return m_statuses; }
    const QMap<QString, QString>& errors() const { return m_errors; }
    bool isExplorerRunning() const { return m_isExplorerRunning; }
    const OnboardingState& state() const { return m_state; }
    bool canFinish() const { return m_state.canFinish(); }

    /// None when the index lies outside the pages (always so without pages).
    std::optional<OnboardingPage> currentPage() const;
    /// The item's answer; pending without one.
    OnboardingItemStatus status(const OnboardingItem& item) const;
    std::optional<QString> error(const OnboardingItem& item) const;

    /// Next page; nothing on the last one.
    void advance();
    /// Previous page; nothing on the first one.
    void retreat();
    /// Records an answer here and in the state.
    void mark(const OnboardingItem& item, OnboardingItemStatus status);
    /// The item's action, then a refresh (also after a failure).
    void act(const OnboardingItem& item);
    /// Reads the permissions and the explorer again; only raises pending answers to granted, except the Full
    /// Disk Access answers, which follow the explorer's probe.
    void refreshPermissions();
    /// The activation observer and the one-second poll; the poll ends by itself once nothing is left to watch.
    void startWatching();
    /// Harmless when nothing is watched.
    void stopWatching();
    bool isPolling() const { return m_watcher.isActive(); }
    bool isObservingActivation() const { return m_activation.isActive(); }

Q_SIGNALS:
    void pageIndexChanged();
    void statusesChanged();
    void errorsChanged();
    void isExplorerRunningChanged();
    void stateChanged();

private:
    bool hasPendingPermission() const;
    bool hasFullDiskAccessItem() const;
    void setError(const QString& itemID, std::optional<QString> text);
    void setExplorerRunning(bool running);
    void schedulePoll();
    void poll();
    void applicationActivated();
    void requestProbe() const;
    void openSettings(const QString& pane) const;

    QList<OnboardingPage> m_pages;
    int m_pageIndex = 0;
    bool m_isReopened;
    OnboardingStatuses m_statuses;
    QMap<QString, QString> m_errors;
    bool m_isExplorerRunning = true;
    OnboardingState m_state;
    Environment m_env;
    Subscription m_watcher;
    Subscription m_activation;
};

}  // namespace qv::agent
