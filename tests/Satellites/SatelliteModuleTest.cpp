#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include <QCoro/QCoroSignal>

#include "Common/LogCapture.h"
#include "ExplorerCore/TrashAccessStatus.h"
#include "Satellites/ExplorerModule.h"
#include "Satellites/NotesModule.h"
#include "Satellites/PaintModule.h"
#include "Satellites/SatellitePaneModels.h"
#include "SatelliteModuleFixture.h"

namespace qv::satellites::test {
namespace {

using Kind = SatelliteInstallError::Kind;

/// Holds `ensureInstalled` until `release()`, logging every call in order beside the pinner's.
class GatedInstaller final : public SatelliteInstalling {
    Q_OBJECT
public:
    explicit GatedInstaller(QStringList& log) : m_log(log) {}
    QCoro::Task<Result> ensureInstalled(SatelliteDescriptor) override
    {
        m_log << QStringLiteral("install begins");
        co_await qCoro(this, &GatedInstaller::released);
        m_log << QStringLiteral("install ends");
        co_return Result{};
    }
    QCoro::Task<Result> open(SatelliteDescriptor) override
    {
        m_log << QStringLiteral("open");
        co_return Result{};
    }
    QCoro::Task<Result> disable(SatelliteDescriptor) override
    {
        m_log << QStringLiteral("disable");
        co_return Result{};
    }
    bool isProcessRunning(const SatelliteDescriptor&) override { return false; }
    void release() { Q_EMIT released(); }
Q_SIGNALS:
    void released();

private:
    QStringList& m_log;
};

class LoggingPinner final : public DockPinning {
public:
    explicit LoggingPinner(QStringList& log) : m_log(log) {}
    void pin(const SatelliteDescriptor&) override { m_log << QStringLiteral("pin"); }
    void unpin(const SatelliteDescriptor&) override { m_log << QStringLiteral("unpin"); }

private:
    QStringList& m_log;
};

class SatelliteModuleTest : public SatelliteModuleFixture {
protected:
    std::unique_ptr<ExplorerModule> explorer(ExplorerModule::FolderPicker picker = {})
    {
        auto module = std::make_unique<ExplorerModule>(installer, *store, [this] { ++probes; }, std::move(picker));
        module->setDockPinner(pinner);
        return module;
    }
    std::unique_ptr<NotesModule> notes(NotesModule::Services services = {})
    {
        auto module = std::make_unique<NotesModule>(installer, registrar, *store, std::move(services));
        module->setDockPinner(pinner);
        return module;
    }
    std::unique_ptr<PaintModule> paint()
    {
        auto module = std::make_unique<PaintModule>(installer, registrar, *store);
        module->setDockPinner(pinner);
        return module;
    }
    void hideFromDock(const QString& id)
    {
        RerurPreferences preferences;
        preferences.hiddenFromDockModuleIDs.insert(id);
        ASSERT_TRUE(store->save(preferences, RerurPreferences::key));
    }

    int probes = 0;
};

TEST_F(SatelliteModuleTest, StartTwiceInstallsOnceWithoutOpeningPinningOrRegistering)
{
    auto module = notes();
    ASSERT_TRUE(module->start());
    ASSERT_TRUE(module->start());
    EXPECT_TRUE(module->isRunning());
    settle(*module);
    EXPECT_EQ(installer->installed, QList{NotesModule::descriptor()});
    EXPECT_TRUE(installer->opened.isEmpty());
    EXPECT_TRUE(pinner->calls.isEmpty());
    EXPECT_TRUE(registrar->registered.isEmpty());

    ASSERT_TRUE(module->userEnabled());  // already on: nothing more
    settle(*module);
    EXPECT_EQ(installer->installed.size(), 1);
    EXPECT_TRUE(registrar->registered.isEmpty());
}

TEST_F(SatelliteModuleTest, EnablingEachModuleDoesItsOwnSteps)
{
    auto e = explorer();
    auto n = notes();
    auto p = paint();
    ASSERT_TRUE(e->userEnabled());
    ASSERT_TRUE(n->userEnabled());
    ASSERT_TRUE(p->userEnabled());
    EXPECT_TRUE(installer->installed.isEmpty()) << "queued work starts after the call returns";
    settle(*e);
    settle(*n);
    settle(*p);
    EXPECT_EQ(installer->installed.size(), 3);
    EXPECT_EQ(installer->opened, QList{ExplorerModule::descriptor()});
    EXPECT_EQ(pinner->calls.size(), 3);
    EXPECT_EQ(registrar->registered, (QList{NotesModule::descriptor(), PaintModule::descriptor()}));
    EXPECT_FALSE(e->lastError());
}

TEST_F(SatelliteModuleTest, DisablingAModuleThatIsOffStillUnpinsQuitsAndRemoves)
{
    auto module = paint();
    module->userDisabled();
    settle(*module);
    EXPECT_EQ(pinner->calls, QList{unpinOf(PaintModule::descriptor())});
    EXPECT_EQ(installer->disabled, QList{PaintModule::descriptor()});
    EXPECT_TRUE(registrar->restored.isEmpty()) << "defaults stay as they are";
}

TEST_F(SatelliteModuleTest, KeepInDockAndOpenDoNothingWhileOffAndPinWhateverIsStoredWhileOn)
{
    hideFromDock(QStringLiteral("explorer"));
    auto module = explorer();
    module->keepInDockChanged(true);
    module->openFromMenu();
    EXPECT_FALSE(module->hasPendingWork());
    ASSERT_TRUE(module->start());
    module->keepInDockChanged(true);
    module->openFromMenu();
    module->keepInDockChanged(false);
    settle(*module);
    EXPECT_EQ(pinner->calls, (QList{pinOf(ExplorerModule::descriptor()), unpinOf(ExplorerModule::descriptor())}));
    EXPECT_EQ(installer->opened, QList{ExplorerModule::descriptor()});
}

TEST_F(SatelliteModuleTest, AnIdHiddenFromTheDockIsInstalledAndOpenedWithoutAPin)
{
    hideFromDock(QStringLiteral("explorer"));
    auto module = explorer();
    ASSERT_TRUE(module->userEnabled());
    settle(*module);
    EXPECT_EQ(installer->installed.size(), 1);
    EXPECT_EQ(installer->opened.size(), 1);
    EXPECT_TRUE(pinner->calls.isEmpty());
}

TEST_F(SatelliteModuleTest, WithoutAPinnerTheOtherStepsStillRun)
{
    auto module = std::make_unique<NotesModule>(installer, registrar, *store, NotesModule::Services{});
    ASSERT_TRUE(module->userEnabled());
    module->keepInDockChanged(true);
    module->userDisabled();
    settle(*module);
    EXPECT_EQ(installer->installed.size(), 1);
    EXPECT_EQ(registrar->registered.size(), 1);
    EXPECT_EQ(installer->disabled.size(), 1);
    EXPECT_FALSE(module->lastError());
}

TEST_F(SatelliteModuleTest, ADisableWaitsForTheRunningEnable)
{
    QStringList log;
    auto gated = std::make_shared<GatedInstaller>(log);
    ExplorerModule module(gated, *store, {});
    module.setDockPinner(std::make_shared<LoggingPinner>(log));
    ASSERT_TRUE(module.userEnabled());
    QTRY_COMPARE(log, QStringList{QStringLiteral("install begins")});
    module.userDisabled();
    EXPECT_FALSE(module.isRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList{QStringLiteral("install begins")});
    gated->release();
    settle(module);
    EXPECT_EQ(log, (QStringList{QStringLiteral("install begins"), QStringLiteral("install ends"), QStringLiteral("open"),
                                QStringLiteral("pin"), QStringLiteral("unpin"), QStringLiteral("disable")}));
}

TEST_F(SatelliteModuleTest, AnExplorerThatFailsToOpenSwitchesOffAndAsksToBeDisabled)
{
    installer->openError = SatelliteInstallError{Kind::launchFailed, QStringLiteral("Quorvelle Explorer")};
    auto module = explorer();
    QSignalSpy errors(module.get(), &Module::errorOccurred);
    QSignalSpy disables(module.get(), &Module::disableRequested);
    qv::test::LogCapture log;
    ASSERT_TRUE(module->userEnabled());
    settle(*module);
    ASSERT_EQ(errors.size(), 1);
    const SuiteError expected{SatelliteModule::installErrorDomain, static_cast<qint64>(Kind::launchFailed),
                              QStringLiteral("Quorvelle Explorer")};
    EXPECT_EQ(module->lastError(), expected);
    EXPECT_EQ(errors.at(0).at(0).value<SuiteError>(), expected);
    // The switch springs back: the log keeps what failed.
    EXPECT_EQ(log.messages(QStringLiteral("app.quorvelle.satellites")),
              QStringList{QStringLiteral("módulo explorer: %1 (satellite.install %2)")
                              .arg(SatelliteModule::failureText(expected))
                              .arg(qint64(Kind::launchFailed))});
    EXPECT_EQ(disables.size(), 1);
    EXPECT_FALSE(module->isRunning());
    EXPECT_TRUE(pinner->calls.isEmpty());

    installer->openError.reset();
    ASSERT_TRUE(module->userEnabled());
    EXPECT_FALSE(module->lastError()) << "switching on clears the error";
    settle(*module);
    EXPECT_FALSE(module->lastError());
}

TEST_F(SatelliteModuleTest, AFailedDefaultRegistrationLeavesTheEditorOnInstalledAndPinned)
{
    registrar->registerError = DefaultHandlerError{DefaultHandlerError::Kind::refused, QStringLiteral("Quorvelle Notes")};
    auto module = notes();
    QSignalSpy errors(module.get(), &Module::errorOccurred);
    QSignalSpy disables(module.get(), &Module::disableRequested);
    qv::test::LogCapture log;
    ASSERT_TRUE(module->userEnabled());
    settle(*module);
    EXPECT_TRUE(module->isRunning());
    EXPECT_EQ(installer->installed.size(), 1);
    EXPECT_EQ(pinner->calls, QList{pinOf(NotesModule::descriptor())});
    const QStringList logged = log.messages(QStringLiteral("app.quorvelle.satellites"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.at(0).startsWith(QStringLiteral("módulo notes: "))) << logged.at(0).toStdString();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(disables.size(), 0);
    ASSERT_TRUE(module->lastError());
    EXPECT_EQ(module->lastError()->domain, SatelliteModule::handlerErrorDomain);
    EXPECT_EQ(module->lastError()->message, QStringLiteral("Quorvelle Notes"));
}

TEST_F(SatelliteModuleTest, StopLeavesQueuedWorkToFinish)
{
    auto module = paint();
    ASSERT_TRUE(module->userEnabled());
    module->makeDefaultForImages();
    module->stop();
    EXPECT_FALSE(module->isRunning());
    settle(*module);
    EXPECT_EQ(installer->installed.size(), 1);
    EXPECT_EQ(registrar->registered.size(), 2);
    EXPECT_FALSE(module->isRunning());
}

TEST_F(SatelliteModuleTest, TheFolderPickerFailsAtOnceWhileOff)
{
    int requests = 0;
    auto module = explorer([&](const QString& bundleID, std::function<void()>) {
        EXPECT_EQ(bundleID, QStringLiteral("app.quorvelle.explorer"));
        ++requests;
    });
    int failures = 0;
    module->requestFolderPicker([&] { ++failures; });
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(requests, 0);
    ASSERT_TRUE(module->start());
    module->requestFolderPicker([&] { ++failures; });
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(requests, 1);
}

TEST_F(SatelliteModuleTest, TheDraftsFolderIsOpenedOnlyWhenItExists)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.path() + QStringLiteral("/Rascunhos ção\nnova");
    QList<QUrl> opened;
    NotesModule::Services services;
    services.draftsDirectory = folder;
    services.openFolder = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    auto module = notes(services);
    EXPECT_FALSE(module->openDraftsDirectory());
    EXPECT_FALSE(QFileInfo::exists(folder)) << "never created";
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(module->openDraftsDirectory());
    EXPECT_EQ(opened, QList{QUrl::fromLocalFile(folder)});
}

TEST_F(SatelliteModuleTest, ClearingRecentsWritesAndAnnouncesBothKeysEvenWhenEmpty)
{
    auto module = explorer();
    int files = 0;
    int folders = 0;
    auto a = store->observe(QStringLiteral("explorer.recents.files"), [&] { ++files; });
    auto b = store->observe(QStringLiteral("explorer.recents.folders"), [&] { ++folders; });
    memory->writeFromElsewhere(QByteArray(R"(["/a"])"), QStringLiteral("explorer.recents.files"));
    for (int round = 1; round <= 2; ++round) {
        EXPECT_TRUE(module->clearRecents());
        EXPECT_EQ(files, round);
        EXPECT_EQ(folders, round);
        EXPECT_EQ(memory->data(QStringLiteral("explorer.recents.files")), QByteArray("[]"));
        EXPECT_EQ(memory->data(QStringLiteral("explorer.recents.folders")), QByteArray("[]"));
    }
}

TEST_F(SatelliteModuleTest, TrashAccessFollowsTheStoredRecordAndTheProbeIsTheGivenOne)
{
    auto module = explorer();
    EXPECT_EQ(module->trashAccessStatus(), explorer::TrashAccessStatus::unknown);
    EXPECT_EQ(module->trashAccessGranted(), std::nullopt);
    TrashAccessReporting* reporting = module->trashAccessReporting();
    ASSERT_EQ(reporting, static_cast<TrashAccessReporting*>(module.get()));
    auto& pane = module->pane();
    QSignalSpy changed(&pane, &ExplorerPaneModel::trashAccessChanged);
    memory->writeFromElsewhere(QByteArray(R"({"granted":true,"checkedAt":1})"), QStringLiteral("explorer.trash.access"));
    QTRY_COMPARE(changed.size(), 1);
    EXPECT_EQ(pane.trashAccess(), explorer::TrashAccessStatus::granted);
    EXPECT_EQ(reporting->trashAccessGranted(), std::optional<bool>(true));
    memory->writeFromElsewhere(QByteArray(R"({"granted":false,"checkedAt":2})"), QStringLiteral("explorer.trash.access"));
    QTRY_COMPARE(changed.size(), 2);
    EXPECT_EQ(reporting->trashAccessGranted(), std::optional<bool>(false));
    reporting->requestTrashAccessProbe();
    EXPECT_EQ(probes, 1);
    installer->processIsRunning = true;
    EXPECT_TRUE(reporting->isProcessRunning());
}

TEST_F(SatelliteModuleTest, OnlyTheExplorerHasOnboardingItems)
{
    auto module = explorer();
    const auto items = module->onboardingItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].id, QStringLiteral("explorer.fullDiskAccess"));
    EXPECT_EQ(items[1].id, QStringLiteral("explorer.folderConsent"));
    EXPECT_EQ(items[2].id, QStringLiteral("explorer.automation"));
    for (const auto& item : items) {
        EXPECT_EQ(item.moduleID, QStringLiteral("explorer"));
        EXPECT_FALSE(item.isRequired);
    }
    EXPECT_TRUE(notes()->onboardingItems().isEmpty());
    EXPECT_TRUE(paint()->onboardingItems().isEmpty());
    EXPECT_EQ(module->kind(), ModuleKind::satellite);
    EXPECT_EQ(module->dockPinnable(), static_cast<SatelliteDockPinnable*>(module.get()));
    EXPECT_EQ(paint()->trashAccessReporting(), nullptr);
}

}  // namespace
}  // namespace qv::satellites::test

#include "SatelliteModuleTest.moc"
