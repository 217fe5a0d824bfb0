#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Modules/Module.h"
#include "QuorvelleUI/ForceTerminateConfirmation.h"
#include "QuorvelleUI/ScreenLockObserver.h"
#include "QuorvelleUI/TerminateGesture.h"
#include "QuorvelleUI/ThumbnailCell.h"
#include "QuorvelleUI/WindowCellFacts.h"
#include "Switcher/HotkeyCapturing.h"
#include "Switcher/SwitcherEntry.h"
#include "Switcher/SwitcherPanelPresenting.h"
#include "Switcher/SwitcherSession.h"
#include "Switcher/SwitcherSettings.h"

namespace qv {
class SettingsStore;
}

namespace qv::windowkit {
class DelayScheduler;
class GroupProviderRegistry;
class ThumbnailCache;
class ThumbnailImageProviding;
class WindowEventHub;
class WindowRegistry;
class WindowService;
}  // namespace qv::windowkit

namespace qv::switcher {

class SwitcherPaneModel;

/// Group cells' images: the members' images side by side.
struct ThumbnailComposer {
    /// One slot per image, each as wide as the widest and as high as the highest; every image scaled (up or down)
    /// to fit its slot, proportions kept, centred. None without images or with an empty slot; one image unchanged.
    static std::optional<QImage> sideBySide(const QList<QImage>& images);
};

/// The keyboard window switcher as a module of the agent. While it runs, its capture reports the switcher's
/// shortcuts; a press opens a session over the registry's windows, applications or snap groups, the panel follows
/// after `panelDelay` with thumbnails filled in batches, and the release activates the choice. It follows its
/// settings record whether running or not, and turns itself off after repeated capture time-outs. Main thread
/// only.
class SwitcherModule final : public Module {
    Q_OBJECT
public:
    using PanelFactory = std::function<std::unique_ptr<SwitcherPanelPresenting>()>;
    /// The usable frame (bottom-up space) of the screen under the pointer; none without screens.
    using ScreenUnderCursor = std::function<std::optional<QRectF>()>;
    /// An application's icon by process, from the windows it is given.
    using IconSource = ui::WindowCellFacts::IconSource;
    using ScreenLockFactory = std::function<std::unique_ptr<ui::ScreenLockObserver>()>;

    struct Services {
        SettingsStore& settings;
        windowkit::WindowService& windows;
        windowkit::WindowEventHub& windowEvents;
        windowkit::WindowRegistry& registry;
        windowkit::ThumbnailImageProviding& thumbnails;
        windowkit::ThumbnailCache& cache;
        windowkit::GroupProviderRegistry& groupProviders;
        /// Runs the panel delay; null: a timer scheduler of the module's own.
        windowkit::DelayScheduler* scheduler = nullptr;
    };
    struct Callbacks {
        PanelFactory panelFactory;
        std::function<void(qint32 pid)> activateApplication;
        std::function<void(const QString& bundleID)> activateBundle;
        std::function<void(const QString& title, const QString& body)> notifyTimeout;
        ui::ForceTerminateConfirmation::Function confirmForceTerminate;
        /// The steady clock of the terminate gesture, the cache's times and the batches of images.
        SteadyNow clock;
        IconSource icons;
        ScreenUnderCursor screenUnderCursor;
        /// Makes the observer whose `locked()` signal dismisses a session; none in `Callbacks{}`.
        ScreenLockFactory screenLock;
    };

    static constexpr qint64 timeoutDisableLimit = 2;
    static constexpr std::chrono::milliseconds defaultPanelDelay{150};
    /// Captures in flight at once, and the shortest gap between two batches of images.
    static constexpr int maxConcurrentCaptures = 6;
    static constexpr std::chrono::milliseconds batchInterval{100};

    SwitcherModule(const Services& services, std::unique_ptr<HotkeyCapturing> capture, Callbacks callbacks,
                   std::chrono::milliseconds panelDelay = defaultPanelDelay, QObject* parent = nullptr);
    ~SwitcherModule() override;

    QString id() const override { return QStringLiteral("switcher"); }
    QString symbolName() const override { return QStringLiteral("rectangle.on.rectangle"); }
    ModuleKind kind() const override { return ModuleKind::builtIn; }
    bool isRunning() const override { return m_isRunning; }
    /// Undoes its own steps when the capture cannot start, so a later start tries again.
    Expected<void, SuiteError> start() override;
    void stop() override;
    QList<OnboardingItem> onboardingItems() const override;
    QList<QAction*> menuItems(QObject* parent) override;
    bool wantsAutomaticRestart() const override;

    bool hasPreferencesPane() const override { return true; }
    QWidget* makePreferencesPane(const ModulePaneContext& context, QWidget* parent) override;
    /// Made on first call with the record in force; lives as long as the module.
    SwitcherPaneModel* paneModelIfNeeded();
    /// Saves the record validated; the module and its pane model take it back from the store.
    [[nodiscard]] bool persist(const SwitcherSettings& settings);

    const SwitcherSettings& preferences() const { return m_preferences; }
    /// The bindings the capture is given.
    QList<SwitcherBinding> bindings() const { return m_preferences.effectiveBindings(); }
    /// The bindings another program keeps for itself while the module runs, which the capture tries again until
    /// they are free; empty when stopped.
    const QList<SwitcherBinding>& heldElsewhere() const { return m_heldElsewhere; }

Q_SIGNALS:
    /// A panel was shown (its cells and selection are the panel's); for drivers and logs.
    void panelPresented();
    void panelClosed();
    /// An entry is being brought to the front.
    void activated(const qv::switcher::SwitcherEntry& entry);
    void thumbnailsApplied(qsizetype imageCount);
    /// What the session machine answered, before the module acts on it; for drivers and logs.
    void sessionOutput(const qv::switcher::SessionOutput& output);

private:
    /// One capture's shared state: the task checks `cancelled` after every wait.
    struct CaptureRun {
        bool cancelled = false;
    };

    void settingsDidChange();
    void keyboardDelayDetected();
    void setHeldElsewhere(const QList<SwitcherBinding>& bindings);
    void undoStart(const SwitcherSettings& before);

    void hotkeyPressed(const SwitcherBinding& binding);
    void modifierReleased();
    void dismissByEscape();
    void refreshPanelIfOpen();
    QList<SwitcherEntry> entriesFor(SwitcherMode mode) const;
    void handle(const SessionOutput& output, const QList<SwitcherEntry>& entries);
    void showPanel(const QList<SwitcherEntry>& entries, qsizetype selected);
    void presentPanel();
    void closePanel();
    void activate(const SwitcherEntry& entry);
    void perform(ui::ThumbnailAction action, qsizetype index);
    void terminate(const windowkit::RegisteredWindow& window);
    double seconds() const;

    QList<ui::ThumbnailCell> cells(const QList<SwitcherEntry>& entries, bool probing);
    ui::ThumbnailCell windowCell(const windowkit::RegisteredWindow& window, bool probing);
    ui::ThumbnailCell applicationCell(const SwitcherEntry::Application& application);
    ui::ThumbnailCell groupCell(const QList<windowkit::RegisteredWindow>& members);
    void captureThumbnails(const QList<SwitcherEntry>& entries);
    void applyThumbnails(const QHash<quint32, QImage>& images, qint64 generation);

    SettingsStore& m_settings;
    windowkit::WindowService& m_windows;
    windowkit::WindowEventHub& m_windowEvents;
    windowkit::WindowRegistry& m_registry;
    windowkit::ThumbnailImageProviding& m_thumbnails;
    windowkit::ThumbnailCache& m_cache;
    windowkit::GroupProviderRegistry& m_groupProviders;
    std::unique_ptr<windowkit::DelayScheduler> m_ownScheduler;
    windowkit::DelayScheduler* m_scheduler = nullptr;
    std::unique_ptr<HotkeyCapturing> m_capture;
    Callbacks m_callbacks;
    std::chrono::milliseconds m_panelDelay;

    SwitcherSession m_session;
    std::unique_ptr<SwitcherPanelPresenting> m_panel;
    Subscription m_windowSubscription;
    std::unique_ptr<ui::ScreenLockObserver> m_screenLock;
    std::shared_ptr<CaptureRun> m_captureRun;
    Subscription m_panelTask;
    bool m_panelPending = false;
    qsizetype m_pendingSelection = 0;
    qint64 m_thumbnailGeneration = 0;
    QHash<quint32, QImage> m_thumbnailImages;
    QSet<quint32> m_requestedThumbnailIDs;
    QList<SwitcherEntry> m_currentEntries;
    QList<ui::ThumbnailCell> m_currentCells;
    ui::WindowCellFacts m_cellFacts;
    ui::TerminateGesture m_terminateGesture;
    SwitcherSettings m_preferences;
    QList<SwitcherBinding> m_heldElsewhere;
    QPointer<SwitcherPaneModel> m_paneModel;
    Subscription m_settingsObserver;
    Subscription m_sharedDomainObserver;
    bool m_sawTimeoutEpisode = false;
    bool m_isRunning = false;
};

}  // namespace qv::switcher
