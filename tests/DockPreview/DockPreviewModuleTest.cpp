#include <algorithm>

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include "Common/HeldThumbnails.h"
#include "DockPreview/DockPaneModel.h"
#include "DockPreview/DockPanelPlacement.h"
#include "DockPreview/DockPreviewModule.h"
#include "DockPreview/FakeDockPreviewPanel.h"
#include "DockPreviewTestSupport.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "WindowKit/FakeDockReader.h"
#include "WindowKit/FakeWindowEnvironment.h"
#include "WindowKit/RegisteredWindow.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitThumbnails/ThumbnailImageProviding.h"

namespace qv::dockpreview::test {

namespace {

using namespace std::chrono_literals;
using windowkit::DockIcon;
using windowkit::DockSnapshot;
using windowkit::WindowHandle;
using Desktop = windowkit::FakeWindowEnvironment::StandardDesktop;

using qv::test::drainEvents;
using qv::test::filled;
using qv::test::HeldThumbnails;

/// The size of the captures the test makes.
const QSize kCapture(8, 6);

struct Installation {
    MonitorScope scope;
    quint64 mask;
    std::function<void(const InputEvent&)> handler;
    bool cancelled = false;
    /// Whether the panel could be seen when the monitor was installed.
    bool panelVisible = false;
};

const QRectF kScreen(0, 0, 1440, 900);
const QRectF kDockFrame(300, 0, 840, 70);

class DockPreviewModuleTest : public ::testing::Test {
protected:
    DockPreviewModuleTest()
        : m_store(std::make_shared<InMemoryStore>()),
          m_settings(m_store, PreferencesChanged::notificationName,
                     SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())),
          m_cache(30, 1e9, 100, windowkit::ThumbnailCache::defaultMaxBytes)
    {
        m_desktop = m_env.addStandardDesktop();
        m_env.start();
        standardize();
        m_reader.setStubbedSnapshot(dock());
    }

    /// The fake service reports no subroles; the previews list only standard windows.
    void standardize()
    {
        QList<windowkit::WindowInfo> listing = m_env.service().windows();
        for (windowkit::WindowInfo& info : listing)
            info.subrole = QString(windowkit::RegisteredWindow::standardWindowSubrole);
        m_env.registry().seed(listing, QSet<qint32>(), QSet<qint32>());
    }

    static DockIcon editor() { return icon(QStringLiteral("editor"), QRectF(600, 7, 56, 56)); }
    static DockIcon browser() { return icon(QStringLiteral("browser"), QRectF(660, 7, 56, 56)); }
    static DockIcon idle() { return icon(QStringLiteral("idle"), QRectF(720, 7, 56, 56)); }
    static DockIcon trash()
    {
        return icon(QStringLiteral("Trash"), QRectF(1060, 7, 56, 56), windowkit::DockIconKind::trash);
    }
    static DockSnapshot dock(QList<DockIcon> icons = {editor(), browser(), idle(), trash()})
    {
        return DockSnapshot(windowkit::DockEdge::bottom, kDockFrame, std::move(icons), kScreen, 875);
    }
    static QPointF centre(const DockIcon& icon) { return icon.frame.center(); }

    void makeModule(bool grantTap = true)
    {
        m_grantTap = grantTap;
        DockPreviewModule::Callbacks c;
        c.monitorInstaller = [this](MonitorScope scope, quint64 mask,
                                    std::function<void(const InputEvent&)> handler) -> std::optional<Canceller> {
            if (scope == MonitorScope::tap && !m_grantTap)
                return std::nullopt;
            const qsizetype index = m_installed.size();
            m_installed.append({scope, mask, std::move(handler), false, m_panel && m_panel->isPanelVisible()});
            return Canceller([this, index] { m_installed[index].cancelled = true; });
        };
        c.scheduler = [this](double delay, std::function<void()> action) {
            const qsizetype index = m_timers.size();
            m_timers.append({m_now + delay, delay, std::move(action)});
            return Canceller([this, index] { m_timers[index].cancelled = true; });
        };
        c.clock = [this] { return m_now; };
        c.pointerLocation = [this] { return m_pointer; };
        c.screens = [] { return QList<QRectF>{kScreen}; };
        c.panelFactory = [this] {
            auto panel = std::make_unique<FakeDockPreviewPanel>();
            m_panel = panel.get();
            return panel;
        };
        c.activateApplication = [this](qint32 pid) { m_activated.append(pid); };
        c.isAppRunning = [](const QString& id) { return id != QLatin1String("org.example.gone"); };
        c.confirmForceTerminate = [this](const QString& name, ui::ForceTerminateConfirmation::Completion done) {
            m_confirmations.append(name);
            done(m_confirmAnswer);
        };
        c.dockMagnification = [] { return std::optional<double>(); };
        c.frontmostApplication = [this](double) { return m_frontmost; };
        m_module = std::make_unique<DockPreviewModule>(
            DockPreviewModule::Services{m_settings, m_env.service(), m_env.hub(), m_env.registry(), m_thumbnails,
                                        m_cache, m_reader, m_env.scheduler()},
            std::move(c));
    }

    /// Active installations of that scope.
    QList<Installation> active(std::optional<MonitorScope> scope = std::nullopt) const
    {
        QList<Installation> list;
        for (const Installation& i : m_installed)
            if (!i.cancelled && (!scope || i.scope == *scope))
                list.append(i);
        return list;
    }
    void send(const InputEvent& event, std::optional<MonitorScope> scope, quint64 bit)
    {
        for (const Installation& i : active(scope))
            if (i.mask & bit)
                i.handler(event);
    }
    /// The pointer moves to `point` at the current time.
    void moveTo(QPointF point)
    {
        m_pointer = point;
        send({InputEvent::Type::mouseMoved, m_now, 0, 0, {}}, MonitorScope::tap, EventMask::mouseMoved);
    }
    void press(QPointF point, int clickCount)
    {
        m_pointer = point;
        send({InputEvent::Type::leftMouseDown, m_now, clickCount, 0, {}}, MonitorScope::tap, EventMask::leftMouseDown);
    }
    void panelPress(QPointF point)
    {
        m_pointer = point;
        send({InputEvent::Type::leftMouseDown, m_now, 1, 0, {}}, MonitorScope::global, EventMask::leftMouseDown);
    }
    void key(quint16 code)
    {
        send({InputEvent::Type::keyDown, m_now, 0, code, {}}, MonitorScope::global, EventMask::keyDown);
    }
    /// Moves the clock, firing the timers that fall due on the way in order.
    void advance(double seconds)
    {
        const double until = m_now + seconds;
        while (true) {
            qsizetype next = -1;
            for (qsizetype i = 0; i < m_timers.size(); ++i)
                if (!m_timers[i].cancelled && !m_timers[i].fired && m_timers[i].due <= until + 1e-12
                    && (next < 0 || m_timers[i].due < m_timers[next].due))
                    next = i;
            if (next < 0)
                break;
            // A timer never fires before it is due; a nanosecond late keeps sums of decimals from landing short.
            m_now = std::max(m_now, m_timers[next].due + 1e-9);
            m_timers[next].fired = true;
            m_timers[next].action();
        }
        m_now = until;
    }
    int armedTimers() const
    {
        return int(
            std::count_if(m_timers.cbegin(), m_timers.cend(), [](const Timer& t) { return !t.cancelled && !t.fired; }));
    }
    /// Rests on the editor's icon until the panel opens.
    void openOnEditor()
    {
        ASSERT_TRUE(m_module->start());
        moveTo(centre(editor()));
        advance(0.3);
        ASSERT_TRUE(m_panel);
        ASSERT_TRUE(m_panel->isPanelVisible());
    }

    struct Timer {
        double due = 0;
        double delay = 0;
        std::function<void()> action;
        bool cancelled = false;
        bool fired = false;
    };

    windowkit::FakeWindowEnvironment m_env;
    Desktop m_desktop;
    std::shared_ptr<InMemoryStore> m_store;
    SettingsStore m_settings;
    windowkit::ThumbnailCache m_cache;
    HeldThumbnails m_thumbnails;
    windowkit::FakeDockReader m_reader;
    QList<Installation> m_installed;
    QList<Timer> m_timers;
    bool m_grantTap = true;
    double m_now = 100;
    QPointF m_pointer{700, 500};
    FakeDockPreviewPanel* m_panel = nullptr;
    QList<qint32> m_activated;
    QStringList m_confirmations;
    bool m_confirmAnswer = false;
    std::optional<QString> m_frontmost;
    std::unique_ptr<DockPreviewModule> m_module;
};

}  // namespace

TEST_F(DockPreviewModuleTest, StartAndStopInstallTheMonitorsOnce)
{
    makeModule();
    m_env.service().setTrusted(false);
    EXPECT_FALSE(m_module->start());
    EXPECT_FALSE(m_module->isRunning());
    EXPECT_TRUE(m_installed.isEmpty());

    m_env.service().setTrusted(true);
    ASSERT_TRUE(m_module->start());
    ASSERT_TRUE(m_module->start());
    ASSERT_EQ(active().size(), 1);
    EXPECT_EQ(active().first().scope, MonitorScope::tap);
    EXPECT_EQ(active().first().mask, 34u);
    m_module->stop();
    m_module->stop();
    EXPECT_TRUE(active().isEmpty());
}

TEST_F(DockPreviewModuleTest, WithoutTheTapAGlobalAndALocalMonitor)
{
    makeModule(false);
    ASSERT_TRUE(m_module->start());
    ASSERT_EQ(m_installed.size(), 2);
    EXPECT_EQ(m_installed[0].scope, MonitorScope::global);
    EXPECT_EQ(m_installed[0].mask, 34u);
    EXPECT_EQ(m_installed[1].scope, MonitorScope::local);
    EXPECT_EQ(m_installed[1].mask, 32u);
}

TEST_F(DockPreviewModuleTest, TheDockIsReadOnlyNearIt)
{
    makeModule();
    ASSERT_TRUE(m_module->start());
    struct Case {
        const char* name;
        QPointF point;
        int reads;
    };
    // No snapshot yet: the bottom, left, right and top bands are all tried.
    const Case cases[] = {
        {"far from every edge", QPointF(700, 400), 0},       {"79 points above the bottom", QPointF(200, 79), 1},
        {"80 points above the bottom", QPointF(200, 80), 0}, {"in the top band", QPointF(700, 850), 1},
        {"in the left band", QPointF(10, 400), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_reader.setStubbedSnapshot(std::nullopt);
        const int before = m_reader.snapshotCallCount();
        m_now += 1;
        moveTo(c.point);
        EXPECT_EQ(m_reader.snapshotCallCount() - before, c.reads);
    }

    // A cached usable snapshot is dropped when the pointer goes far away while closed.
    m_reader.setStubbedSnapshot(dock());
    m_now += 1;
    moveTo(centre(browser()));
    const int read = m_reader.snapshotCallCount();
    moveTo(centre(editor()));
    EXPECT_EQ(m_reader.snapshotCallCount(), read) << "cached";
    moveTo(QPointF(700, 500));
    moveTo(centre(editor()));
    EXPECT_EQ(m_reader.snapshotCallCount(), read + 1) << "read again after going away";
}

TEST_F(DockPreviewModuleTest, AnUnusableReadingIsRepeatedAtMostEveryFiftiethOfASecond)
{
    makeModule();
    ASSERT_TRUE(m_module->start());
    // Slid away below its screen.
    m_reader.setStubbedSnapshot(
        DockSnapshot(windowkit::DockEdge::bottom, QRectF(300, -80, 840, 70), {editor()}, kScreen, 875));
    struct Step {
        double at;
        int reads;
    };
    const Step steps[] = {{10.0, 1}, {10.02, 1}, {10.04, 1}, {10.0625, 2}};
    const int start = m_reader.snapshotCallCount();
    for (const Step& s : steps) {
        m_now = s.at;
        moveTo(QPointF(628, 20));
        EXPECT_EQ(m_reader.snapshotCallCount() - start, s.reads) << s.at;
    }
    EXPECT_EQ(armedTimers(), 0) << "no icon, no dwell";
}

TEST_F(DockPreviewModuleTest, RestingOnAnIconOpensThePanelBesideIt)
{
    makeModule();
    ASSERT_TRUE(m_module->start());
    moveTo(centre(editor()));
    advance(0.29);
    EXPECT_FALSE(m_panel) << "the dwell has not passed";
    advance(0.02);
    ASSERT_TRUE(m_panel);
    EXPECT_TRUE(m_panel->isPanelVisible());
    EXPECT_TRUE(m_module->isPanelOpen());
    ASSERT_EQ(m_panel->lastCells().size(), 2);
    EXPECT_EQ(m_panel->lastCells()[0].handle, m_desktop.editorDocument) << "most recently used first";
    const DockSnapshot snapshot = dock();
    const QSizeF size(180 * 2, 135);
    EXPECT_EQ(m_panel->shownFrames().last(),
              DockPanelPlacement::frame(editor(), size, snapshot, DockPanelPlacement::gap(snapshot, std::nullopt),
                                        DockPanelPlacement::maxPanelHeight(snapshot)));
    EXPECT_EQ(m_panel->lastAvailableWidth, kScreen.width());
    EXPECT_EQ(active(MonitorScope::global).size(), 2) << "clicks and Escape while shown";
    EXPECT_EQ(active(MonitorScope::local).size(), 1);
    EXPECT_EQ(m_thumbnails.lastSize(), QSizeF(180, 135));
}

TEST_F(DockPreviewModuleTest, AnApplicationWithoutWindowsIsRefusedUntilThePointerLeavesIt)
{
    makeModule();
    ASSERT_TRUE(m_module->start());
    QList<DockIcon> refusedIcons;
    QObject::connect(m_module.get(), &DockPreviewModule::refused,
                     [&](const DockIcon& icon) { refusedIcons.append(icon); });
    moveTo(centre(idle()));
    advance(0.3);
    ASSERT_EQ(refusedIcons.size(), 1);
    EXPECT_FALSE(m_panel && m_panel->isPanelVisible());
    moveTo(centre(idle()) + QPointF(3, 0));
    EXPECT_EQ(armedTimers(), 0) << "inert while the pointer stays";
    advance(1);
    EXPECT_EQ(refusedIcons.size(), 1);

    moveTo(centre(editor()));
    moveTo(centre(idle()));
    EXPECT_EQ(armedTimers(), 1) << "a new dwell";
    advance(0.3);
    EXPECT_EQ(refusedIcons.size(), 2);
}

TEST_F(DockPreviewModuleTest, AHiddenDockIsWaitedForEightTimesThenGivenUp)
{
    struct Case {
        const char* name;
        int usableAt;  // 0: never
        bool opens;
    };
    const Case cases[] = {{"usable at the third reading", 3, true}, {"never usable", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_module.reset();
        m_timers.clear();
        m_installed.clear();
        m_panel = nullptr;
        makeModule();
        ASSERT_TRUE(m_module->start());
        m_reader.setStubbedSnapshot(std::nullopt);
        const int before = m_reader.snapshotCallCount();
        m_module->requestOpen(editor());
        for (int reading = 2; reading <= 12 && m_module->isOpeningPending(); ++reading) {
            if (reading == c.usableAt)
                m_reader.setStubbedSnapshot(dock());
            advance(DockPreviewModule::revealStep);
        }
        EXPECT_FALSE(m_module->isOpeningPending());
        EXPECT_EQ(m_panel != nullptr && m_panel->isPanelVisible(), c.opens);
        EXPECT_EQ(m_reader.snapshotCallCount() - before, c.opens ? c.usableAt : 9);
        m_reader.setStubbedSnapshot(dock());
    }
}

TEST_F(DockPreviewModuleTest, EscapeAndClicksOutsideClose)
{
    makeModule();
    openOnEditor();
    const QRectF frame = m_panel->frameOnScreen();
    panelPress(frame.center());
    EXPECT_TRUE(m_panel->isPanelVisible()) << "a click on the panel";
    key(12);
    EXPECT_TRUE(m_panel->isPanelVisible()) << "another key";
    key(kEscapeKeyCode);
    EXPECT_FALSE(m_panel->isPanelVisible());
    EXPECT_TRUE(active(MonitorScope::global).isEmpty()) << "the panel's monitors go with it";

    moveTo(QPointF(700, 500));
    moveTo(centre(editor()));
    advance(0.3);
    ASSERT_TRUE(m_panel->isPanelVisible());
    panelPress(QPointF(10, 800));
    EXPECT_FALSE(m_panel->isPanelVisible());
}

// Escape pressed as soon as the panel shows closes it: the watch is asked for before the panel is shown, at the
// first opening and at later ones.
TEST_F(DockPreviewModuleTest, EscapeIsWatchedFromBeforeThePanelShows)
{
    makeModule();
    openOnEditor();
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        const QList<Installation> watches = active(MonitorScope::global);
        ASSERT_TRUE(std::any_of(watches.cbegin(), watches.cend(),
                                [](const Installation& i) { return i.mask & EventMask::keyDown; }));
        for (const Installation& watch : watches)
            EXPECT_FALSE(watch.panelVisible) << watch.mask;
        key(kEscapeKeyCode);
        ASSERT_FALSE(m_panel->isPanelVisible());
        moveTo(QPointF(700, 500));
        moveTo(centre(browser()));
        advance(0.3);
        ASSERT_TRUE(m_panel->isPanelVisible());
    }
}

TEST_F(DockPreviewModuleTest, ADoubleClickOnTheFrontApplicationMinimisesItsWindows)
{
    makeModule();
    openOnEditor();
    m_frontmost = QStringLiteral("org.example.editor");
    press(centre(editor()), 1);
    press(centre(editor()), 2);
    EXPECT_FALSE(m_panel->isPanelVisible()) << "the panel is dismissed first";
    EXPECT_EQ(m_env.service().minimized(), (QList<WindowHandle>{m_desktop.editorDocument, m_desktop.editorNotes}));

    // A press away from the Dock disarms a pending double click.
    press(centre(browser()), 1);
    press(QPointF(700, 500), 1);
    m_frontmost = QStringLiteral("org.example.browser");
    press(centre(browser()), 2);
    EXPECT_EQ(m_env.service().minimized().size(), 2);
}

TEST_F(DockPreviewModuleTest, ClicksAndActionsOnTheCells)
{
    makeModule();
    openOnEditor();
    m_panel->triggerAction(ui::ThumbnailAction::close, 1);
    EXPECT_EQ(m_env.service().closed(), QList<WindowHandle>{m_desktop.editorNotes});
    EXPECT_TRUE(m_panel->isPanelVisible());
    m_panel->triggerAction(ui::ThumbnailAction::minimize, 0);
    EXPECT_TRUE(m_panel->isPanelVisible());

    // Terminating one window twice asks; the first only asks the application to quit.
    m_panel->triggerAction(ui::ThumbnailAction::terminate, 0);
    EXPECT_EQ(m_env.service().terminated().size(), 1);
    EXPECT_TRUE(m_panel->isPanelVisible());
    m_confirmAnswer = true;
    m_panel->triggerAction(ui::ThumbnailAction::terminate, 0);
    EXPECT_EQ(m_confirmations.size(), 1);
    EXPECT_FALSE(m_panel->isPanelVisible());
    ASSERT_EQ(m_env.service().terminated().size(), 2);
    EXPECT_TRUE(m_env.service().terminated().last().force);

    moveTo(QPointF(700, 500));
    moveTo(centre(browser()));
    advance(0.3);
    ASSERT_TRUE(m_panel->isPanelVisible());
    m_panel->click(0);
    EXPECT_EQ(m_env.service().raised().last(), m_desktop.browser);
    EXPECT_FALSE(m_panel->isPanelVisible());
    EXPECT_FALSE(m_module->isPanelOpen());
}

// A pointer sweeping along the Dock at one sample every 0.05 s never rests long enough to open anything.
TEST_F(DockPreviewModuleTest, ASweepAcrossTheIconsOpensNothing)
{
    QList<DockIcon> icons;
    for (int i = 0; i < 10; ++i)
        icons.append(
            icon(i % 2 ? QStringLiteral("editor") : QStringLiteral("browser"), QRectF(300 + 60 * i, 7, 56, 56)));
    m_reader.setStubbedSnapshot(dock(icons));
    makeModule();
    ASSERT_TRUE(m_module->start());
    for (const DockIcon& i : icons) {
        moveTo(i.frame.center());
        advance(0.05);
        moveTo(i.frame.center() + QPointF(20, 0));
        advance(0.05);
    }
    moveTo(QPointF(700, 500));
    advance(1);
    EXPECT_FALSE(m_panel) << "no panel was ever made";
}

// From the icon across the gap into the panel: the grace covers the gap, and inside the panel nothing closes it.
TEST_F(DockPreviewModuleTest, CrossingTheGapIntoThePanelKeepsItOpen)
{
    makeModule();
    openOnEditor();
    const QRectF frame = m_panel->frameOnScreen();
    const QPointF start = centre(editor());
    const QPointF inside(frame.center().x(), frame.top() + 10);
    for (int step = 1; step <= 6; ++step) {
        moveTo(start + (inside - start) * (step / 6.0));
        advance(0.05);
        EXPECT_TRUE(m_panel->isPanelVisible()) << "step " << step;
    }
    advance(5);
    EXPECT_TRUE(m_panel->isPanelVisible()) << "resting inside the panel";
    EXPECT_EQ(armedTimers(), 0);
}

// Quick switching between two applications ends with the last one's windows; no image of a superseded
// presentation reaches the panel.
TEST_F(DockPreviewModuleTest, QuickSwitchingShowsOnlyTheLastApplication)
{
    makeModule();
    openOnEditor();
    for (int i = 0; i < 3; ++i) {
        moveTo(centre(browser()));
        advance(0.05);
        moveTo(centre(editor()));
        advance(0.05);
    }
    moveTo(centre(browser()));
    advance(0.5);
    drainEvents();
    ASSERT_TRUE(m_panel->isPanelVisible());
    ASSERT_EQ(m_panel->lastCells().size(), 1);
    EXPECT_EQ(m_panel->lastCells()[0].handle, m_desktop.browser);
    // Late captures of the editor's presentations arrive now.
    m_thumbnails.finishEach(m_desktop.editorDocument, filled(kCapture, 0xffff0000));
    m_thumbnails.finishEach(m_desktop.editorNotes, filled(kCapture, 0xffff0000));
    drainEvents();
    EXPECT_EQ(m_panel->lastCells().size(), 1);
    EXPECT_TRUE(m_panel->lastCells()[0].thumbnail.isNull());
    m_thumbnails.finishEach(m_desktop.browser, filled(kCapture, 0xff00ff00));
    drainEvents();
    ASSERT_EQ(m_panel->lastCells().size(), 1);
    EXPECT_EQ(m_panel->lastCells()[0].thumbnail.pixel(0, 0), 0xff00ff00u);
}

TEST_F(DockPreviewModuleTest, ThumbnailsAfterTheCloseAreDroppedAndStaleImagesStand)
{
    m_cache.store(filled(kCapture, 0xff123456), m_desktop.terminal, 10);
    SettingsStore& settings = m_settings;
    DockPreviewSettings s;
    s.thumbnailSize = 500;
    ASSERT_TRUE(settings.save(s, DockPreviewSettings::key()));
    makeModule();
    ASSERT_TRUE(m_module->start());
    const DockIcon terminal = icon(QStringLiteral("terminal"), QRectF(780, 7, 56, 56));
    m_reader.setStubbedSnapshot(dock({editor(), browser(), terminal}));
    moveTo(centre(terminal));
    advance(0.3);
    drainEvents();
    ASSERT_TRUE(m_panel && m_panel->isPanelVisible());
    ASSERT_EQ(m_panel->lastCells().size(), 1);
    EXPECT_EQ(m_panel->lastCells()[0].thumbnail.pixel(0, 0), 0xff123456u) << "the minimised window's old image";
    EXPECT_EQ(m_thumbnails.lastSize(), QSizeF(400, 300));
    m_thumbnails.finishEach(m_desktop.terminal, QImage());
    drainEvents();
    EXPECT_FALSE(m_cache.stale(m_desktop.terminal, m_now).isNull()) << "kept when its capture fails";

    moveTo(QPointF(700, 500));
    moveTo(centre(editor()));
    advance(0.3);
    drainEvents();
    ASSERT_TRUE(m_panel->isPanelVisible());
    key(kEscapeKeyCode);
    const int renders = m_panel->renderCount();
    m_thumbnails.finishEach(m_desktop.editorDocument, filled(kCapture, 0xffff0000));
    drainEvents();
    EXPECT_EQ(m_panel->renderCount(), renders) << "nothing applied after the close";
}

TEST_F(DockPreviewModuleTest, TheListFollowsWindowEvents)
{
    makeModule();
    openOnEditor();
    m_env.closeByUser(m_desktop.editorNotes);
    ASSERT_EQ(m_panel->lastCells().size(), 1);
    EXPECT_TRUE(m_panel->isPanelVisible());
    m_env.closeByUser(m_desktop.editorDocument);
    EXPECT_FALSE(m_panel->isPanelVisible()) << "the last window went";
    EXPECT_FALSE(m_module->isPanelOpen());
}

TEST_F(DockPreviewModuleTest, SettingsComeBackThroughTheStore)
{
    makeModule();
    DockPaneModel* model = m_module->paneModelIfNeeded();
    int notices = 0;
    QObject::connect(model, &DockPaneModel::settingsChanged, [&] { ++notices; });
    DockPreviewSettings s = m_module->preferences();
    s.openDwell = 5;
    ASSERT_TRUE(m_module->persist(s));
    EXPECT_EQ(m_module->preferences().openDwell, 2.0);
    EXPECT_EQ(model->settings().openDwell, 2.0);
    EXPECT_EQ(notices, 1);
    ASSERT_TRUE(m_module->persist(m_module->preferences()));
    EXPECT_EQ(notices, 1) << "an equal record changes nothing";

    m_module.reset();
    model = nullptr;
}

}  // namespace qv::dockpreview::test
