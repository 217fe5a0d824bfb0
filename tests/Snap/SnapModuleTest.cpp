#include <memory>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Modules/OnboardingStorage.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/FakeSystemSettingController.h"
#include "ReentrantWindowService.h"
#include "Snap/AssistPresenting.h"
#include "Snap/GroupManager.h"
#include "Snap/RecordingSnapDoubles.h"
#include "Snap/ResizeOverlay.h"
#include "Snap/SnapModule.h"
#include "WindowKit/FakeWindowEnvironment.h"
#include "WindowKit/GroupProviderRegistry.h"
#include "WindowKitThumbnails/FakeThumbnails.h"
#include "WindowKitThumbnails/ThumbnailCache.h"

namespace qv::snap {
namespace {

using windowkit::WindowHandle;

/// Pointer sources whose monitors the test can count; nothing moves the pointer.
struct CountedSources {
    std::shared_ptr<int> liveButtonMonitors = std::make_shared<int>(0);

    PointerMonitor::Sources make() const
    {
        PointerMonitor::Sources s;
        s.buttons = [live = liveButtonMonitors](PointerMonitor::ButtonHandler) -> std::optional<Subscription> {
            ++*live;
            return Subscription([live] { --*live; });
        };
        s.escape = [](std::function<void()>) -> std::optional<Subscription> { return Subscription(); };
        s.ticker = [](std::function<void()>) { return Subscription(); };
        s.pointer = [] { return QPointF(); };
        s.screens = [] { return QList<QRectF>{QRectF(0, 25, 1000, 775)}; };
        s.primaryHeight = [] { return 800.0; };
        s.clock = [] { return SteadyClock::time_point(); };
        return s;
    }
};

/// Snap assist as the module drives it: what is offered, and picks and dismissals the test makes.
class RecordingAssist final : public AssistPresenting {
public:
    void showAssist(const QList<QRectF>& zones, const QList<windowkit::WindowInfo>& candidates) override
    {
        shownZones = zones;
        shownCandidates.clear();
        for (const auto& c : candidates)
            shownCandidates.append(c.handle);
        visible = true;
    }
    void hideAssist() override { visible = false; }
    void pick(qsizetype zone, const WindowHandle& window) { reportPick(zone, window); }
    void dismiss(const AssistInput& input) { reportDismiss(input); }

    bool visible = false;
    QList<QRectF> shownZones;
    QList<WindowHandle> shownCandidates;
};

class SnapModuleTest : public ::testing::Test {
protected:
    SnapModuleTest()
        : m_settings(std::make_shared<InMemoryStore>(), PreferencesChanged::notificationName,
                     SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())),
          m_cache(30, 3600, 100, windowkit::ThumbnailCache::defaultMaxBytes)
    {
        m_desktop = m_env.addStandardDesktop();
        m_env.start();
    }

    SnapModule& module()
    {
        if (!m_module) {
            SnapModule::Factories f;
            f.panel = [this] {
                ++m_panelsMade;
                return std::make_unique<RecordingPanel>(m_panelCalls);
            };
            f.pointerSources = [this] { return m_sources.make(); };
            f.screensProvider = [this] { return m_screens.value_or(QList<QRectF>{m_env.service().usableArea()}); };
            if (m_withAssist) {
                f.assistPanel = [this](windowkit::ThumbnailImageProviding&, windowkit::ThumbnailCache&) {
                    ++m_assistPanelsMade;
                    auto panel = std::make_unique<RecordingAssist>();
                    m_assist = panel.get();
                    return panel;
                };
            }
            f.resizeOverlay = [this] {
                ++m_overlaysMade;
                return std::make_unique<ResizeOverlay>(false);
            };
            if (m_lateMoves)
                m_env.service().holdRequestedMoves(m_moveClock);
            m_module = std::make_unique<SnapModule>(
                SnapModule::Services{m_settings, m_windows ? *m_windows : m_env.service(), m_env.hub(),
                                     m_env.registry(), m_thumbnails, m_cache, *m_system, &m_providers},
                std::move(f));
        }
        return *m_module;
    }

    void save(const std::function<void(SnapSettings&)>& change)
    {
        SnapSettings s = m_settings.load(SnapSettings::key(), SnapSettings{}).validated();
        change(s);
        ASSERT_TRUE(m_settings.save(s.validated(), SnapSettings::key()));
    }

    void grantTiling(OnboardingItemStatus status = OnboardingItemStatus::granted)
    {
        ASSERT_TRUE(OnboardingStorage::save({{QStringLiteral("snap.nativeTiling"), status}}, m_settings));
    }

    void fire(const QString& action)
    {
        module().hotkeyFired(HotkeyClaim(QStringLiteral("snap"), action, HotkeyBinding{}));
    }

    QList<std::pair<QString, QList<WindowHandle>>> groups()
    {
        QList<std::pair<QString, QList<WindowHandle>>> result;
        if (!module().groupManager())
            return result;
        for (const SnapGroup& g : module().groupManager()->groups()) {
            QList<WindowHandle> members;
            for (const SnapMember& m : g.members)
                members.append(m.window);
            result.append({g.layoutID, members});
        }
        return result;
    }

    windowkit::FakeWindowEnvironment m_env;
    windowkit::FakeWindowEnvironment::StandardDesktop m_desktop;
    SettingsStore m_settings;
    windowkit::FakeThumbnails m_thumbnails;
    windowkit::ThumbnailCache m_cache;
    std::unique_ptr<FakeSystemSettingController> m_system = std::make_unique<FakeSystemSettingController>();
    windowkit::GroupProviderRegistry m_providers;
    CountedSources m_sources;
    QStringList m_panelCalls;
    int m_panelsMade = 0;
    int m_overlaysMade = 0;
    bool m_withAssist = false;
    RecordingAssist* m_assist = nullptr;
    int m_assistPanelsMade = 0;
    /// What the screens provider answers when set; the service's usable area otherwise.
    std::optional<QList<QRectF>> m_screens;
    /// The window service the module is given when set; the environment's otherwise.
    windowkit::WindowService* m_windows = nullptr;
    /// Moves wait for the test to confirm them, or for their deadline on `m_moveClock`.
    bool m_lateMoves = false;
    windowkit::ManualDelayScheduler m_moveClock;
    std::unique_ptr<SnapModule> m_module;
};

TEST_F(SnapModuleTest, WithoutWindowAccessStartFailsAndMakesNothing)
{
    grantTiling();
    m_env.service().setTrusted(false);
    const auto started = module().start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message, QStringLiteral("accessibilityNotGranted"));
    EXPECT_FALSE(module().isRunning());
    EXPECT_EQ(m_panelsMade, 0);
    EXPECT_EQ(*m_sources.liveButtonMonitors, 0);
    EXPECT_EQ(m_providers.providerCount(), 0);
    EXPECT_TRUE(m_system->appliedIDs.isEmpty());
}

TEST_F(SnapModuleTest, StartAndStopTwiceAreHarmlessAndStopReleasesEverything)
{
    const qsizetype hubSubscribers = m_env.hub().subscriberCount();
    ASSERT_TRUE(module().start());
    ASSERT_TRUE(module().start());
    EXPECT_EQ(m_panelsMade, 1);
    EXPECT_EQ(*m_sources.liveButtonMonitors, 1);
    EXPECT_EQ(m_providers.providerCount(), 1);
    EXPECT_EQ(m_env.hub().subscriberCount(), hubSubscribers + 1);

    module().stop();
    module().stop();
    EXPECT_FALSE(module().isRunning());
    EXPECT_EQ(*m_sources.liveButtonMonitors, 0);
    EXPECT_EQ(m_providers.providerCount(), 0);
    EXPECT_EQ(m_env.hub().subscriberCount(), hubSubscribers);
    EXPECT_EQ(module().groupManager(), nullptr);

    ASSERT_TRUE(module().start());
    EXPECT_EQ(m_panelsMade, 2);
}

TEST_F(SnapModuleTest, NativeTilingFollowsTheUsersAnswerAndWhatTheControllerCanDo)
{
    struct Case {
        const char* name;
        std::optional<OnboardingItemStatus> answer;
        bool canChange;
        bool canApply;
        bool alreadyApplied;
        bool applyFails;
        QStringList appliedAtStart;
        bool applyFailed;
        QStringList restoredAtStop;
    };
    const QStringList tiling{SystemSetting::nativeTiling().id};
    const Case cases[] = {
        {"granted", OnboardingItemStatus::granted, true, true, false, false, tiling, false, tiling},
        {"already applied", OnboardingItemStatus::granted, true, true, true, false, tiling, false, tiling},
        {"declined", OnboardingItemStatus::declined, true, true, false, false, {}, false, {}},
        {"never asked", std::nullopt, true, true, false, false, {}, false, {}},
        {"controller may change nothing", OnboardingItemStatus::granted, false, true, false, false, {}, false, {}},
        {"no schema", OnboardingItemStatus::granted, true, false, false, false, {}, false, {}},
        {"apply fails", OnboardingItemStatus::granted, true, true, false, true, {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_module.reset();
        m_system = std::make_unique<FakeSystemSettingController>();
        m_system->changeAllowed = c.canChange;
        m_system->applyPossible = c.canApply;
        if (c.alreadyApplied)
            m_system->appliedSettings.append(SystemSetting::nativeTiling());
        if (c.applyFails)
            m_system->applyError = SystemSettingError::notPermitted;
        if (c.answer)
            grantTiling(*c.answer);
        else
            ASSERT_TRUE(OnboardingStorage::save({}, m_settings));

        ASSERT_TRUE(module().start());
        EXPECT_TRUE(module().isRunning());
        // Already applied is recorded as ours without a second apply.
        EXPECT_EQ(m_system->appliedIDs, c.alreadyApplied ? QStringList() : c.appliedAtStart);
        EXPECT_EQ(module().tilingApplyFailed(), c.applyFailed);
        module().stop();
        EXPECT_EQ(m_system->restoredIDs, c.restoredAtStop);
    }
}

TEST_F(SnapModuleTest, SettingsChangesApplyAtOnceAndAnnounceChangedClaimsOnlyWhileRunning)
{
    QSignalSpy claimsChanged(&module(), &SnapModule::hotkeysChanged);
    save([](SnapSettings& s) { s.triggersEnabled[SnapTrigger::directShortcuts] = false; });
    EXPECT_EQ(claimsChanged.count(), 0) << "stopped";
    EXPECT_FALSE(module().preferences().isOn(SnapTrigger::directShortcuts));

    ASSERT_TRUE(module().start());
    save([](SnapSettings&) {});
    EXPECT_EQ(claimsChanged.count(), 0) << "equal record";
    save([](SnapSettings& s) { s.triggersEnabled[SnapTrigger::directShortcuts] = true; });
    EXPECT_EQ(claimsChanged.count(), 1);
    save([](SnapSettings& s) { s.zoneMargin = 4; });
    EXPECT_EQ(claimsChanged.count(), 1) << "claims unchanged";

    m_panelCalls.clear();
    save([](SnapSettings& s) {
        s.triggersEnabled[SnapTrigger::topEdge] = false;
        s.triggersEnabled[SnapTrigger::edges] = false;
    });
    EXPECT_EQ(*m_sources.liveButtonMonitors, 0);
    EXPECT_TRUE(m_panelCalls.contains(QStringLiteral("panel.hide")));
    save([](SnapSettings& s) { s.triggersEnabled[SnapTrigger::edges] = true; });
    EXPECT_EQ(*m_sources.liveButtonMonitors, 1);
}

TEST_F(SnapModuleTest, DirectSnapsFormAGroupAndDownPutsAWindowBack)
{
    ASSERT_TRUE(module().start());
    QSignalSpy groupsChanged(&module(), &SnapModule::groupsChanged);
    const QRectF browserBefore = *m_env.service().frame(m_desktop.browser);
    const QRectF area = m_env.service().usableArea();

    m_env.focus(m_desktop.browser);
    fire(QStringLiteral("direct.left"));
    const double margin = module().preferences().zoneMargin;
    EXPECT_EQ(m_env.service().frame(m_desktop.browser),
              QRectF(area.x(), area.y(), area.width() / 2, area.height()).adjusted(margin, margin, -margin, -margin));
    EXPECT_TRUE(groups().isEmpty());
    m_env.focus(m_desktop.editorNotes);
    fire(QStringLiteral("direct.right"));
    using Groups = QList<std::pair<QString, QList<WindowHandle>>>;
    EXPECT_EQ(groups(), (Groups{{QStringLiteral("half-h"), {m_desktop.browser, m_desktop.editorNotes}}}));
    EXPECT_EQ(groupsChanged.count(), 1);

    // The whole screen forms no group and takes the window out of the forming one.
    fire(QStringLiteral("direct.up"));
    EXPECT_EQ(m_env.service().frame(m_desktop.editorNotes), area.adjusted(margin, margin, -margin, -margin));
    ASSERT_TRUE(module().forming());
    EXPECT_EQ(module().forming()->members.size(), 1);

    m_env.focus(m_desktop.browser);
    fire(QStringLiteral("direct.down"));
    EXPECT_EQ(m_env.service().frame(m_desktop.browser), browserBefore);
    EXPECT_FALSE(module().forming());
}

TEST_F(SnapModuleTest, DirectSnapsNeedTheirTriggerAndARunningModule)
{
    const QRectF before = *m_env.service().frame(m_desktop.browser);
    m_env.focus(m_desktop.browser);
    fire(QStringLiteral("direct.left"));
    EXPECT_EQ(m_env.service().frame(m_desktop.browser), before) << "stopped";

    save([](SnapSettings& s) { s.triggersEnabled[SnapTrigger::directShortcuts] = false; });
    ASSERT_TRUE(module().start());
    fire(QStringLiteral("direct.left"));
    EXPECT_EQ(m_env.service().frame(m_desktop.browser), before) << "trigger off";
    module().hotkeyFired(HotkeyClaim(QStringLiteral("switcher"), QStringLiteral("direct.left"), HotkeyBinding{}));
    EXPECT_EQ(m_env.service().frame(m_desktop.browser), before) << "another owner";
}

TEST_F(SnapModuleTest, DirectSnapOfAWindowThatGoesDuringTheMoveIsNotReported)
{
    ASSERT_TRUE(module().start());
    m_env.focus(m_desktop.browser);
    fire(QStringLiteral("direct.left"));
    m_env.focus(m_desktop.editorNotes);
    m_env.service().vanishWindow(m_desktop.editorNotes);
    fire(QStringLiteral("direct.right"));
    EXPECT_TRUE(groups().isEmpty());
    ASSERT_TRUE(module().forming());
    EXPECT_EQ(module().forming()->members.size(), 1);
}

TEST_F(SnapModuleTest, GroupHotKeyBringsMinimisedMembersBack)
{
    ASSERT_TRUE(module().start());
    m_env.focus(m_desktop.browser);
    fire(QStringLiteral("direct.left"));
    m_env.focus(m_desktop.editorNotes);
    fire(QStringLiteral("direct.right"));
    ASSERT_EQ(groups().size(), 1);
    const int id = module().groupManager()->groups().front().id;
    m_env.service().setMinimized(true, m_desktop.browser);
    m_env.service().setMinimized(true, m_desktop.editorNotes);

    fire(QStringLiteral("group.%1").arg(id));
    EXPECT_FALSE(m_env.service().info(m_desktop.browser)->isMinimized);
    EXPECT_FALSE(m_env.service().info(m_desktop.editorNotes)->isMinimized);
}

// A busy window manager confirms a move late: the hot key returns at once, and the snap (the forming group, the snap
// group) follows the confirmation.
TEST_F(SnapModuleTest, ASnapEndsWhenTheWindowManagerConfirmsItAndTheGroupFormsThen)
{
    m_lateMoves = true;
    ASSERT_TRUE(module().start());
    QSignalSpy groupsChanged(&module(), &SnapModule::groupsChanged);
    const QRectF area = m_env.service().usableArea();
    const double margin = module().preferences().zoneMargin;
    const QRectF browserBefore = *m_env.service().frame(m_desktop.browser);

    m_env.focus(m_desktop.browser);
    fire(QStringLiteral("direct.left"));
    ASSERT_TRUE(m_env.service().isMovePending(m_desktop.browser)) << "returned before the window manager answered";
    EXPECT_EQ(m_env.service().frame(m_desktop.browser), browserBefore);
    EXPECT_FALSE(module().forming());
    ASSERT_TRUE(m_env.service().confirmMove(m_desktop.browser));
    EXPECT_EQ(m_env.service().frame(m_desktop.browser),
              QRectF(area.x(), area.y(), area.width() / 2, area.height()).adjusted(margin, margin, -margin, -margin));
    ASSERT_TRUE(module().forming());
    EXPECT_EQ(module().forming()->members.size(), 1);

    m_env.focus(m_desktop.editorNotes);
    fire(QStringLiteral("direct.right"));
    EXPECT_TRUE(groups().isEmpty());
    EXPECT_EQ(groupsChanged.count(), 0);
    // Past the deadline the confirmation would come too late: just before it, it still counts.
    m_moveClock.advance(std::chrono::milliseconds(249));
    ASSERT_TRUE(m_env.service().confirmMove(m_desktop.editorNotes));
    using Groups = QList<std::pair<QString, QList<WindowHandle>>>;
    EXPECT_EQ(groups(), (Groups{{QStringLiteral("half-h"), {m_desktop.browser, m_desktop.editorNotes}}}));
    EXPECT_EQ(groupsChanged.count(), 1);
}

// What ends a move unconfirmed at its deadline: the frame the window has then, which is not the zone's, so no group
// forms, and a confirmation after it changes nothing. A later move of the window supersedes an earlier one.
TEST_F(SnapModuleTest, AMoveNeverConfirmedEndsAtItsDeadlineAndALaterMoveSupersedesAnEarlierOne)
{
    m_lateMoves = true;
    ASSERT_TRUE(module().start());
    m_env.focus(m_desktop.browser);
    fire(QStringLiteral("direct.left"));
    ASSERT_TRUE(m_env.service().confirmMove(m_desktop.browser));
    // It stands in the left half: a move to the right that never happens leaves it there.
    const QRectF documentBefore = *m_env.service().frame(m_desktop.editorDocument);
    m_env.focus(m_desktop.editorDocument);
    fire(QStringLiteral("direct.right"));
    m_moveClock.advance(std::chrono::milliseconds(249));
    EXPECT_TRUE(m_env.service().isMovePending(m_desktop.editorDocument));
    m_moveClock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(m_env.service().pendingMoveCount(), 0);
    EXPECT_FALSE(m_env.service().confirmMove(m_desktop.editorDocument)) << "too late: the move is over";
    EXPECT_EQ(m_env.service().frame(m_desktop.editorDocument), documentBefore);
    EXPECT_TRUE(groups().isEmpty());
    ASSERT_TRUE(module().forming());
    EXPECT_EQ(module().forming()->members.size(), 1) << "an edge snap that did not hold its place leaves the group";

    // The whole screen, then the right half before the window manager answered: only the right half counts.
    fire(QStringLiteral("direct.up"));
    fire(QStringLiteral("direct.right"));
    EXPECT_EQ(m_env.service().pendingMoveCount(), 1);
    ASSERT_TRUE(m_env.service().confirmMove(m_desktop.editorDocument));
    using Groups = QList<std::pair<QString, QList<WindowHandle>>>;
    EXPECT_EQ(groups(), (Groups{{QStringLiteral("half-h"), {m_desktop.browser, m_desktop.editorDocument}}}));
}

// Closed by its user while its move is under way: the window manager's late answer takes nothing, and neither the
// forming group nor a snap group takes the window.
TEST_F(SnapModuleTest, AWindowClosedWhileItsMoveIsUnderWayIsDropped)
{
    m_lateMoves = true;
    ASSERT_TRUE(module().start());
    m_env.focus(m_desktop.browser);
    fire(QStringLiteral("direct.left"));
    ASSERT_TRUE(m_env.service().confirmMove(m_desktop.browser));
    m_env.focus(m_desktop.editorNotes);
    fire(QStringLiteral("direct.right"));
    m_env.closeByUser(m_desktop.editorNotes);
    ASSERT_TRUE(m_env.service().confirmMove(m_desktop.editorNotes));
    EXPECT_TRUE(groups().isEmpty());
    ASSERT_TRUE(module().forming());
    EXPECT_EQ(module().forming()->members.size(), 1);
    EXPECT_FALSE(m_env.service().frame(m_desktop.editorNotes));
}

/// Two windows snapped left and right: one group with a vertical boundary.
class SnapModuleGroupTest : public SnapModuleTest {
protected:
    void formHalves()
    {
        ASSERT_TRUE(module().start());
        m_env.focus(m_desktop.browser);
        fire(QStringLiteral("direct.left"));
        m_env.focus(m_desktop.editorNotes);
        fire(QStringLiteral("direct.right"));
        ASSERT_EQ(groups().size(), 1);
        m_id = module().groupManager()->groups().front().id;
    }
    QString id() const { return QString::number(m_id); }
    int m_id = 0;
};

TEST_F(SnapModuleGroupTest, AStandingGroupWithABoundaryShowsAnOverlayLoggedOnce)
{
    test::LogCapture logs;
    formHalves();
    const QRectF area = m_env.service().usableArea();
    EXPECT_EQ(logs.messages(QStringLiteral("app.quorvelle.snap")),
              QStringList{QStringLiteral("overlay criado grupo=%1 janelas=[id=%2,id=%3] fronteiras=[vertical@0.500] "
                                         "tela=(%4,%5 %6x%7)")
                              .arg(id())
                              .arg(*m_desktop.browser.id)
                              .arg(*m_desktop.editorNotes.id)
                              .arg(int(area.x()))
                              .arg(int(area.y()))
                              .arg(int(area.width()))
                              .arg(int(area.height()))});
    EXPECT_EQ(m_overlaysMade, 1);
    logs.clear();
    fire(QStringLiteral("group.%1").arg(m_id));
    EXPECT_EQ(m_overlaysMade, 1) << "presented again, not made anew";
    EXPECT_TRUE(logs.messages(QStringLiteral("app.quorvelle.snap")).isEmpty());
}

struct GroupEventCase {
    const char* name;
    bool groupActions;
    /// 0 closes, 1 minimises, 2 moves the window snapped left by hand.
    int act;
    bool groupStands;
    const char* line;
};

const GroupEventCase kGroupEventCases[] = {
    {"CloseWithGroupActions", true, 0, false, "overlay descartado grupo=%1 motivo=grupo dissolvido"},
    {"CloseWithoutGroupActions", false, 0, false, nullptr},
    {"MinimiseWithGroupActions", true, 1, true, "overlay descartado grupo=%1 motivo=grupo minimizado"},
    {"MinimiseWithoutGroupActions", false, 1, true, nullptr},
    {"MovedByHandWithGroupActions", true, 2, false, "overlay descartado grupo=%1 motivo=grupo dissolvido"},
    {"MovedByHandWithoutGroupActions", false, 2, true, nullptr},
};

class SnapModuleGroupEventTest : public SnapModuleGroupTest, public ::testing::WithParamInterface<GroupEventCase> {};

TEST_P(SnapModuleGroupEventTest, WindowEventsActOnTheGroupAsItsSettingSays)
{
    const GroupEventCase& c = GetParam();
    save([&](SnapSettings& s) { s.groupActionsEnabled = c.groupActions; });
    test::LogCapture logs;
    formHalves();
    // Without group actions no overlay is ever shown.
    EXPECT_EQ(m_overlaysMade, c.groupActions ? 1 : 0);
    logs.clear();
    switch (c.act) {
    case 0:
        m_env.closeByUser(m_desktop.browser);
        break;
    case 1:
        m_env.minimizeByUser(m_desktop.browser);
        break;
    default:
        m_env.move(m_desktop.browser, QPointF(40, 40));
        break;
    }
    EXPECT_EQ(groups().size(), c.groupStands ? 1 : 0);
    EXPECT_EQ(logs.messages(QStringLiteral("app.quorvelle.snap")),
              c.line ? QStringList{QString::fromLatin1(c.line).arg(id())} : QStringList());
    if (c.act == 1)
        EXPECT_EQ(m_env.service().info(m_desktop.editorNotes)->isMinimized, c.groupActions)
            << "the other member follows only while groups act together";
}

INSTANTIATE_TEST_SUITE_P(Cases, SnapModuleGroupEventTest, ::testing::ValuesIn(kGroupEventCases),
                         [](const auto& info) { return std::string(info.param.name); });

class SnapModuleScreensTest : public SnapModuleGroupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SnapModuleScreensTest, AScreenChangeReadsTheScreensAgainAndRestoresWindowsOnlyWithGroupActions)
{
    const bool groupActions = GetParam();
    save([&](SnapSettings& s) { s.groupActionsEnabled = groupActions; });
    formHalves();
    const QRectF area = m_env.service().usableArea();
    const auto before = m_env.service().frame(m_desktop.browser);
    ASSERT_TRUE(before);
    // The screen grew narrower after the group formed: only a fresh read knows it.
    const QRectF narrower(area.x(), area.y(), area.width() - 200, area.height());
    m_screens = QList<QRectF>{narrower};
    m_env.observer().emitEvent(windowkit::WindowEvent::ScreensChanged{});
    ASSERT_EQ(groups().size(), 1);
    EXPECT_EQ(module().groupManager()->groups().front().screen, narrower);
    const auto after = m_env.service().frame(m_desktop.browser);
    ASSERT_TRUE(after);
    if (groupActions)
        EXPECT_EQ(*after, (Zone{0, 0, 0.5, 1}.rect(narrower, module().preferences().zoneMargin)));
    else
        EXPECT_EQ(*after, *before) << "the group's screen moves, its windows stay";
}

INSTANTIATE_TEST_SUITE_P(GroupActions, SnapModuleScreensTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "On" : "Off"); });

TEST_F(SnapModuleGroupTest, AWindowGoneWhileTheManagerMovesWindowsLeavesTheFormingGroupButNotItsGroup)
{
    qv::snap::fakes::ReentrantService windows(m_env.service());
    m_windows = &windows;
    formHalves();
    ASSERT_EQ(module().forming()->members.size(), 2);
    m_env.service().setMinimized(true, m_desktop.browser);
    m_env.service().setMinimized(true, m_desktop.editorNotes);
    // Closed by its user while the group is brought back: the window goes between the manager's own calls.
    bool closed = false;
    windows.duringCall = [&] {
        if (std::exchange(closed, true))
            return;
        ASSERT_TRUE(module().groupManager()->suppression().isSuppressing());
        m_env.closeByUser(m_desktop.editorNotes);
    };
    fire(QStringLiteral("group.%1").arg(m_id));
    windows.duringCall = {};
    ASSERT_TRUE(closed);
    EXPECT_FALSE(m_env.service().info(m_desktop.browser)->isMinimized);
    ASSERT_TRUE(module().forming());
    EXPECT_EQ(module().forming()->members.size(), 1) << "the forming group forgets it";
    // Its group event met the manager's suppression: the group still lists it, and nothing acted on it since.
    ASSERT_EQ(groups().size(), 1);
    EXPECT_EQ(groups()[0].second, (QList{m_desktop.browser, m_desktop.editorNotes}));
    EXPECT_FALSE(m_env.service().frame(m_desktop.editorNotes));
}

TEST_F(SnapModuleGroupTest, AClosedWindowLeavesTheFormingGroup)
{
    ASSERT_TRUE(module().start());
    m_env.focus(m_desktop.browser);
    fire(QStringLiteral("direct.left"));
    ASSERT_TRUE(module().forming());
    m_env.closeByUser(m_desktop.browser);
    EXPECT_FALSE(module().forming());
}

TEST_F(SnapModuleTest, SnapAssistOffersTheEmptyZonesAndAPickFillsTheLayout)
{
    m_withAssist = true;
    ASSERT_TRUE(module().start());
    m_env.focus(m_desktop.browser);
    fire(QStringLiteral("direct.left"));
    ASSERT_NE(m_assist, nullptr);
    EXPECT_TRUE(m_assist->visible);
    const QRectF area = m_env.service().usableArea();
    const double margin = module().preferences().zoneMargin;
    EXPECT_EQ(m_assist->shownZones, QList<QRectF>{zone(EdgeTarget::right).rect(area, margin)});
    // Only windows on this desktop, not minimised, not the one already snapped; most recent first.
    EXPECT_EQ(m_assist->shownCandidates, (QList<WindowHandle>{m_desktop.editorDocument, m_desktop.editorNotes}));

    m_assist->pick(0, m_desktop.editorNotes);
    EXPECT_EQ(m_env.service().frame(m_desktop.editorNotes), zone(EdgeTarget::right).rect(area, margin));
    using Groups = QList<std::pair<QString, QList<WindowHandle>>>;
    EXPECT_EQ(groups(), (Groups{{QStringLiteral("half-h"), {m_desktop.browser, m_desktop.editorNotes}}}));
    EXPECT_FALSE(m_assist->visible) << "the layout is full";
    EXPECT_TRUE(module().assistZones().isEmpty());

    // A stale pick after the offer ended does nothing.
    const QRectF before = *m_env.service().frame(m_desktop.editorDocument);
    m_assist->pick(0, m_desktop.editorDocument);
    EXPECT_EQ(m_env.service().frame(m_desktop.editorDocument), before);
    EXPECT_EQ(m_assistPanelsMade, 1);
}

TEST_F(SnapModuleTest, SnapAssistHidesOnDismissalAndStaysHiddenWhenSwitchedOff)
{
    m_withAssist = true;
    ASSERT_TRUE(module().start());
    m_env.focus(m_desktop.browser);
    fire(QStringLiteral("direct.left"));
    ASSERT_TRUE(m_assist && m_assist->visible);
    m_assist->dismiss(AssistInput::escape());
    EXPECT_FALSE(m_assist->visible);
    EXPECT_TRUE(module().assistZones().isEmpty());

    fire(QStringLiteral("direct.left"));
    ASSERT_TRUE(m_assist->visible);
    save([](SnapSettings& s) { s.snapAssistEnabled = false; });
    EXPECT_FALSE(m_assist->visible);
    fire(QStringLiteral("direct.left"));
    EXPECT_FALSE(m_assist->visible);
    EXPECT_EQ(m_assistPanelsMade, 1) << "the panel is reused";
}

TEST_F(SnapModuleTest, MenuItemsShowGroupsAndStoreThePanelPosition)
{
    QObject owner;
    auto titles = [](QAction* groupsItem) {
        QMenu* menu = groupsItem->menu();
        Q_EMIT menu->aboutToShow();
        QStringList result;
        for (QAction* a : menu->actions())
            result.append(a->text() + (a->isEnabled() ? "" : " (off)"));
        return result;
    };
    QList<QAction*> items = module().menuItems(&owner);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(titles(items[1]), QStringList{L::string(QStringLiteral("snap.menu.noGroups")) + " (off)"});

    ASSERT_TRUE(module().start());
    m_env.focus(m_desktop.browser);
    fire(QStringLiteral("direct.left"));
    m_env.focus(m_desktop.editorNotes);
    fire(QStringLiteral("direct.right"));
    items = module().menuItems(&owner);
    const QStringList shown = titles(items[1]);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown[0].endsWith(" (off)"));
    EXPECT_EQ(items[1]->menu()->actions()[0]->data().toInt(), module().groupManager()->groups().front().id);

    // The position choice stores the record, and the observation applies it.
    QMenu* positions = items[0]->menu();
    ASSERT_EQ(positions->actions().size(), 2);
    positions->actions()[1]->trigger();
    EXPECT_EQ(module().preferences().panelPosition, PanelPosition::bottom);
    EXPECT_EQ(m_settings.load(SnapSettings::key(), SnapSettings{}).panelPosition, PanelPosition::bottom);

    save([](SnapSettings& s) { s.layoutPanelEnabled = false; });
    EXPECT_FALSE(module().menuItems(&owner)[0]->isEnabled());
}

TEST_F(SnapModuleTest, ScreenProviderFallsBackToThePrimaryScreen)
{
    const QList<QRectF> usable{QRectF(0, 25, 1000, 775), QRectF(1000, 0, 800, 600)};
    struct Case {
        const char* name;
        QRectF frame;
        QRectF screen;
    };
    const Case cases[] = {
        {"on the second", QRectF(1100, 100, 200, 200), usable[1]},
        {"centre on none", QRectF(1500, 700, 100, 100), usable[0]},
        {"no screens", QRectF(10, 10, 10, 10), QRectF()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnapModule::systemScreenProvider(c.frame, QString(c.name) == "no screens" ? QList<QRectF>() : usable),
                  c.screen);
    }
}

}  // namespace
}  // namespace qv::snap
