#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>

#include "Agent/OnboardingModel.h"
#include "Agent/Permissions.h"
#include "QuorvelleCore/System/FakeSystemSettingController.h"
#include "WindowKit/FakeWindowService.h"
#include "WindowKit/ManualDelayScheduler.h"

namespace qv::test {
namespace {

using agent::OnboardingModel;
using agent::Permissions::FullDiskAccess;
using Status = OnboardingItemStatus;

OnboardingItem onbPermission(const QString& id, PermissionKind kind, bool required = false,
                             const QString& module = OnboardingState::rerurModuleID)
{
    return OnboardingItem(id, module, onboardingkind::Permission{kind}, id + QStringLiteral(".title"),
                          id + QStringLiteral(".body"), required);
}

OnboardingItem onbNotice(const QString& id, bool required = false)
{
    return OnboardingItem(id, OnboardingState::rerurModuleID, onboardingkind::Notice{}, id + QStringLiteral(".title"),
                          id + QStringLiteral(".body"), required);
}

OnboardingItem onbSetting(const QString& id)
{
    return OnboardingItem(id, QStringLiteral("snap"),
                          onboardingkind::SystemSettingChange{SystemSetting::nativeTiling()},
                          id + QStringLiteral(".title"), id + QStringLiteral(".body"), false);
}

OnboardingItem onbHandler(const QString& id)
{
    return OnboardingItem(id, QStringLiteral("notes"), onboardingkind::DefaultHandler{{QStringLiteral("text/plain")}},
                          id + QStringLiteral(".title"), id + QStringLiteral(".body"), false);
}

OnboardingState onbState(const QList<OnboardingItem>& items, const OnboardingStatuses& answers = {})
{
    OnboardingState state;
    state.items = items;
    for (const OnboardingItem& item : items)
        state.enabledModuleIDs.insert(item.moduleID);
    state.status = answers;
    state.mode = OnboardingState::Mode::review;
    return state;
}

/// The explorer as the bridge shows it, with every call counted.
struct OnboardingExplorerDouble {
    std::optional<bool> probe;
    bool running = false;
    int probeRequests = 0;
    int probeReads = 0;
};

/// The model's doubles: a login item, the settings controller, the window service, a manual scheduler and the
/// bridge, installed process-wide for the test's length.
class OnboardingModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        windows.setTrusted(false);
        agent::Permissions::setService(&windows);
        agent::Permissions::setFullDiskAccess(std::nullopt);
    }
    void TearDown() override
    {
        agent::Permissions::setService(nullptr);
        agent::Permissions::setFullDiskAccess(std::nullopt);
    }
    void installBridge()
    {
        auto* e = &explorer;
        agent::Permissions::setFullDiskAccess(FullDiskAccess{
            [e] {
                ++e->probeReads;
                return e->probe;
            },
            [e] { ++e->probeRequests; },
            [e] { return e->running; },
        });
    }
    std::unique_ptr<OnboardingModel> make(const QList<OnboardingItem>& items, const OnboardingStatuses& answers = {})
    {
        OnboardingModel::Environment env;
        env.loginItem.isEnabled = [this] { return loginEnabled; };
        env.loginItem.enable = [this]() -> Expected<void, QString> {
            ++loginRegistrations;
            if (loginFailure)
                return Unexpected(*loginFailure);
            loginEnabled = true;
            return {};
        };
        env.systemSettings = &settings;
        env.localize = [](const QString& key) { return QStringLiteral("<%1>").arg(key); };
        env.formatted = [](const QString& key, const QString& argument) {
            return QStringLiteral("%1(%2)").arg(key, argument);
        };
        env.didChangeSystemSettings = [this] { ++settingsChanged; };
        env.openSettings = [this](const QString& pane) { openedPanes.append(pane); };
        env.scheduler = &scheduler;
        return std::make_unique<OnboardingModel>(onbState(items, answers), std::move(env), false);
    }

    windowkit::FakeWindowService windows;
    FakeSystemSettingController settings;
    windowkit::ManualDelayScheduler scheduler;
    OnboardingExplorerDouble explorer;
    bool loginEnabled = false;
    std::optional<QString> loginFailure;
    int loginRegistrations = 0;
    int settingsChanged = 0;
    QStringList openedPanes;
};

// Pages go from permissions to notices; Back stops at the first page, Next at the last, and no pages give no page.
TEST_F(OnboardingModelTest, NavigationStaysWithinThePages)
{
    auto model = make({onbPermission(QStringLiteral("a"), PermissionKind::folderAccess), onbNotice(QStringLiteral("n")),
                       onbSetting(QStringLiteral("s"))});
    ASSERT_EQ(model->pages().size(), 3);
    QSignalSpy moved(model.get(), &OnboardingModel::pageIndexChanged);
    struct Step {
        const char* name;
        void (OnboardingModel::*action)();
        int index;
    };
    const Step steps[] = {
        {"back on the first page", &OnboardingModel::retreat, 0},
        {"next", &OnboardingModel::advance, 1},
        {"next to the last", &OnboardingModel::advance, 2},
        {"next on the last page", &OnboardingModel::advance, 2},
        {"back", &OnboardingModel::retreat, 1},
    };
    int expectedSignals = 0;
    int previous = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        (model.get()->*step.action)();
        EXPECT_EQ(model->pageIndex(), step.index);
        expectedSignals += step.index != previous ? 1 : 0;
        previous = step.index;
        EXPECT_EQ(moved.count(), expectedSignals);
        ASSERT_TRUE(model->currentPage());
        EXPECT_EQ(model->currentPage()->kind, model->pages().at(step.index).kind);
    }

    auto empty = make({});
    EXPECT_FALSE(empty->currentPage());
    empty->advance();
    empty->retreat();
    EXPECT_EQ(empty->pageIndex(), 0);
}

// Each shown item starts with the stored answer, pending without one.
TEST_F(OnboardingModelTest, StatusesStartFromTheStoredAnswers)
{
    auto model = make({onbNotice(QStringLiteral("a")), onbNotice(QStringLiteral("b")),
                       onbPermission(QStringLiteral("c"), PermissionKind::folderAccess)},
                      {{QStringLiteral("a"), Status::declined}, {QStringLiteral("zz"), Status::granted}});
    const OnboardingStatuses expected{{QStringLiteral("a"), Status::declined},
                                      {QStringLiteral("b"), Status::pending},
                                      {QStringLiteral("c"), Status::pending}};
    EXPECT_EQ(model->statuses(), expected);
}

// What each kind of item's action does, and what it leaves alone.
TEST_F(OnboardingModelTest, ActionsByKind)
{
    struct Case {
        const char* name;
        OnboardingItem item;
        Status after;
        QStringList panes;
        int registrations;
        int settingChanges;
    };
    const Case cases[] = {
        {"folder access at once, no system call",
         onbPermission(QStringLiteral("f"), PermissionKind::folderAccess),
         Status::granted,
         {},
         0,
         0},
        {"a notice is acknowledged", onbNotice(QStringLiteral("n")), Status::granted, {}, 0, 0},
        {"a default application is acknowledged", onbHandler(QStringLiteral("h")), Status::granted, {}, 0, 0},
        {"accessibility waits for the system",
         onbPermission(QStringLiteral("a"), PermissionKind::accessibility),
         Status::pending,
         {OnboardingModel::accessibilityPane},
         0,
         0},
        {"window images need no permission on X11",
         onbPermission(QStringLiteral("r"), PermissionKind::screenRecording),
         Status::granted,
         {OnboardingModel::screenCapturePane},
         0,
         0},
        {"the login item registers",
         onbPermission(QStringLiteral("l"), PermissionKind::loginItem),
         Status::granted,
         {},
         1,
         0},
        {"a system setting applies once", onbSetting(QStringLiteral("s")), Status::granted, {}, 0, 1},
        {"full disk access opens its pane",
         onbPermission(QStringLiteral("d"), PermissionKind::fullDiskAccess),
         Status::pending,
         {OnboardingModel::fullDiskAccessPane},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openedPanes.clear();
        loginRegistrations = 0;
        loginEnabled = false;
        settingsChanged = 0;
        settings.appliedIDs.clear();
        settings.appliedSettings.clear();
        auto model = make({c.item});
        model->act(c.item);
        EXPECT_EQ(model->status(c.item), c.after);
        EXPECT_EQ(openedPanes, c.panes);
        EXPECT_EQ(loginRegistrations, c.registrations);
        EXPECT_EQ(settingsChanged, c.settingChanges);
        EXPECT_EQ(settings.appliedIDs.size(), c.settingChanges);
        EXPECT_FALSE(model->error(c.item));
    }
}

// A failed action keeps the answer and shows the reason; the next try removes it first, and a renewed failure
// sets it again.
TEST_F(OnboardingModelTest, FailuresShowTheirTextUntilTheNextTry)
{
    const OnboardingItem login = onbPermission(QStringLiteral("l"), PermissionKind::loginItem);
    const OnboardingItem setting = onbSetting(QStringLiteral("s"));
    auto model = make({login, setting});
    QSignalSpy errors(model.get(), &OnboardingModel::errorsChanged);

    loginFailure = QStringLiteral("read-only folder");
    settings.applyError = SystemSettingError::notPermitted;
    model->act(login);
    model->act(setting);
    EXPECT_EQ(model->error(login), QStringLiteral("onboarding.error(read-only folder)"));
    EXPECT_EQ(model->error(setting), QStringLiteral("onboarding.error(<systemSetting.error.notPermitted>)"));
    EXPECT_EQ(model->status(login), Status::pending);
    EXPECT_EQ(model->status(setting), Status::pending);
    EXPECT_EQ(settingsChanged, 0);
    EXPECT_EQ(errors.count(), 2);

    // The same failure again: removed, then set.
    model->act(login);
    EXPECT_EQ(model->error(login), QStringLiteral("onboarding.error(read-only folder)"));
    EXPECT_EQ(errors.count(), 4);

    loginFailure.reset();
    settings.applyError.reset();
    model->act(login);
    model->act(setting);
    EXPECT_FALSE(model->error(login));
    EXPECT_FALSE(model->error(setting));
    EXPECT_EQ(model->status(login), Status::granted);
    EXPECT_EQ(model->status(setting), Status::granted);
    EXPECT_EQ(settingsChanged, 1);
    EXPECT_TRUE(model->errors().isEmpty());
}

// The explorer's probe decides a Full Disk Access answer: granted when it says so, even over a refusal; a
// denial takes a grant back to pending and keeps a refusal; no result keeps the answer.
TEST_F(OnboardingModelTest, FullDiskAccessFollowsTheProbe)
{
    installBridge();
    struct Case {
        const char* name;
        std::optional<Status> stored;
        std::optional<bool> probe;
        Status expected;
    };
    const Case cases[] = {
        {"no answer, granted", std::nullopt, true, Status::granted},
        {"declined, granted", Status::declined, true, Status::granted},
        {"granted, denied", Status::granted, false, Status::pending},
        {"declined, denied", Status::declined, false, Status::declined},
        {"pending, denied", Status::pending, false, Status::pending},
        {"granted, no result", Status::granted, std::nullopt, Status::granted},
        {"declined, no result", Status::declined, std::nullopt, Status::declined},
    };
    const OnboardingItem item =
        onbPermission(QStringLiteral("d"), PermissionKind::fullDiskAccess, false, QStringLiteral("explorer"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        explorer.probe = c.probe;
        OnboardingStatuses stored;
        if (c.stored)
            stored.insert(item.id, *c.stored);
        auto model = make({item}, stored);
        model->refreshPermissions();
        EXPECT_EQ(model->status(item), c.expected);
        EXPECT_EQ(model->state().statusOf(item.id), c.expected);
    }
}

// Refreshing never lowers an answer: a declined accessibility item stays declined once trusted, a granted login
// item stays granted once the entry is gone.
TEST_F(OnboardingModelTest, RefreshOnlyRaisesPendingAnswers)
{
    const OnboardingItem access = onbPermission(QStringLiteral("a"), PermissionKind::accessibility);
    const OnboardingItem login = onbPermission(QStringLiteral("l"), PermissionKind::loginItem);
    const OnboardingItem pendingLogin = onbPermission(QStringLiteral("l2"), PermissionKind::loginItem);
    auto model = make({access, login, pendingLogin}, {{access.id, Status::declined}, {login.id, Status::granted}});
    windows.setTrusted(true);
    model->refreshPermissions();
    EXPECT_EQ(model->status(access), Status::declined);
    EXPECT_EQ(model->status(login), Status::granted);
    EXPECT_EQ(model->status(pendingLogin), Status::pending);
    loginEnabled = true;
    model->refreshPermissions();
    EXPECT_EQ(model->status(pendingLogin), Status::granted);
}

// The explorer starting while a Full Disk Access item shows asks for one probe at the next refresh, not one per
// poll; the item's line follows whether the explorer runs.
TEST_F(OnboardingModelTest, ExplorerStartingAsksForOneProbe)
{
    installBridge();
    auto model = make({onbPermission(QStringLiteral("d"), PermissionKind::fullDiskAccess)});
    QSignalSpy running(model.get(), &OnboardingModel::isExplorerRunningChanged);
    EXPECT_TRUE(model->isExplorerRunning());
    model->refreshPermissions();
    EXPECT_FALSE(model->isExplorerRunning());
    model->startWatching();
    EXPECT_EQ(explorer.probeRequests, 1);  // the one at the start

    explorer.running = true;
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(model->isExplorerRunning());
    EXPECT_EQ(explorer.probeRequests, 2);
    scheduler.advance(std::chrono::seconds(5));
    EXPECT_EQ(explorer.probeRequests, 2);
    EXPECT_EQ(running.count(), 2);
    // A Full Disk Access item keeps the poll going.
    EXPECT_TRUE(model->isPolling());
    explorer.probe = true;
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(model->statuses().value(QStringLiteral("d")), Status::granted);
    EXPECT_TRUE(model->isPolling());
    model->stopWatching();
    EXPECT_FALSE(model->isPolling());
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

// Without the bridge nothing is probed, the answers stay, and the explorer counts as closed.
TEST_F(OnboardingModelTest, WithoutTheBridgeNothingIsProbed)
{
    const OnboardingItem item = onbPermission(QStringLiteral("d"), PermissionKind::fullDiskAccess);
    auto model = make({item}, {{item.id, Status::granted}});
    model->startWatching();
    model->act(item);
    scheduler.advance(std::chrono::seconds(3));
    EXPECT_EQ(model->status(item), Status::granted);
    EXPECT_FALSE(model->isExplorerRunning());
    EXPECT_EQ(openedPanes, QStringList{OnboardingModel::fullDiskAccessPane});
    EXPECT_EQ(explorer.probeRequests, 0);
    EXPECT_EQ(explorer.probeReads, 0);
}

// Accessibility granted meanwhile turns granted at the next poll; with nothing left to watch the poll ends by
// itself after its next wait.
TEST_F(OnboardingModelTest, WatcherGrantsAndEndsByItself)
{
    const OnboardingItem access = onbPermission(QStringLiteral("a"), PermissionKind::accessibility, true);
    auto model = make({access, onbNotice(QStringLiteral("n"))});
    QSignalSpy state(model.get(), &OnboardingModel::stateChanged);
    model->refreshPermissions();
    model->startWatching();
    EXPECT_FALSE(model->canFinish());
    scheduler.advance(std::chrono::seconds(3));
    EXPECT_EQ(model->status(access), Status::pending);
    EXPECT_TRUE(model->isPolling());

    windows.setTrusted(true);
    scheduler.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(model->status(access), Status::pending);
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(model->status(access), Status::granted);
    EXPECT_TRUE(model->canFinish());
    EXPECT_EQ(state.count(), 1);
    EXPECT_TRUE(model->isPolling());
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_FALSE(model->isPolling());
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

// The agent becoming active refreshes at once while watching, and not after the watching stopped.
TEST_F(OnboardingModelTest, ActivationRefreshesWhileWatching)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        GTEST_SKIP() << "needs a GUI application";
    const OnboardingItem access = onbPermission(QStringLiteral("a"), PermissionKind::accessibility);
    const OnboardingItem access2 = onbPermission(QStringLiteral("b"), PermissionKind::accessibility);
    auto model = make({access});
    model->startWatching();
    EXPECT_TRUE(model->isObservingActivation());
    windows.setTrusted(true);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(model->status(access), Status::pending);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(model->status(access), Status::granted);

    windows.setTrusted(false);
    auto stopped = make({access2});
    stopped->startWatching();
    stopped->stopWatching();
    EXPECT_FALSE(stopped->isObservingActivation());
    windows.setTrusted(true);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(stopped->status(access2), Status::pending);
}

// Marking follows into the state, so Finish follows required items; marks with the same answer signal nothing.
TEST_F(OnboardingModelTest, MarksReachTheState)
{
    const OnboardingItem required = onbNotice(QStringLiteral("r"), true);
    auto model = make({required, onbNotice(QStringLiteral("o"))});
    QSignalSpy statuses(model.get(), &OnboardingModel::statusesChanged);
    EXPECT_FALSE(model->canFinish());
    model->mark(required, Status::declined);
    EXPECT_FALSE(model->canFinish());
    model->mark(required, Status::granted);
    EXPECT_TRUE(model->canFinish());
    model->mark(required, Status::granted);
    EXPECT_EQ(statuses.count(), 2);
}

}  // namespace
}  // namespace qv::test
