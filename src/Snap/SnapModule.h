#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QRectF>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Modules/Module.h"
#include "Snap/EdgeTarget.h"
#include "Snap/PanelPresenting.h"
#include "Snap/PointerMonitor.h"
#include "Snap/SnapForming.h"
#include "Snap/SnapSettings.h"
#include "Snap/ZoomButtonWatcher.h"
#include "WindowKit/WindowEventHub.h"

class QMenu;

namespace qv {
class SettingsStore;
class SystemSettingControlling;
}  // namespace qv

namespace qv::ui {
class ScreenLockObserver;
}

namespace qv::windowkit {
class DelayScheduler;
class GroupProviderRegistry;
class ThumbnailCache;
class ThumbnailImageProviding;
class WindowEvent;
class WindowRegistry;
class WindowService;
}  // namespace qv::windowkit

namespace qv::snap {

class AssistPresenting;
class GroupManager;
class MissionControlDetector;
class ResizeOverlay;
struct Divider;
class LayoutStore;
class SnapEngine;
class SnapPaneModel;
class SnapPreviewPresenting;
class TitleBarProbe;

/// Window snapping as a module of the agent. Between `start` and `stop` it owns the layout strip, the preview, the
/// engine, the group manager, the pointer monitor (while a drag trigger is on), the zoom-button watcher (while the
/// strip and its hover trigger are on), a window-event subscription and a screen-lock observer; consecutive snaps
/// into one layout on one screen form snap groups. It follows its record "snap" whether running or not, applying
/// a change at once without rebuilding anything, and turns the desktop's own edge tiling off while it runs when
/// the user agreed to that in onboarding. Main thread only.
class SnapModule final : public Module {
    Q_OBJECT
public:
    /// The usable frame (top-left) of the screen a window frame is on.
    using ScreenProvider = std::function<QRectF(const QRectF& frame)>;
    /// The usable frames (top-left) of every screen, primary first.
    using ScreensProvider = std::function<QList<QRectF>()>;

    struct Services {
        SettingsStore& settings;
        windowkit::WindowService& windows;
        windowkit::WindowEventHub& windowEvents;
        windowkit::WindowRegistry& registry;
        windowkit::ThumbnailImageProviding& thumbnails;
        windowkit::ThumbnailCache& cache;
        SystemSettingControlling& systemSettings;
        /// Where the group manager is published while running; none: nowhere.
        windowkit::GroupProviderRegistry* groupProviders = nullptr;
    };
    /// What the module makes while running. A factory left empty makes nothing: no preview, no pointer monitor,
    /// no hover watcher, no screen-lock observer.
    struct Factories {
        /// Required: the engine always has a strip.
        std::function<std::unique_ptr<PanelPresenting>()> panel;
        std::function<std::unique_ptr<SnapPreviewPresenting>()> preview;
        /// What the pointer monitor watches.
        std::function<PointerMonitor::Sources()> pointerSources;
        ZoomButtonWatcher::Installer hoverInstaller;
        std::function<std::unique_ptr<ui::ScreenLockObserver>()> screenLock;
        ScreenProvider screenProvider;
        ScreensProvider screensProvider;
        /// The snap-assist panel, made on first use and kept; none offers nothing.
        std::function<std::unique_ptr<AssistPresenting>(windowkit::ThumbnailImageProviding&,
                                                        windowkit::ThumbnailCache&)>
            assistPanel;
        /// The divider overlay of one snap group; none shows no overlays.
        std::function<std::unique_ptr<ResizeOverlay>()> resizeOverlay;
        /// The group manager's clock; the steady clock when empty.
        SteadyNow clock;
    };

    static constexpr int maxGroups = 4;
    static constexpr double groupGraceInterval = 1.0;

    SnapModule(const Services& services, Factories factories, QObject* parent = nullptr);
    ~SnapModule() override;

    QString id() const override { return QStringLiteral("snap"); }
    QString symbolName() const override { return QStringLiteral("rectangle.split.2x1"); }
    ModuleKind kind() const override { return ModuleKind::builtIn; }
    bool isRunning() const override { return m_isRunning; }
    /// Refuses without window access (nothing made, tiling untouched).
    Expected<void, SuiteError> start() override;
    void stop() override;
    QList<HotkeyClaim> hotkeys() const override;
    void hotkeyFired(const HotkeyClaim& claim) override;
    void setHotkey(const HotkeyBinding& binding, const QString& actionID) override;
    QList<OnboardingItem> onboardingItems() const override;
    /// The panel-position choice and the groups submenu, made anew at each call.
    QList<QAction*> menuItems(QObject* parent) override;
    /// A new snapping page over the one pane model, made at the first request and kept.
    bool hasPreferencesPane() const override { return true; }
    QWidget* makePreferencesPane(const ModulePaneContext& context, QWidget* parent) override;

    const SnapSettings& preferences() const { return m_preferences; }
    /// Turning the desktop's tiling off failed at the last start.
    bool tilingApplyFailed() const { return m_tilingApplyFailed; }
    /// The group manager while running; none when stopped.
    const GroupManager* groupManager() const { return m_groupManager.get(); }
    const std::optional<SnapForming::Group>& forming() const;
    /// The zones snap assist offers now, in layout order; empty while it is hidden.
    const QList<Zone>& assistZones() const { return m_assistZones; }

    /// The first usable frame (top-left) holding the frame's centre, else the primary's, else the zero rectangle.
    static QRectF systemScreenProvider(const QRectF& frame, const QList<QRectF>& usable);

Q_SIGNALS:
    /// The standing groups may have changed (formed, extended, reshaped, restored, dropped).
    void groupsChanged();
    /// Restoring the desktop's tiling at stop failed; already logged.
    void tilingRestoreFailed();

private:
    void settingsDidChange();
    void pushToPaneModel();
    void screenDidLock();
    void applyNativeTilingIfGranted();
    void restoreNativeTilingIfApplied();
    void updateMonitor();
    void updateZoomWatcher();
    void resetDrag();
    QRectF screenFor(const QRectF& frame) const;

    void onSnapped(const windowkit::WindowHandle& window, const Zone& zone, const Layout& layout, const QRectF& screen);
    void onEdgeSnapped(const windowkit::WindowHandle& window, EdgeTarget target, const QRectF& screen, bool holds);
    void updateForming(const windowkit::WindowHandle& window, const Zone& zone, const Layout& layout,
                       const QRectF& screen, bool fromEdge);
    void noteGroupsChange(const std::function<void()>& change);
    void directSnap(const QString& actionID);
    void restoreGroup(int id);
    void fillGroupsMenu(QMenu& menu);

    void handleWindowEvent(const windowkit::WindowEvent& event);
    void syncResizeOverlays();
    void dismissResizeOverlays(const QString& reason);
    void moveDivider(const Divider& divider, double position, int groupID);
    void presentAssist(const Layout& layout, const QRectF& screen);
    void hideAssist();
    void assistPicked(qsizetype zone, const windowkit::WindowHandle& window);
    void assistSnapEnded(const windowkit::WindowHandle& window, const Zone& zone, const Layout& layout,
                         const QRectF& screen, const std::optional<QRectF>& applied);

    SettingsStore& m_settings;
    windowkit::WindowService& m_windows;
    windowkit::WindowEventHub& m_windowEvents;
    windowkit::WindowRegistry& m_registry;
    windowkit::ThumbnailImageProviding& m_thumbnails;
    windowkit::ThumbnailCache& m_cache;
    SystemSettingControlling& m_systemSettings;
    windowkit::GroupProviderRegistry* m_groupProviders;
    Factories m_factories;

    SnapSettings m_preferences;
    Subscription m_settingsObserver;
    Subscription m_sharedDomainObserver;
    bool m_isRunning = false;
    bool m_appliedTiling = false;
    bool m_tilingApplyFailed = false;
    std::unique_ptr<LayoutStore> m_layoutStore;
    std::unique_ptr<SnapPaneModel> m_paneModel;

    // Alive only while running; declared so that users go before what they use.
    std::unique_ptr<PanelPresenting> m_panel;
    std::unique_ptr<SnapPreviewPresenting> m_preview;
    std::unique_ptr<MissionControlDetector> m_missionControl;
    std::unique_ptr<TitleBarProbe> m_titleBar;
    std::unique_ptr<SnapEngine> m_engine;
    std::unique_ptr<PointerMonitor> m_monitor;
    std::unique_ptr<windowkit::DelayScheduler> m_zoomScheduler;
    std::unique_ptr<ZoomButtonWatcher> m_zoomWatcher;
    std::shared_ptr<GroupManager> m_groupManager;
    std::unique_ptr<SnapForming> m_forming;
    std::optional<windowkit::WindowEventSubscription> m_groupSubscription;
    std::unique_ptr<ui::ScreenLockObserver> m_screenLock;
    // Kept from its first use for the module's life.
    std::unique_ptr<AssistPresenting> m_assistPanel;
    QList<Zone> m_assistZones;
    std::optional<Layout> m_assistLayout;
    QRectF m_assistScreen;
    std::optional<QFuture<void>> m_shareableRefresh;
    /// The overlay of each standing group that shows one, by group id.
    std::map<int, std::unique_ptr<ResizeOverlay>> m_resizeOverlays;
};

}  // namespace qv::snap
