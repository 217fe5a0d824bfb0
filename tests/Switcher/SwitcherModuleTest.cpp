#include <array>

#include <QAction>

#include "QuorvelleCore/Foundation/L.h"
#include "SwitcherModuleFixture.h"
#include "WindowKit/WindowGroupProviding.h"

namespace qv::switcher::test {

TEST(ThumbnailComposerTest, PlacesImagesSideBySideInEqualSlots)
{
    EXPECT_FALSE(ThumbnailComposer::sideBySide({}));
    const QImage one = filled(QSize(30, 20), 0xffff0000);
    EXPECT_EQ(ThumbnailComposer::sideBySide({one}), one) << "one image unchanged";
    EXPECT_FALSE(ThumbnailComposer::sideBySide({QImage(), QImage()})) << "empty slots";

    const auto wideTall =
        ThumbnailComposer::sideBySide({filled(QSize(100, 50), 0xffff0000), filled(QSize(50, 100), 0xff0000ff)});
    ASSERT_TRUE(wideTall);
    EXPECT_EQ(wideTall->size(), QSize(200, 100));
    struct Probe {
        QPoint at;
        QRgb colour;
    };
    const std::array<Probe, 4> probes{{
        {{50, 50}, 0xffff0000},   // the wide image, centred in the left slot
        {{50, 10}, 0x00000000},   // above it
        {{150, 50}, 0xff0000ff},  // the tall image, centred in the right slot
        {{110, 50}, 0x00000000},  // beside it
    }};
    for (const Probe& p : probes)
        EXPECT_EQ(wideTall->pixel(p.at), p.colour) << p.at.x() << "," << p.at.y();
}

TEST_F(SwitcherModuleTest, StartFailuresLeaveTheModuleStoppedAndStartable)
{
    m_env.service().setTrusted(false);
    makeModule();
    const qsizetype listeners = m_env.hub().subscriberCount();
    EXPECT_FALSE(m_module->start());
    EXPECT_FALSE(m_module->isRunning());
    EXPECT_FALSE(m_capture->isRunning());
    EXPECT_EQ(m_env.hub().subscriberCount(), listeners);

    m_env.service().setTrusted(true);
    auto flaky = std::make_unique<FlakyCapture>();
    FlakyCapture* capture = flaky.get();
    capture->failStart = true;
    SwitcherSettings timedOut;
    timedOut.disabledByTimeout = true;
    timedOut.timeoutDisableCount = 1;
    store(timedOut);
    makeModule(150ms, std::move(flaky));
    EXPECT_FALSE(m_module->start());
    EXPECT_FALSE(m_module->isRunning());
    EXPECT_EQ(m_env.hub().subscriberCount(), listeners) << "the window events are no longer followed";
    EXPECT_TRUE(stored().disabledByTimeout) << "the stored time-out flag is as it was";

    capture->failStart = false;
    EXPECT_TRUE(m_module->start()) << "a later start tries again";
    EXPECT_EQ(capture->startCount, 2);
    EXPECT_TRUE(m_module->isRunning());
    EXPECT_FALSE(stored().disabledByTimeout);
}

TEST_F(SwitcherModuleTest, TimeoutEpisodesAcrossRuns)
{
    makeModule();
    ASSERT_TRUE(m_module->start());
    m_capture->simulateExcessiveTimeouts(5);
    EXPECT_EQ(stored().timeoutDisableCount, 1);
    EXPECT_TRUE(stored().disabledByTimeout);
    EXPECT_EQ(m_disableRequests, 1);
    EXPECT_FALSE(m_module->isRunning());
    EXPECT_EQ(m_alerts, QStringList{L::string("switcher.timeout.body.first")});
    EXPECT_TRUE(m_module->wantsAutomaticRestart());

    m_capture->simulateExcessiveTimeouts(5);
    EXPECT_EQ(stored().timeoutDisableCount, 1) << "an episode while stopped changes nothing";

    ASSERT_TRUE(m_module->start());
    EXPECT_FALSE(stored().disabledByTimeout);
    EXPECT_EQ(stored().timeoutDisableCount, 1);
    m_capture->simulateExcessiveTimeouts(5);
    EXPECT_EQ(stored().timeoutDisableCount, 2);
    EXPECT_EQ(m_alerts.value(1), L::string("switcher.timeout.body.final"));
    EXPECT_FALSE(m_module->wantsAutomaticRestart());

    ASSERT_TRUE(m_module->start());
    m_module->stop();
    EXPECT_EQ(stored().timeoutDisableCount, 0) << "a clean stop clears the history";
    EXPECT_FALSE(stored().disabledByTimeout);
}

TEST_F(SwitcherModuleTest, SettingsChangesReachTheCaptureAndThePanel)
{
    makeModule(0ms);
    ASSERT_TRUE(m_module->start());
    m_capture->simulateHotkey(windowsBinding());
    ASSERT_TRUE(m_panel);

    SwitcherSettings next = stored();
    next.applicationsHotkeyEnabled = false;
    store(next);
    for (const SwitcherBinding& b : m_capture->bindings())
        EXPECT_EQ(b.mode, SwitcherMode::windows);
    EXPECT_EQ(m_capture->bindings().size(), 2);

    next.thumbnailSize = 1000;
    store(next.validated());
    EXPECT_EQ(m_panel->cellSize(), QSizeF(400, 300)) << "clamped, three quarters as high";
    EXPECT_TRUE(m_module->isRunning());

    // The menu item saves the opposite of the state it was made with.
    QObject owner;
    const auto items = m_module->menuItems(&owner);
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(items[0]->isChecked());
    items[0]->trigger();
    EXPECT_TRUE(stored().applicationsHotkeyEnabled);
    EXPECT_EQ(m_capture->bindings().size(), 4);
}

TEST_F(SwitcherModuleTest, AQuickSwitchActivatesTheSecondWindowWithoutAPanel)
{
    makeModule(150ms);
    ASSERT_TRUE(m_module->start());
    m_capture->simulateHotkey(windowsBinding());
    m_env.advance(100ms);
    m_capture->simulateRelease();
    m_env.advance(1s);
    EXPECT_EQ(m_panelsMade, 0);
    EXPECT_EQ(m_thumbnails.requestCount(), 0);
    ASSERT_FALSE(m_env.service().raised().isEmpty());
    EXPECT_EQ(m_env.service().raised().last(), m_desktop.editorDocument);
}

TEST_F(SwitcherModuleTest, AHeldSwitchShowsThePanelThenActivatesTheSelection)
{
    makeModule(150ms);
    ASSERT_TRUE(m_module->start());
    m_capture->simulateHotkey(windowsBinding());
    m_capture->simulateHotkey(windowsBinding());
    m_env.advance(150ms);
    ASSERT_TRUE(m_panel);
    EXPECT_TRUE(m_panel->isVisible());
    EXPECT_EQ(m_panel->shownOn(), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(m_panel->cells().size(), 5);
    EXPECT_EQ(m_panel->selected(), 2) << "presses before the panel move the selection";
    EXPECT_EQ(m_panel->cells()[3].badge, std::nullopt);
    EXPECT_EQ(m_panel->cells()[4].badge, L::string("common.badge.otherSpace"));
    m_capture->simulateRelease();
    EXPECT_FALSE(m_panel->isVisible());
    EXPECT_EQ(m_env.service().raised().last(), m_desktop.editorNotes);
    EXPECT_GE(m_capture->endSessionCount(), 1);
}

TEST_F(SwitcherModuleTest, ApplicationsModeActivatesByProcess)
{
    makeModule(0ms);
    ASSERT_TRUE(m_module->start());
    m_capture->simulateHotkey(applicationsBinding());
    ASSERT_TRUE(m_panel);
    ASSERT_EQ(m_panel->cells().size(), 4);
    EXPECT_EQ(m_panel->cells()[1].appName, L::string("switcher.application.windows").arg(2));
    EXPECT_FALSE(m_panel->cells()[1].showsActions);
    m_capture->simulateRelease();
    EXPECT_EQ(m_activatedPIDs, QList<qint32>{Desktop::editorPID});
}

TEST_F(SwitcherModuleTest, HoverActions)
{
    makeModule(0ms);
    ASSERT_TRUE(m_module->start());

    // Minimise the selected cell, then release: nothing is activated.
    m_capture->simulateHotkey(windowsBinding());
    m_panel->action(ui::ThumbnailAction::minimize, 1);
    EXPECT_EQ(m_env.service().minimized().last(), m_desktop.editorDocument);
    const qsizetype raisedBefore = m_env.service().raised().size();
    m_capture->simulateRelease();
    EXPECT_EQ(m_env.service().raised().size(), raisedBefore);

    // Close keeps the session.
    m_capture->simulateHotkey(windowsBinding());
    m_panel->action(ui::ThumbnailAction::close, 0);
    EXPECT_FALSE(m_env.service().closed().isEmpty());
    EXPECT_TRUE(m_panel->isVisible());
    m_capture->simulateEscape();

    // Maximise: a new Space closes the panel; filling keeps it.
    m_capture->simulateHotkey(windowsBinding());
    const WindowHandle target = m_panel->cells()[1].handle;
    m_panel->action(ui::ThumbnailAction::maximize, 1);
    EXPECT_FALSE(m_panel->isVisible());
    EXPECT_EQ(m_env.service().maximized().last(), target);
    SwitcherSettings fill = stored();
    fill.greenButtonMode = ui::GreenButtonMode::fillScreen;
    store(fill);
    m_capture->simulateHotkey(windowsBinding());
    m_panel->action(ui::ThumbnailAction::maximize, 1);
    EXPECT_TRUE(m_panel->isVisible());
    EXPECT_EQ(m_env.service().filled().last(), m_panel->cells()[1].handle);
    m_capture->simulateEscape();
}

TEST_F(SwitcherModuleTest, TerminatingTwiceAsksBeforeForcing)
{
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        makeModule(0ms);
        ASSERT_TRUE(m_module->start());
        m_confirmAnswer = answer;
        m_confirmations = 0;
        const auto before = m_env.service().terminated();
        for (int press = 0; press < 2; ++press) {
            m_capture->simulateHotkey(windowsBinding());
            m_panel->action(ui::ThumbnailAction::terminate, 1);
            EXPECT_FALSE(m_panel->isVisible()) << "the session closes first";
            m_env.advance(1s);
        }
        EXPECT_EQ(m_confirmations, 1);
        QList<windowkit::FakeWindowService::Termination> expected = before;
        expected.append({Desktop::editorPID, false});
        if (answer)
            expected.append({Desktop::editorPID, true});
        EXPECT_EQ(m_env.service().terminated(), expected);
    }
}

TEST_F(SwitcherModuleTest, ThumbnailsFillInOrderSixAtATimeInSpacedBatches)
{
    for (int i = 0; i < 6; ++i)
        m_env.open({.frame = QRectF(10 * i, 10, 300, 200),
                    .title = QStringLiteral("W%1").arg(i),
                    .appName = "Extra",
                    .bundleID = QStringLiteral("org.example.extra"),
                    .ownerPID = 300 + i});
    standardize();
    makeModule(0ms);
    ASSERT_TRUE(m_module->start());
    int applied = 0;
    QObject::connect(m_module.get(), &SwitcherModule::thumbnailsApplied, [&] { ++applied; });
    m_capture->simulateHotkey(windowsBinding());
    ASSERT_TRUE(m_panel);
    const qsizetype cellCount = m_panel->cells().size();
    ASSERT_GT(cellCount, 6);
    // The minimised terminal and the mail window on another Space are never live-captured first: every window is
    // asked for in panel order, six at a time.
    EXPECT_EQ(m_thumbnails.requestCount(), 6);
    EXPECT_EQ(m_thumbnails.lastSize(), QSizeF(200, 150));
    QList<std::optional<quint32>> order;
    for (const auto& cell : m_panel->cells())
        order.append(cell.handle.id);
    EXPECT_EQ(m_thumbnails.requestedIDs(), order.mid(0, 6));

    m_thumbnails.finish(*order[0], filled(QSize(20, 10), 0xffff0000));
    drainEvents();
    EXPECT_EQ(m_thumbnails.requestCount(), 7) << "the next starts when one finishes";
    EXPECT_LE(m_thumbnails.inFlight(), 6);
    EXPECT_EQ(applied, 0) << "less than 0.1 s since the capture began";

    m_env.advance(100ms);
    m_thumbnails.finish(*order[1], filled(QSize(20, 10), 0xff00ff00));
    drainEvents();
    EXPECT_EQ(applied, 1) << "one batch of two";
    EXPECT_EQ(m_panel->cells()[0].thumbnail.pixel(0, 0), 0xffff0000u);

    m_thumbnails.finish(*order[2], filled(QSize(20, 10), 0xff0000ff));
    drainEvents();
    EXPECT_EQ(applied, 1) << "the next batch waits 0.1 s";

    m_capture->simulateEscape();
    const int rendersAfterClose = m_panel->renderCount();
    for (qsizetype i = 3; i < m_thumbnails.requestCount(); ++i)
        m_thumbnails.finish(*m_thumbnails.requestedIDs()[i], filled(QSize(20, 10), 0xff000000));
    drainEvents();
    EXPECT_EQ(m_panel->renderCount(), rendersAfterClose) << "results after the panel closed are dropped";
}

// A window that opens while the panel shows is captured once the provider's table of capturable windows, which follows
// the window list a little behind, has been read again: its cell gets its image instead of keeping a placeholder.
TEST_F(SwitcherModuleTest, AWindowOpenedWhileThePanelShowsGetsItsImage)
{
    m_thumbnails.keepTable([this] {
        QList<quint32> ids;
        for (const windowkit::WindowInfo& info : m_env.service().windows())
            if (info.handle.id)
                ids.append(*info.handle.id);
        return ids;
    });
    makeModule(0ms);
    ASSERT_TRUE(m_module->start());
    m_capture->simulateHotkey(windowsBinding());
    ASSERT_TRUE(m_panel);
    const WindowHandle opened = m_env.open({.frame = QRectF(40, 40, 300, 200),
                                            .title = QStringLiteral("Nova"),
                                            .appName = "Extra",
                                            .bundleID = QStringLiteral("org.example.extra"),
                                            .ownerPID = 400});
    standardize();
    // Any event of a window makes the panel read its list again.
    m_env.retitle(opened, QStringLiteral("Nova janela"));
    drainEvents();
    const auto cellOf = [this](const WindowHandle& window) -> std::optional<ui::ThumbnailCell> {
        for (const ui::ThumbnailCell& cell : m_panel->cells())
            if (cell.handle == window)
                return cell;
        return std::nullopt;
    };
    ASSERT_TRUE(cellOf(opened)) << "the new window is listed";
    ASSERT_TRUE(m_thumbnails.requestedIDs().contains(opened.id)) << "the new window is captured";
    m_env.advance(100ms);
    m_thumbnails.finish(*opened.id, filled(QSize(8, 8), 0xff00ff00));
    drainEvents();
    EXPECT_EQ(cellOf(opened)->thumbnail.pixel(0, 0), 0xff00ff00u) << "the new window keeps a placeholder";
}

TEST_F(SwitcherModuleTest, StaleImagesOfHiddenWindowsAndFailedCaptures)
{
    const double now = windowkit::ThumbnailCache::seconds(m_env.scheduler().now());
    m_cache.store(filled(QSize(8, 8), 0xff123456), m_desktop.terminal, now - 600);
    m_cache.store(filled(QSize(8, 8), 0xff654321), m_desktop.browser, now - 600);
    makeModule(0ms);
    ASSERT_TRUE(m_module->start());
    m_capture->simulateHotkey(windowsBinding());
    drainEvents();
    qsizetype terminalCell = -1;
    for (qsizetype i = 0; i < m_panel->cells().size(); ++i)
        if (m_panel->cells()[i].handle == m_desktop.terminal)
            terminalCell = i;
    ASSERT_GE(terminalCell, 0);
    EXPECT_EQ(m_panel->cells()[terminalCell].thumbnail.pixel(0, 0), 0xff123456u) << "the old image at once";

    m_thumbnails.finish(*m_desktop.terminal.id, QImage());
    m_thumbnails.finish(*m_desktop.browser.id, QImage());
    drainEvents();
    EXPECT_FALSE(m_cache.stale(m_desktop.terminal, now).isNull()) << "a minimised window keeps its image";
    EXPECT_TRUE(m_cache.stale(m_desktop.browser, now).isNull()) << "a visible window's failed capture removes it";
}

TEST_F(SwitcherModuleTest, AShortenedListKeepsTheHighlightOnTheEntryAReleaseActivates)
{
    makeModule(0ms);
    ASSERT_TRUE(m_module->start());
    for (int press = 0; press < 4; ++press)
        m_capture->simulateHotkey(windowsBinding());
    ASSERT_EQ(m_panel->selected(), 4);
    m_env.closeByUser(m_desktop.mail);
    m_env.closeByUser(m_desktop.terminal);
    EXPECT_EQ(m_panel->cells().size(), 3);
    EXPECT_EQ(m_panel->selected(), 2);

    // Thumbnails arriving afterwards draw the same highlight.
    m_env.advance(200ms);
    m_thumbnails.finish(*m_desktop.browser.id, filled(QSize(8, 8), 0xff00ff00));
    drainEvents();
    EXPECT_FALSE(m_panel->cells()[0].thumbnail.isNull());
    EXPECT_EQ(m_panel->selected(), 2);
    m_capture->simulateRelease();
    EXPECT_EQ(m_env.service().raised().last(), m_desktop.editorNotes);
}

TEST_F(SwitcherModuleTest, EmptiedListsAndScreenLocksDismissWithoutActivating)
{
    makeModule(0ms);
    ASSERT_TRUE(m_module->start());
    m_capture->simulateHotkey(windowsBinding());
    const qsizetype raised = m_env.service().raised().size();
    for (const WindowHandle& w :
         {m_desktop.browser, m_desktop.editorDocument, m_desktop.editorNotes, m_desktop.terminal, m_desktop.mail})
        m_env.closeByUser(w);
    EXPECT_FALSE(m_panel->isVisible());
    m_capture->simulateRelease();
    EXPECT_EQ(m_env.service().raised().size(), raised);
}

TEST_F(SwitcherModuleTest, StopClosesAndForgetsThePanel)
{
    makeModule(0ms);
    ASSERT_TRUE(m_module->start());
    m_capture->simulateHotkey(windowsBinding());
    ASSERT_TRUE(m_panel);
    m_module->stop();
    EXPECT_FALSE(m_capture->isRunning());
    ASSERT_TRUE(m_module->start());
    m_capture->simulateHotkey(windowsBinding());
    EXPECT_EQ(m_panelsMade, 2) << "the next session makes a new panel";
}

namespace {

/// One group of the editor's two windows, recording what it is asked to restore.
class OneGroup final : public windowkit::WindowGroupProviding {
public:
    explicit OneGroup(QList<quint32> members) : m_members(std::move(members)) {}
    QList<windowkit::WindowGroupSnapshot> groupSnapshots() const override
    {
        windowkit::WindowGroupSnapshot group;
        group.id = 7;
        group.layoutID = QStringLiteral("halves");
        group.windowIDs = m_members;
        return {group};
    }
    void restoreGroup(int id) override { restored.append(id); }
    QList<int> restored;

private:
    QList<quint32> m_members;
};

}  // namespace

TEST_F(SwitcherModuleTest, AGroupEntryShowsItsMembersSideBySideAndRestoresTheGroup)
{
    auto provider = std::make_shared<OneGroup>(QList<quint32>{*m_desktop.editorDocument.id, *m_desktop.editorNotes.id});
    m_groups.registerProvider(provider);
    makeModule(0ms);
    ASSERT_TRUE(m_module->start());
    m_capture->simulateHotkey(windowsBinding());
    ASSERT_TRUE(m_panel);
    const QString groupTitle = L::string(QStringLiteral("switcher.group.title")).arg(QStringLiteral("2"));
    qsizetype groupCell = -1;
    for (qsizetype i = 0; i < m_panel->cells().size(); ++i)
        if (m_panel->cells()[i].title == groupTitle)
            groupCell = i;
    ASSERT_GE(groupCell, 0);
    EXPECT_EQ(m_panel->cells()[groupCell].badge, L::string(QStringLiteral("switcher.badge.group")));

    m_thumbnails.finish(*m_desktop.editorDocument.id, filled(QSize(40, 30), 0xffff0000));
    m_thumbnails.finish(*m_desktop.editorNotes.id, filled(QSize(40, 30), 0xff0000ff));
    drainEvents();
    // The other windows' captures end the run, which applies what is left.
    QSet<quint32> finished{*m_desktop.editorDocument.id, *m_desktop.editorNotes.id};
    while (m_thumbnails.inFlight() > 0) {
        for (const auto& id : m_thumbnails.requestedIDs()) {
            if (id && !finished.contains(*id)) {
                finished.insert(*id);
                m_thumbnails.finish(*id, filled(QSize(40, 30), 0xff808080));
            }
        }
        drainEvents();
    }
    m_env.advance(200ms);
    drainEvents();
    const QImage composed = m_panel->cells()[groupCell].thumbnail;
    ASSERT_EQ(composed.size(), QSize(80, 30)) << "both members in slots of the larger size";
    EXPECT_EQ(composed.pixel(20, 15), 0xffff0000u);
    EXPECT_EQ(composed.pixel(60, 15), 0xff0000ffu);

    m_panel->hover(groupCell);
    m_capture->simulateRelease();
    EXPECT_EQ(provider->restored, QList<int>{7});
}

}  // namespace qv::switcher::test
