#include "AgentFixture.h"

#include <QVBoxLayout>
#include <QWidget>

#include "Agent/LoginItem.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QuorvelleCoreUI/ModuleEnableSection.h"
#include "QuorvelleCoreUI/ModulePaneContext.h"
#include "WindowKit/ManualDelayScheduler.h"
#include "WindowKit/WindowObserving.h"

namespace qv::test {

namespace {

template <class T>
std::shared_ptr<T> unowned(T& object)
{
    return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}

class RecordingObserver final : public windowkit::WindowObserving {
public:
    RecordingObserver(windowkit::WindowObserving& inner, std::shared_ptr<QStringList> log)
        : m_inner(inner), m_log(std::move(log))
    {
    }
    void start(Handler onEvent) override { m_inner.start(std::move(onEvent)); }
    void stop() override
    {
        m_log->append(QStringLiteral("observer.stop"));
        m_inner.stop();
    }

private:
    windowkit::WindowObserving& m_inner;
    std::shared_ptr<QStringList> m_log;
};

class RecordingSystemSettings final : public SystemSettingControlling {
public:
    explicit RecordingSystemSettings(std::shared_ptr<QStringList> log) : m_log(std::move(log)) {}
    FakeSystemSettingController fake;
    bool canChange() const override { return fake.canChange(); }
    Result apply(const SystemSetting& s) override { return fake.apply(s); }
    Result restore(const SystemSetting& s) override { return fake.restore(s); }
    Result restoreAll() override
    {
        m_log->append(QStringLiteral("settings.restoreAll"));
        return fake.restoreAll();
    }
    bool isApplied(const SystemSetting& s) const override { return fake.isApplied(s); }
    QList<SystemSetting> applied() const override { return fake.applied(); }

private:
    std::shared_ptr<QStringList> m_log;
};

}  // namespace

QWidget* ActionFakeModule::makePreferencesPane(const ModulePaneContext& context, QWidget* parent)
{
    ++paneBuilds;
    if (!m_hasPane)
        return nullptr;
    auto* pane = new QWidget(parent);
    pane->setObjectName(QStringLiteral("test.pane.") + m_id);
    auto* layout = new QVBoxLayout(pane);
    layout->addWidget(new ModuleEnableSection(context.enableControls, pane));
    return pane;
}

AgentFixture::AgentFixture() : m_writer(RerurSettings::settingsStore(store)) {}

AgentFixture::~AgentFixture()
{
    m_delegate.reset();
}

void AgentFixture::storeEnabled(const std::set<QString>& enabled)
{
    RerurPreferences preferences;
    preferences.enabledModuleIDs = enabled;
    preferences.language = QStringLiteral("en");
    ASSERT_TRUE(m_writer->save(preferences, RerurPreferences::key));
}

agent::AppDelegate& AgentFixture::build(QList<agent::BuiltInModule> modules)
{
    agent::AppDelegate::Services s;
    s.hotkeys = [this]() -> std::unique_ptr<HotkeyServicing> {
        if (hotkeyFactory)
            return hotkeyFactory();
        auto fake = std::make_unique<FakeHotkeyService>();
        hotkeys = fake.get();
        return fake;
    };
    s.loginItem = [this] {
        return std::make_unique<agent::LoginItem>(loginItemFolder.isEmpty() ? autostart.path() : loginItemFolder,
                                                  QStringLiteral("/opt/test/quorvelle"));
    };
    s.dockPinner = [this] { return pinner; };
    s.settings = [this] {
        return RerurSettings::settingsStore(settingsStore ? settingsStore : std::shared_ptr<KeyValueStore>(store));
    };
    s.windowLayer = [this] {
        agent::AppDelegate::WindowLayer layer;
        layer.windows = unowned(windows.service());
        layer.observer = std::make_shared<RecordingObserver>(windows.observer(), log);
        layer.thumbnails = thumbnails;
        layer.hiddenProcesses = [] { return QSet<qint32>(); };
        layer.activations = [this](windowkit::WindowRegistryFeeder::ActivationHandler) {
            // The feeder holds this while it runs; its end is the feeder stopping.
            return Subscription([log = log] { log->append(QStringLiteral("feeder.stop")); });
        };
        layer.scheduler = unowned(windows.scheduler());
        return layer;
    };
    s.systemSettings = [this](SettingsStore& settings) -> std::unique_ptr<SystemSettingControlling> {
        if (systemSettingsFactory)
            return systemSettingsFactory(settings);
        auto recording = std::make_unique<RecordingSystemSettings>(log);
        systemSettings = &recording->fake;
        return recording;
    };
    if (screenLockFactory)
        s.screenLock = screenLockFactory;
    else
        s.screenLock = [this](std::function<void()> onLock) -> std::unique_ptr<QObject> {
            auto source = std::make_unique<FakeScreenLock>(std::move(onLock));
            screenLock = source.get();
            return source;
        };
    s.installEditMenu = [log = log] { log->append(QStringLiteral("editMenu.install")); };
    s.beforeModulesStart = beforeModulesStart;
    s.rotateSessionKey = [log = log] { log->append(QStringLiteral("session.rotate")); };
    s.builtInModules = std::move(modules);
    s.identity = identity;
    s.requestChannel = requestChannel;
    s.activation = activation;
    s.relauncher = relauncher;
    s.satelliteLocations = [this] {
        return satelliteLocations.value_or(SatelliteLocations{
            autostart.filePath(QStringLiteral("none/embedded")), autostart.filePath(QStringLiteral("none/system")),
            autostart.filePath(QStringLiteral("none/user")), autostart.filePath(QStringLiteral("none/apps"))});
    };
    s.languageDefaults = languageDefaults;
    s.updates = [this](agent::UpdateNoticePosting* notifier, windowkit::DelayScheduler* scheduler) {
        if (updates)
            return updates(notifier, scheduler);
        agent::UpdateController::Environment env;
        env.notifier = notifier;
        env.runningVersion = QStringLiteral("1.0");
        env.runsFromInstalledLocation = [] { return false; };
        env.scheduler = scheduler;
        env.hasOpenWindow = [] { return false; };
        env.satelliteName = [](const QString& id) { return id; };
        return env;
    };
    s.runsFromInstalledLocation = [this] { return installed; };
    s.sharedDomainScheduler = sharedDomainScheduler;
    s.steadyNow = [] { return SteadyClock::time_point{}; };
    s.wallNow = [] { return WallClock::time_point{}; };
    m_delegate = std::make_unique<agent::AppDelegate>(std::move(s));
    return *m_delegate;
}

}  // namespace qv::test

#include "moc_AgentFixture.cpp"
