#include <csignal>
#include <pthread.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "Agent/AppModel.h"
#include "AgentFixture.h"
#include "Common/LogCapture.h"
#include "Platform/TerminationSignals.h"
#include "QuorvelleCore/FakeModule.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Modules/ModuleCoordinator.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleCore/Modules/OnboardingStorage.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/System/DirectSystemSettingController.h"
#include "QuorvelleCoreUI/X11HotkeyService.h"
#include "QvTestPaths.h"
#include "WindowKitThumbnails/ThumbnailCache.h"

namespace qv::test {
namespace {

using agent::AppDelegate;

const HotkeyBinding kShared{KeyCode::k, {ModifierCombo::control, ModifierCombo::option, ModifierCombo::shift}};

std::shared_ptr<FakeModule> fakeModule(const QString& id, const std::shared_ptr<QStringList>& log,
                                       QList<HotkeyClaim> claims = {})
{
    auto module = std::make_shared<FakeModule>(id, log);
    module->claims = std::move(claims);
    return module;
}

QStringList registeredIDs(const ModuleRegistry& registry)
{
    QStringList ids;
    for (const auto& m : registry.all())
        ids.append(m->id());
    return ids;
}

class AppDelegateTest : public ::testing::Test {
protected:
    void TearDown() override { L::setPreferredLanguage(std::nullopt); }
    AgentFixture f;
};

// The hook before the modules start runs once per launch, after the identity is claimed and before the first
// module's start, on a first run (where the onboarding starts them later) as on a later one.
TEST_F(AppDelegateTest, HookBeforeModulesStartRunsOnceBeforeTheFirstStart)
{
    for (const bool firstRun : {false, true}) {
        SCOPED_TRACE(firstRun ? "first run" : "stored record");
        AgentFixture local;
        if (!firstRun)
            local.storeEnabled({QStringLiteral("clipboard"), QStringLiteral("snap")});
        local.beforeModulesStart = [log = local.log] { log->append(QStringLiteral("modules.beforeStart")); };
        auto& delegate = local.build({moduleFactory(QStringLiteral("snap"), fakeModule("snap", local.log)),
                                      moduleFactory(QStringLiteral("clipboard"), fakeModule("clipboard", local.log))});
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(local.log->count(QStringLiteral("modules.beforeStart")), 1);
        const qsizetype hook = local.log->indexOf(QStringLiteral("modules.beforeStart"));
        const QStringList starts = local.log->filter(QStringLiteral(".start"));
        EXPECT_EQ(starts.size(), firstRun ? 0 : 2);
        for (const QString& start : starts)
            EXPECT_LT(hook, local.log->indexOf(start)) << qPrintable(start);
    }
}

// What is stored under "rerur" decides the first run: its mere presence starts the enabled modules, even when
// the bytes do not decode (the default record then names the enabled set).
TEST_F(AppDelegateTest, LaunchStartsEnabledModulesOnlyWhenSomethingIsStored)
{
    enum class Stored { nothing, record, undecodable };
    struct Case {
        const char* name;
        Stored stored;
        QStringList started;
    };
    const Case cases[] = {
        {"nothing stored: first run, nothing starts", Stored::nothing, {}},
        {"a record enabling clipboard", Stored::record, {"clipboard.start"}},
        {"bytes that do not decode: the default set", Stored::undecodable, {"snap.start"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AgentFixture local;
        if (c.stored == Stored::record)
            local.storeEnabled({QStringLiteral("clipboard")});
        if (c.stored == Stored::undecodable) {
            ASSERT_TRUE(local.store->set(QByteArrayLiteral("{not json"), RerurPreferences::key));
        }
        const HotkeyClaim clipboardClaim(QStringLiteral("clipboard"), QStringLiteral("show"), kShared);
        const HotkeyClaim snapClaim(QStringLiteral("snap"), QStringLiteral("left"),
                                    HotkeyBinding{KeyCode::left, {ModifierCombo::control, ModifierCombo::option}});
        auto& delegate = local.build(
            {moduleFactory(QStringLiteral("snap"), fakeModule("snap", local.log, {snapClaim})),
             moduleFactory(QStringLiteral("clipboard"), fakeModule("clipboard", local.log, {clipboardClaim}))});
        delegate.applicationDidFinishLaunching();
        // The session key and the edit menu come first, before any module exists.
        EXPECT_EQ(local.log->mid(0, 2), (QStringList{"session.rotate", "editMenu.install"}));
        QStringList starts = local.log->filter(QStringLiteral(".start"));
        EXPECT_EQ(starts, c.started);
        QStringList owners;
        for (const auto& claim : local.hotkeys->registeredClaims())
            owners.append(claim.ownerID);
        QStringList expectedOwners;
        for (const QString& s : c.started)
            expectedOwners.append(s.section(u'.', 0, 0));
        EXPECT_EQ(owners, expectedOwners);
    }
}

// The model holds what is stored, cleaned: an unknown primary modifier becomes control; onboarding answers that
// do not decode read as none.
TEST_F(AppDelegateTest, StoredRecordsAreReadValidated)
{
    RerurPreferences stored;
    stored.primaryModifier = ModifierCombo::shift;
    ASSERT_TRUE(f.writer().save(stored, RerurPreferences::key));
    ASSERT_TRUE(f.store->set(QByteArrayLiteral("{\"a\":\"maybe\"}"), OnboardingStorage::statusKey));
    auto& delegate = f.build();
    EXPECT_EQ(delegate.model().preferences().primaryModifier, ModifierCombo::control);
    EXPECT_EQ(delegate.model().preferences(), stored.validated());
    EXPECT_TRUE(delegate.onboardingStatus().isEmpty());
}

// Whatever order and subset the program hands over, the registry holds the fixed order; only the modules that
// pin a satellite get the pinner; an id outside the nine is left out.
TEST_F(AppDelegateTest, RegistrationFollowsTheFixedOrder)
{
    auto paint = std::make_shared<PinnableFakeModule>(QStringLiteral("paint"), f.log);
    auto notes = std::make_shared<PinnableFakeModule>(QStringLiteral("notes"), f.log);
    auto clipboard = fakeModule("clipboard", f.log);
    auto snap = fakeModule("snap", f.log);
    LogCapture capture;
    auto& delegate =
        f.build({moduleFactory(QStringLiteral("paint"), paint),
                 moduleFactory(QStringLiteral("weather"), fakeModule("weather", f.log)),
                 moduleFactory(QStringLiteral("clipboard"), clipboard), moduleFactory(QStringLiteral("notes"), notes),
                 moduleFactory(QStringLiteral("snap"), snap)});
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.shell")),
              QStringList{QStringLiteral("módulo embutido ignorado: weather")});
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(registeredIDs(delegate.registry()), (QStringList{"clipboard", "snap", "notes", "paint"}));
    EXPECT_EQ(paint->dockPinner(), f.pinner);
    EXPECT_EQ(notes->dockPinner(), f.pinner);
}

// A module's own calls: a disable request switches it off as the user would; an error reaches the registry's
// hook with the module's id.
TEST_F(AppDelegateTest, ModuleSignalsReachTheShell)
{
    f.storeEnabled({QStringLiteral("snap")});
    auto snap = fakeModule("snap", f.log, {HotkeyClaim(QStringLiteral("snap"), QStringLiteral("left"), kShared)});
    auto& delegate = f.build({moduleFactory(QStringLiteral("snap"), snap)});
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(snap->running);
    ASSERT_EQ(f.hotkeys->registeredClaims().size(), 1);

    QSignalSpy errors(&delegate.registry(), &ModuleRegistry::errorOccurred);
    const SuiteError error{QStringLiteral("snap"), 3, QStringLiteral("falhou")};
    Q_EMIT snap->errorOccurred(error);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toString(), QStringLiteral("snap"));
    EXPECT_EQ(errors[0][1].value<SuiteError>(), error);

    Q_EMIT snap->disableRequested();
    EXPECT_FALSE(snap->running);
    EXPECT_TRUE(f.hotkeys->registeredClaims().isEmpty());
    EXPECT_FALSE(f.writer().load(RerurPreferences::key, RerurPreferences{}).enabledModuleIDs.contains("snap"));
    // The registry's save reached the model through the "rerur" observer.
    EXPECT_FALSE(delegate.model().preferences().enabledModuleIDs.contains("snap"));
}

TEST_F(AppDelegateTest, DisplayNameOfAnUnknownIdIsTheId)
{
    f.storeEnabled({});
    auto& delegate = f.build({moduleFactory(QStringLiteral("snap"), fakeModule("snap", f.log))});
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(delegate.displayName(QStringLiteral("snap")), QStringLiteral("Window Snapping"));
    EXPECT_EQ(delegate.displayName(QStringLiteral("weather")), QStringLiteral("weather"));
}

// A hot-key failure becomes the preferences' text with the module's localized name; any switch clears it.
TEST_F(AppDelegateTest, HotkeyFailuresBecomeTheErrorText)
{
    struct Case {
        const char* name;
        bool conflict;
        QString text;
    };
    const Case cases[] = {
        {"two modules want one binding", true,
         "A shortcut of Window Snapping is already taken by another action; Window Snapping runs without its "
         "shortcuts."},
        {"the system refuses the grab", false,
         "The system refused a shortcut of Window Snapping, perhaps because another program uses it; Window "
         "Snapping runs without its shortcuts."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AgentFixture local;
        local.storeEnabled({QStringLiteral("clipboard"), QStringLiteral("snap")});
        QList<HotkeyClaim> clipboardClaims;
        if (c.conflict)
            clipboardClaims.append(HotkeyClaim(QStringLiteral("clipboard"), QStringLiteral("show"), kShared));
        auto& delegate = local.build(
            {moduleFactory(
                 QStringLiteral("snap"),
                 fakeModule("snap", local.log, {HotkeyClaim(QStringLiteral("snap"), QStringLiteral("left"), kShared)})),
             moduleFactory(QStringLiteral("clipboard"), fakeModule("clipboard", local.log, clipboardClaims))});
        if (!c.conflict) {
            // Clipboard declares nothing, so snap's is the first registration.
            local.hotkeys->failNextRegistration(10);
        }
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(delegate.model().hotkeyError(), std::optional<QString>(c.text));
        delegate.setModuleEnabled(false, QStringLiteral("clipboard"));
        EXPECT_EQ(delegate.model().hotkeyError(), std::nullopt);
    }
}

// Another process holds the grab: the real service's refusal reaches the text the same way.
TEST_F(AppDelegateTest, AnotherProcessesGrabGivesTheRegistrationText)
{
    QProcess listener;
    listener.setReadChannel(QProcess::StandardError);
    listener.start(QVCTL_PATH, {QStringLiteral("hotkey"), QStringLiteral("listen"), QStringLiteral("other/held"),
                                QString::fromUtf8(QJsonDocument(kShared.toJson()).toJson(QJsonDocument::Compact))});
    QByteArray err;
    const QDeadlineTimer deadline(10000);
    while (!err.contains("listening") && listener.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        listener.waitForReadyRead(int(deadline.remainingTime()));
        err += listener.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("listening")) << err.constData();

    f.hotkeyFactory = [] { return std::make_unique<X11HotkeyService>(); };
    f.storeEnabled({QStringLiteral("snap")});
    auto& delegate = f.build({moduleFactory(
        QStringLiteral("snap"),
        fakeModule("snap", f.log, {HotkeyClaim(QStringLiteral("snap"), QStringLiteral("left"), kShared)}))});
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(
        delegate.model().hotkeyError(),
        std::optional<QString>("The system refused a shortcut of Window Snapping, perhaps because another program "
                               "uses it; Window Snapping runs without its shortcuts."));
    listener.kill();
    listener.waitForFinished(5000);
}

// Locking the screen drops every cached image; nothing is captured again because of it.
TEST_F(AppDelegateTest, ScreenLockEmptiesTheCache)
{
    f.storeEnabled({});
    auto& delegate = f.build();
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(f.screenLock, nullptr);
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    delegate.cache().store(image, windowkit::WindowHandle(7, 100), 0);
    delegate.cache().store(image, windowkit::WindowHandle(8, 100), 0);
    f.screenLock->lock();
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.cache().count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.cache().count(), 0);
    EXPECT_EQ(f.thumbnails->captureCount(), 0);
}

// The same through the production observation, with the X server's screen saver starting in the test session.
TEST_F(AppDelegateTest, TheScreenSaverStartingEmptiesTheCache)
{
    const auto screenSaver = [](const char* what) {
        return QProcess::execute(QStringLiteral("xset"), {QStringLiteral("s"), QString::fromLatin1(what)}) == 0;
    };
    ASSERT_TRUE(screenSaver("reset"));
    const auto resetAfter = qScopeGuard([&] { screenSaver("reset"); });
    f.screenLockFactory = agent::AppDelegate::Services::observeScreenLock;
    f.storeEnabled({});
    auto& delegate = f.build();
    delegate.applicationDidFinishLaunching();
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    delegate.cache().store(image, windowkit::WindowHandle(7, 100), 0);
    ASSERT_EQ(delegate.cache().count(), 1);
    ASSERT_TRUE(screenSaver("activate"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return delegate.cache().count() == 0; }, 10'000));
    // Unlocking captures nothing again.
    ASSERT_TRUE(screenSaver("reset"));
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.cache().count(), 0);
    EXPECT_EQ(f.thumbnails->captureCount(), 0);
}

// X11 reuses window numbers: a closed window's image, and a quit process's images, leave the cache at once.
TEST_F(AppDelegateTest, GoneWindowsLeaveTheCache)
{
    using Desktop = windowkit::FakeWindowEnvironment::StandardDesktop;
    const Desktop desktop = f.windows.addStandardDesktop();
    f.storeEnabled({});
    auto& delegate = f.build();
    delegate.applicationDidFinishLaunching();
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    for (const auto& w : {desktop.browser, desktop.editorDocument, desktop.editorNotes})
        delegate.cache().store(image, w, 0);
    f.windows.closeByUser(desktop.browser);
    EXPECT_TRUE(delegate.cache().fresh(desktop.browser, 0).isNull());
    EXPECT_EQ(delegate.cache().count(), 2);
    f.windows.terminateApp(Desktop::editorPID);
    EXPECT_EQ(delegate.cache().count(), 0);
}

// A termination signal runs the stop sequence once, in order; a failing restore is logged once and the
// observer still stops.
TEST_F(AppDelegateTest, TerminationSignalStopsInOrder)
{
    ASSERT_TRUE(platform::TerminationSignals::block());
    struct Case {
        const char* name;
        bool restoreFails;
        QStringList lines;
    };
    const Case cases[] = {
        {"restore succeeds", false, {}},
        {"restore fails", true, {"falha ao restaurar os ajustes de sistema no encerramento: notPermitted"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AgentFixture local;
        local.storeEnabled({QStringLiteral("snap")});
        auto& delegate = local.build({moduleFactory(QStringLiteral("snap"), fakeModule("snap", local.log))});
        delegate.applicationDidFinishLaunching();
        ASSERT_TRUE(local.systemSettings->apply(DirectSystemSettingController::knownSettings().first()));
        if (c.restoreFails)
            local.systemSettings->restoreError = SystemSettingError::notPermitted;
        local.log->clear();
        LogCapture capture;
        QSignalSpy terminated(&delegate, &AppDelegate::terminated);
        ASSERT_EQ(::pthread_kill(::pthread_self(), SIGTERM), 0);
        ASSERT_TRUE(terminated.wait(5000));
        EXPECT_EQ(*local.log, (QStringList{"snap.stop", "feeder.stop", "settings.restoreAll", "observer.stop"}));
        EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.shell")), c.lines);
        // Once only.
        delegate.terminate();
        EXPECT_EQ(terminated.count(), 1);
        EXPECT_EQ(local.log->size(), 4);
        EXPECT_EQ(local.systemSettings->appliedSettings.isEmpty(), !c.restoreFails);
    }
}

}  // namespace
}  // namespace qv::test
