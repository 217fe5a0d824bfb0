#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>

#include "DockPreview/DockDoubleClickGesture.h"
#include "DockPreview/DockHoverMachine.h"
#include "DockPreview/DockPreviewPanelPresenting.h"
#include "DockPreview/DockPreviewSettings.h"
#include "DockPreview/SystemCallbacks.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Modules/Module.h"
#include "QuorvelleUI/ForceTerminateConfirmation.h"
#include "QuorvelleUI/ScreenLockObserver.h"
#include "QuorvelleUI/TerminateGesture.h"
#include "QuorvelleUI/ThumbnailCell.h"
#include "QuorvelleUI/WindowCellFacts.h"
#include "WindowKit/DockReader.h"
#include "WindowKit/RegisteredWindow.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKit/WindowInfo.h"
#include "WindowKitThumbnails/PassingThumbnailCapture.h"

namespace qv {
class SettingsStore;
}

namespace qv::windowkit {
class DelayScheduler;
class ThumbnailCache;
class ThumbnailImageProviding;
class WindowEventHub;
class WindowRegistry;
class WindowService;
}  // namespace qv::windowkit

namespace qv::dockpreview {

class DockPaneModel;

/// Two Dock icons are one Dock item when both name the same application, or when neither names one and both
/// title and kind agree; frames and running flags do not count.
bool isSameDockItem(const windowkit::DockIcon& a, const windowkit::DockIcon& b);
/// Rectangle containment of the bottom-up space: left and bottom edges inside, right and top edges outside.
bool holds(const QRectF& rect, QPointF point);
/// A Dock that is on its screen: a frame that is not empty and meets the screen.
bool isUsable(const std::optional<windowkit::DockSnapshot>& snapshot);

/// The Dock previews as a module of the agent. While it runs, every pointer sample near the Dock is turned into
/// the icon under it and fed to the hover machine; the machine's decisions open, switch and close the preview
/// panel beside the icon, whose cells list the application's windows with their thumbnails, and clicks and hover
/// actions on them become window operations. Points are in the bottom-up space of the Dock reader; times are
/// seconds on the module's one steady clock. Main thread only; every handler it hands out holds a `QPointer` to it.
class DockPreviewModule final : public Module {
    Q_OBJECT

public:
    enum class TimerPurpose { hover, reveal };
    using PanelFactory = std::function<std::unique_ptr<DockPreviewPanelPresenting>()>;
    using IconSource = ui::WindowCellFacts::IconSource;
    using ScreenLockFactory = std::function<std::unique_ptr<ui::ScreenLockObserver>()>;

    struct Services {
        SettingsStore& settings;
        windowkit::WindowService& windows;
        windowkit::WindowEventHub& windowEvents;
        windowkit::WindowRegistry& registry;
        windowkit::ThumbnailImageProviding& thumbnails;
        windowkit::ThumbnailCache& cache;
        windowkit::DockReading& dockReader;
        /// Runs the passing capture's batches.
        windowkit::DelayScheduler& passingScheduler;
    };
    /// The system calls the module is built with; `SystemCallbacks` has the production ones.
    struct Callbacks {
        MonitorInstaller monitorInstaller;
        Scheduler scheduler;
        /// Seconds on the steady clock the tap stamps its events with.
        std::function<double()> clock;
        /// The pointer, bottom-up.
        std::function<QPointF()> pointerLocation;
        /// Every screen's frame, bottom-up.
        std::function<QList<QRectF>()> screens;
        PanelFactory panelFactory;
        std::function<void(qint32 pid)> activateApplication;
        std::function<bool(const QString& bundleID)> isAppRunning;
        ui::ForceTerminateConfirmation::Function confirmForceTerminate;
        std::function<std::optional<double>()> dockMagnification;
        std::function<std::optional<QString>(double time)> frontmostApplication;
        IconSource icons;
        /// None: screen locks are not observed.
        ScreenLockFactory screenLock;
        /// The windows on screen, for the passing capture; none: no passing capture.
        windowkit::PassingThumbnailCapture::OnScreenIDs onScreenIDs;
        /// Whatever the sources of these callbacks and services need alive as long as the module.
        std::shared_ptr<void> keepAlive;
    };

    /// Room kept beside the Dock's reveal edge in which a hidden Dock is read.
    static constexpr double revealBandDepth = 80;
    /// How far around a usable Dock frame a point counts as near it.
    static constexpr double dockVicinity = 8;
    /// Unusable readings are repeated at most this often while the pointer stays near the Dock.
    static constexpr double unusableReadInterval = 0.05;
    /// A hidden Dock is read again this often while an opening waits, at most `maxRevealRetries` times (0.4 s).
    static constexpr double revealStep = 0.05;
    static constexpr int maxRevealRetries = 8;

    DockPreviewModule(const Services& services, Callbacks callbacks, QObject* parent = nullptr);
    ~DockPreviewModule() override;

    QString id() const override { return QStringLiteral("dock"); }
    QString displayNameKey() const override { return QStringLiteral("dock.name"); }
    QString symbolName() const override { return QStringLiteral("dock.rectangle"); }
    ModuleKind kind() const override { return ModuleKind::builtIn; }
    bool isRunning() const override { return m_isRunning; }
    Expected<void, SuiteError> start() override;
    void stop() override;
    QList<OnboardingItem> onboardingItems() const override;
    bool hasPreferencesPane() const override { return true; }
    QWidget* makePreferencesPane(const ModulePaneContext& context, QWidget* parent) override;
    bool wantsAutomaticRestart() const override { return false; }

    /// Made on first call with the record in force; lives as long as the module.
    DockPaneModel* paneModelIfNeeded();
    /// Saves the record validated; the module and its pane model take it back from the store.
    [[nodiscard]] bool persist(const DockPreviewSettings& settings);
    const DockPreviewSettings& preferences() const { return m_preferences; }

    /// Opens the preview for the pending icon, or waits in steps for a hidden Dock.
    void attemptOpen();
    /// Sets the icon to open and runs `attemptOpen()`, as the hover machine's decision does.
    void requestOpen(const windowkit::DockIcon& icon);
    void closePanel();
    /// Resets the hover machine, then closes.
    void dismiss();
    bool isPanelOpen() const { return m_machine.isOpen(); }
    bool isOpeningPending() const { return m_pendingOpen.has_value(); }

    /// The windows listed for a Dock icon, most recently used first.
    QList<windowkit::RegisteredWindow> eligibleWindows(const windowkit::DockIcon& icon);

Q_SIGNALS:
    /// For drivers and logs.
    void machineOutput(const qv::dockpreview::HoverOutput& output);
    void presented(const qv::windowkit::DockIcon& icon, const QRectF& frame, const QList<qv::ui::ThumbnailCell>& cells);
    void refused(const qv::windowkit::DockIcon& icon);
    void gaveUp();
    void redrawn(const QList<qv::ui::ThumbnailCell>& cells, bool moved);
    void panelClosed();
    void actionPerformed(qv::ui::ThumbnailAction action, const qv::windowkit::WindowHandle& window);
    void windowClicked(const qv::windowkit::WindowHandle& window);
    void minimizedAll(const QString& bundleID, const QList<qv::windowkit::WindowHandle>& windows);

private:
    /// One capture's shared state: the task checks `cancelled` after every wait.
    struct CaptureRun {
        bool cancelled = false;
    };

    // Lifecycle, pointer feed and the Dock reading.
    void settingsDidChange();
    void pointerEvent(const InputEvent& event);
    void feed(QPointF point, double at);
    bool isNearDock(QPointF point) const;
    std::optional<windowkit::DockIcon> iconUnder(QPointF point, double at);
    bool isInRevealBand(QPointF point) const;
    void repositionIfIconMoved(const std::optional<windowkit::DockIcon>& icon);
    void armTimer(double delay, TimerPurpose purpose);
    void disarmTimer();
    void rearmTimer(const std::optional<windowkit::DockIcon>& over, bool insidePanel);
    void timerFired();
    void installPanelMonitors();
    void removePanelMonitors();
    void clickedOutside(QPointF point);
    void escapePressed();
    void dockClicked(QPointF point, int clickCount, double at);
    void minimizeAll(const QString& bundleID);

    // Opening, placement and closing.
    void present(const windowkit::DockIcon& icon, const windowkit::DockSnapshot& snapshot);
    QRectF frameFor(const windowkit::DockIcon& icon, const QList<ui::ThumbnailCell>& cells,
                    const windowkit::DockSnapshot& snapshot) const;
    void reposition(const windowkit::DockIcon& icon);
    void redraw(const QList<ui::ThumbnailCell>& cells);

    // Window content and actions.
    void windowsChanged(const windowkit::WindowEvent& event);
    void refreshPanelIfOpen();
    std::optional<QString> bundleIDOfPID(qint32 pid) const;
    void clicked(qsizetype index);
    void perform(ui::ThumbnailAction action, qsizetype index);
    void terminate(const windowkit::RegisteredWindow& window);

    // Thumbnails and cells.
    QList<ui::ThumbnailCell> cells(const QList<windowkit::RegisteredWindow>& windows,
                                   const QHash<quint32, QImage>& images);
    void captureThumbnails(const QList<windowkit::RegisteredWindow>& windows, bool reenumerating);
    void applyThumbnails(const QHash<quint32, QImage>& images, qint64 generation);

    SettingsStore& m_settings;
    windowkit::WindowService& m_windows;
    windowkit::WindowEventHub& m_windowEvents;
    windowkit::WindowRegistry& m_registry;
    windowkit::ThumbnailImageProviding& m_thumbnails;
    windowkit::ThumbnailCache& m_cache;
    windowkit::DockReading& m_dockReader;
    windowkit::DelayScheduler& m_passingScheduler;
    Callbacks m_callbacks;

    std::unique_ptr<windowkit::PassingThumbnailCapture> m_passingCapture;
    DockDoubleClickGesture m_doubleClick;
    DockHoverMachine m_machine;
    std::unique_ptr<DockPreviewPanelPresenting> m_panel;
    std::optional<windowkit::DockSnapshot> m_lastSnapshot;
    std::optional<windowkit::DockIcon> m_positionedIcon;
    std::optional<windowkit::DockIcon> m_pendingOpen;
    /// Unusable readings since the pending opening was asked for; eight are waited, the ninth gives up.
    int m_revealRetries = 0;
    std::optional<double> m_lastUnusableReadAt;
    std::optional<windowkit::DockIcon> m_refusedIcon;
    QList<windowkit::RegisteredWindow> m_currentWindows;
    ui::WindowCellFacts m_cellFacts;
    ui::TerminateGesture m_terminateGesture;
    std::optional<Canceller> m_cancelTimer;
    std::optional<TimerPurpose> m_timerPurpose;
    QList<Canceller> m_monitorCancellers;
    QList<Canceller> m_panelMonitorCancellers;
    Subscription m_windowSubscription;
    std::unique_ptr<ui::ScreenLockObserver> m_screenLock;
    qint64 m_thumbnailGeneration = 0;
    QHash<quint32, QImage> m_thumbnailImages;
    QSet<quint32> m_requestedThumbnailIDs;
    std::shared_ptr<CaptureRun> m_captureRun;
    /// The provider's table refresh of this presentation; captures wait for it.
    std::shared_ptr<QFuture<void>> m_reenumeration;
    DockPreviewSettings m_preferences;
    QPointer<DockPaneModel> m_paneModel;
    Subscription m_settingsObserver;
    bool m_isRunning = false;
};

}  // namespace qv::dockpreview
