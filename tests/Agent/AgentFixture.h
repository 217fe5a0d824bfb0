#pragma once

#include <chrono>
#include <memory>

#include <QStringList>
#include <QTemporaryDir>

#include "Agent/AppDelegate.h"
#include "QuorvelleCore/Keys/FakeHotkeyService.h"
#include "QuorvelleCore/Modules/Module.h"
#include "QuorvelleCore/Satellites/LidClosedHoldReporting.h"
#include "QuorvelleCore/Satellites/SatelliteDockPinnable.h"
#include "QuorvelleCore/Satellites/TrashAccessReporting.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/FakeDockPinner.h"
#include "QuorvelleCore/System/FakeSystemSettingController.h"
#include "WindowKit/FakeWindowEnvironment.h"
#include "WindowKitThumbnails/FakeThumbnails.h"

namespace qv::test {

/// A store that reads from memory and refuses every write.
class RefusingStore final : public KeyValueStore {
public:
    explicit RefusingStore(std::shared_ptr<KeyValueStore> inner) : m_inner(std::move(inner)) {}
    std::optional<QByteArray> data(const QString& key) const override { return m_inner->data(key); }
    bool set(const std::optional<QByteArray>&, const QString&) override { return false; }

private:
    std::shared_ptr<KeyValueStore> m_inner;
};

/// The screen-lock source of the tests: `lock()` is the screen locking.
class FakeScreenLock final : public QObject {
    Q_OBJECT

public:
    explicit FakeScreenLock(std::function<void()> onLock) : m_onLock(std::move(onLock)) {}
    void lock() { m_onLock(); }

private:
    std::function<void()> m_onLock;
};

/// A satellite-like module: records into the shared log and keeps the pinner it is given.
class PinnableFakeModule final : public Module, public SatelliteDockPinnable {
    Q_OBJECT

public:
    PinnableFakeModule(QString id, std::shared_ptr<QStringList> log) : m_id(std::move(id)), m_log(std::move(log)) {}
    QString id() const override { return m_id; }
    QString symbolName() const override { return QStringLiteral("square"); }
    ModuleKind kind() const override { return ModuleKind::satellite; }
    SatelliteDockPinnable* dockPinnable() override { return this; }
    bool isRunning() const override { return m_running; }
    Expected<void, SuiteError> start() override
    {
        m_log->append(m_id + QLatin1String(".start"));
        m_running = true;
        return {};
    }
    void stop() override
    {
        m_log->append(m_id + QLatin1String(".stop"));
        m_running = false;
    }
    std::shared_ptr<DockPinning> dockPinner() const override { return m_pinner; }
    void setDockPinner(std::shared_ptr<DockPinning> pinner) override { m_pinner = std::move(pinner); }
    void keepInDockChanged(bool) override {}

private:
    QString m_id;
    std::shared_ptr<QStringList> m_log;
    std::shared_ptr<DockPinning> m_pinner;
    bool m_running = false;
};

/// A module for the agent's actions: optionally with a pane, and answering for the Dock, the trash access
/// and the lid-closed hold, each recorded or set by the test.
class ActionFakeModule final : public Module,
                               public SatelliteDockPinnable,
                               public TrashAccessReporting,
                               public LidClosedHoldReporting {
    Q_OBJECT

public:
    ActionFakeModule(QString id, ModuleKind kind, bool hasPane) : m_id(std::move(id)), m_kind(kind), m_hasPane(hasPane)
    {
    }
    QString id() const override { return m_id; }
    QString symbolName() const override { return symbol; }
    ModuleKind kind() const override { return m_kind; }
    bool isRunning() const override { return running; }
    Expected<void, SuiteError> start() override
    {
        running = true;
        return {};
    }
    void stop() override { running = false; }
    bool hasPreferencesPane() const override { return m_hasPane; }
    /// With a pane: its enable section built from the context's controls.
    QWidget* makePreferencesPane(const ModulePaneContext& context, QWidget* parent) override;
    SatelliteDockPinnable* dockPinnable() override { return this; }
    TrashAccessReporting* trashAccessReporting() override { return this; }
    LidClosedHoldReporting* lidClosedHoldReporting() override { return this; }

    std::shared_ptr<DockPinning> dockPinner() const override { return m_pinner; }
    void setDockPinner(std::shared_ptr<DockPinning> pinner) override { m_pinner = std::move(pinner); }
    void keepInDockChanged(bool keeps) override { keepInDockCalls.append(keeps); }

    std::optional<bool> trashAccessGranted() const override { return trashGranted; }
    void requestTrashAccessProbe() override { ++probeRequests; }
    bool isProcessRunning() const override { return processRunning; }
    bool isHoldingWithLidClosed() const override { return holdingLidClosed; }

    bool running = false;
    QString symbol = QStringLiteral("square");
    QList<bool> keepInDockCalls;
    std::optional<bool> trashGranted;
    int probeRequests = 0;
    bool processRunning = false;
    bool holdingLidClosed = false;
    /// How many times a page of the module was built.
    int paneBuilds = 0;

private:
    QString m_id;
    ModuleKind m_kind;
    bool m_hasPane;
    std::shared_ptr<DockPinning> m_pinner;
};

/// The delegate over the in-memory doubles. Stops of the feeder, the settings restore and the observer are
/// written into the same log as the modules' calls, so that one list shows their order.
class AgentFixture {
public:
    AgentFixture();
    ~AgentFixture();

    /// Given to the delegate as its hook before the modules start; none by default.
    std::function<void()> beforeModulesStart;
    /// The delegate, built over the fixture's doubles and `modules`.
    agent::AppDelegate& build(QList<agent::BuiltInModule> modules = {});
    agent::AppDelegate& delegate() { return *m_delegate; }
    /// A settings store over the same memory, for writing records as another writer would.
    SettingsStore& writer() { return *m_writer; }
    /// "rerur" as stored by a user who switched on `enabled`, in English.
    void storeEnabled(const std::set<QString>& enabled);

    std::shared_ptr<InMemoryStore> store = std::make_shared<InMemoryStore>();
    windowkit::FakeWindowEnvironment windows;
    std::shared_ptr<windowkit::FakeThumbnails> thumbnails = std::make_shared<windowkit::FakeThumbnails>();
    std::shared_ptr<FakeDockPinner> pinner = std::make_shared<FakeDockPinner>();
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
    QTemporaryDir autostart;
    /// Set when the delegate is built; owned by it.
    FakeHotkeyService* hotkeys = nullptr;
    FakeSystemSettingController* systemSettings = nullptr;
    FakeScreenLock* screenLock = nullptr;
    /// A real hot-key service instead of the fake one.
    std::function<std::unique_ptr<HotkeyServicing>()> hotkeyFactory;
    /// A real screen-lock observation instead of the fake one (`screenLock` stays null).
    agent::AppDelegate::ScreenLockObserverFactory screenLockFactory;
    /// A real system-settings controller instead of the recording fake (`systemSettings` stays null).
    std::function<std::unique_ptr<SystemSettingControlling>(SettingsStore&)> systemSettingsFactory;
    /// The login item's autostart folder; empty: `autostart`.
    QString loginItemFolder;
    /// The delegate's settings over this store instead of `store`.
    std::shared_ptr<KeyValueStore> settingsStore;
    /// Left empty: no bus identity, no pane requests, every window counts as activated, no satellites.
    std::function<std::unique_ptr<ApplicationIdentity>()> identity;
    std::function<SignedChannel()> requestChannel;
    agent::WindowPresenter::ActivationWatch activation{
        [](const QWidget&) { return true; }, std::chrono::milliseconds(0), {}};
    std::function<agent::SatelliteRelauncher::Environment()> relauncher;
    /// Left empty: the document applications lie nowhere.
    std::optional<SatelliteLocations> satelliteLocations;
    SatelliteLanguage::DefaultsLookup languageDefaults = [](const QString&) { return std::shared_ptr<UserDefaults>(); };
    /// The update controller's environment; left empty: no engine, no domain, nothing held by windows.
    std::function<agent::UpdateController::Environment(agent::UpdateNoticePosting*, windowkit::DelayScheduler*)>
        updates;
    /// Whether the agent counts as installed, for its notices.
    bool installed = false;
    /// Paces the looks at other programs' changes of the shared domain; none: the main loop's timers.
    std::shared_ptr<windowkit::DelayScheduler> sharedDomainScheduler;

private:
    std::unique_ptr<SettingsStore> m_writer;
    std::unique_ptr<agent::AppDelegate> m_delegate;
};

/// A factory for `module`, which the test keeps a handle on.
template <class M>
agent::BuiltInModule moduleFactory(const QString& id, const std::shared_ptr<M>& module)
{
    return {id, [module](const agent::ModuleServices&) -> std::shared_ptr<Module> { return module; }};
}

}  // namespace qv::test
