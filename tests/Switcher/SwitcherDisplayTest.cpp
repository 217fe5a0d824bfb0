#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <xcb/xcb.h>

#include "QvTestPaths.h"
#include "WindowKitX11/ScreenFrames.h"
#include "WindowKitX11/X11TestSupport.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::switcher {
namespace {

using windowkit::test::TestClient;
using windowkit::test::waitUntil;
using windowkit::test::xdotoolActiveWindow;

bool xdotoolScript(const QString& script)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), script.split(u' '));
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

/// `qvctl switcher run`: the production module on the display, one JSON line per event.
class SwitcherRun final {
public:
    explicit SwitcherRun(int panelDelayMs)
    {
        m_process.start(QVCTL_PATH, {QStringLiteral("switcher"), QStringLiteral("run"),
                                     QStringLiteral("--panel-delay-ms"), QString::number(panelDelayMs)});
    }
    ~SwitcherRun()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool waitUntilRunning()
    {
        return waitUntil([this] {
                   m_err += m_process.readAllStandardError();
                   return m_err.contains("running") || m_process.state() == QProcess::NotRunning;
               })
               && m_err.contains("running");
    }
    /// The first line from `from` on holding `key` at its top; none within the bound.
    std::optional<QJsonValue> waitFor(const QString& key, qsizetype& from)
    {
        std::optional<QJsonValue> found;
        waitUntil([&] {
            read();
            for (; from < m_lines.size(); ++from) {
                const QJsonObject line = m_lines[from];
                if (line.contains(key)) {
                    found = line.value(key);
                    ++from;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    QList<QJsonObject> lines()
    {
        read();
        return m_lines;
    }

private:
    void read()
    {
        m_pending += m_process.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            m_lines.append(QJsonDocument::fromJson(m_pending.left(end)).object());
            m_pending.remove(0, end + 1);
        }
    }

    QProcess m_process;
    QByteArray m_err;
    QByteArray m_pending;
    QList<QJsonObject> m_lines;
};

/// Maps and unmaps of the root's children, seen on a connection of the test's own.
class MapWatcher final {
public:
    MapWatcher() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~MapWatcher() { xcb_disconnect(m_connection); }

    /// Override-redirect windows mapped so far.
    QList<quint32> overrideRedirectMaps()
    {
        drain();
        return m_overrideMaps;
    }
    QList<quint32> unmaps()
    {
        drain();
        return m_unmaps;
    }

private:
    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            switch (event->response_type & 0x7f) {
            case XCB_MAP_NOTIFY: {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (map->override_redirect)
                    m_overrideMaps.append(map->window);
                break;
            }
            case XCB_UNMAP_NOTIFY:
                m_unmaps.append(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window);
                break;
            default:
                break;
            }
            free(event);
        }
    }

    xcb_connection_t* m_connection;
    QList<quint32> m_overrideMaps;
    QList<quint32> m_unmaps;
};

class SwitcherDisplayTest : public windowkit::test::X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        xdotoolScript(QStringLiteral("keyup Tab keyup super keyup alt keyup shift"));
    }
    void TearDown() override
    {
        xdotoolScript(QStringLiteral("keyup Tab keyup super keyup alt keyup shift"));
        X11Test::TearDown();
    }

    /// Three windows of one process, activated in the order A, B, C: B is the one a switch brings.
    void openThreeWindows()
    {
        m_clients.push_back(std::make_unique<TestClient>(QStringList{
            QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--title"), QStringLiteral("Switch"),
            QStringLiteral("--geometry"), QStringLiteral("320x200"), QStringLiteral("--log-events")}));
        ASSERT_TRUE(m_clients.back()->waitUntilManaged(3));
        m_windows = m_clients.back()->windows();
        for (const quint32 window : m_windows)
            ASSERT_TRUE(activate(window));
    }
    // The switcher orders windows by the stacking list, which the window manager can update after the focus.
    static bool activate(quint32 window)
    {
        return xdotoolScript(QStringLiteral("windowactivate --sync %1").arg(window))
               && waitUntil([window] { return xdotoolActiveWindow() == window; }) && waitUntil([window] {
                      const QList<quint32> stacking = windowkit::test::xpropStacking();
                      return !stacking.isEmpty() && stacking.last() == window;
                  });
    }

    std::vector<std::unique_ptr<TestClient>> m_clients;
    QList<quint32> m_windows;
};

}  // namespace

// A quick press and release switches without any panel being mapped.
TEST_F(SwitcherDisplayTest, AQuickSwitchActivatesThePreviousWindowWithoutAPanel)
{
    openThreeWindows();
    ASSERT_FALSE(HasFatalFailure());
    MapWatcher maps;
    SwitcherRun run(60000);
    ASSERT_TRUE(run.waitUntilRunning());
    ASSERT_TRUE(xdotoolScript(QStringLiteral("key super+Tab")));
    EXPECT_TRUE(waitUntil([&] { return xdotoolActiveWindow() == m_windows[1]; }));
    qsizetype from = 0;
    EXPECT_TRUE(run.waitFor(QStringLiteral("activated"), from));
    EXPECT_EQ(maps.overrideRedirectMaps(), QList<quint32>());
}

// Holding Super shows a panel of three cells centred in the usable area; the release activates and unmaps it.
TEST_F(SwitcherDisplayTest, AHeldSwitchMapsACentredPanelAndTheReleaseActivates)
{
    openThreeWindows();
    ASSERT_FALSE(HasFatalFailure());
    MapWatcher maps;
    SwitcherRun run(0);
    ASSERT_TRUE(run.waitUntilRunning());
    ASSERT_TRUE(xdotoolScript(QStringLiteral("keydown super key Tab")));
    qsizetype from = 0;
    const auto shown = run.waitFor(QStringLiteral("panel"), from);
    ASSERT_TRUE(shown && shown->isObject());
    EXPECT_EQ(shown->toObject().value(QStringLiteral("cells")).toInt(), 3);
    const QJsonArray frame = shown->toObject().value(QStringLiteral("shown")).toArray();
    ASSERT_EQ(frame.size(), 4);
    const QRectF panel(frame[0].toDouble(), frame[1].toDouble(), frame[2].toDouble(), frame[3].toDouble());
    const QList<QRectF> usable = windowkit::ScreenFrames::usable(service());
    ASSERT_FALSE(usable.isEmpty());
    const auto holding =
        std::find_if(usable.cbegin(), usable.cend(), [&](const QRectF& area) { return area.contains(panel.center()); });
    ASSERT_NE(holding, usable.cend());
    EXPECT_NEAR(panel.center().x(), holding->center().x(), 1.0);
    EXPECT_NEAR(panel.center().y(), holding->center().y(), 1.0);
    ASSERT_TRUE(waitUntil([&] { return maps.overrideRedirectMaps().size() == 1; }));
    const quint32 panelWindow = maps.overrideRedirectMaps().first();

    ASSERT_TRUE(xdotoolScript(QStringLiteral("keyup super")));
    EXPECT_TRUE(waitUntil([&] { return xdotoolActiveWindow() == m_windows[1]; }));
    EXPECT_TRUE(waitUntil([&] { return maps.unmaps().contains(panelWindow); }));
    const auto hidden = run.waitFor(QStringLiteral("panel"), from);
    EXPECT_EQ(hidden, QJsonValue(QStringLiteral("hidden")));
}

// In applications mode each desktop id is one cell, and the choice is brought by its process.
TEST_F(SwitcherDisplayTest, ApplicationsModeListsApplicationsAndActivatesByProcess)
{
    for (const char* id : {"org.example.First", "org.example.Second"}) {
        m_clients.push_back(std::make_unique<TestClient>(
            QStringList{QStringLiteral("--title"), QString::fromLatin1(id), QStringLiteral("--gtk-app-id"),
                        QString::fromLatin1(id), QStringLiteral("--geometry"), QStringLiteral("300x200")}));
        ASSERT_TRUE(m_clients.back()->waitUntilManaged(1));
        ASSERT_TRUE(activate(m_clients.back()->window()));
    }
    SwitcherRun run(0);
    ASSERT_TRUE(run.waitUntilRunning());
    ASSERT_TRUE(xdotoolScript(QStringLiteral("keydown alt key Tab")));
    qsizetype from = 0;
    const auto shown = run.waitFor(QStringLiteral("panel"), from);
    ASSERT_TRUE(shown && shown->isObject());
    EXPECT_EQ(shown->toObject().value(QStringLiteral("cells")).toInt(), 2);
    ASSERT_TRUE(xdotoolScript(QStringLiteral("keyup alt")));
    const auto activated = run.waitFor(QStringLiteral("activated"), from);
    ASSERT_TRUE(activated);
    EXPECT_EQ(activated->toObject()
                  .value(QStringLiteral("application"))
                  .toObject()
                  .value(QStringLiteral("bundleID"))
                  .toString(),
              QStringLiteral("org.example.First"));
    EXPECT_TRUE(waitUntil([&] { return xdotoolActiveWindow() == m_clients.front()->window(); }));
}

// A window closed while the panel is up leaves the list; closing them all ends the session without activating.
TEST_F(SwitcherDisplayTest, ClosedWindowsLeaveTheListAndAnEmptyListDismisses)
{
    openThreeWindows();
    ASSERT_FALSE(HasFatalFailure());
    SwitcherRun run(0);
    ASSERT_TRUE(run.waitUntilRunning());
    ASSERT_TRUE(xdotoolScript(QStringLiteral("keydown super key Tab")));
    qsizetype from = 0;
    ASSERT_TRUE(run.waitFor(QStringLiteral("panel"), from));
    m_clients.clear();
    const auto hidden = run.waitFor(QStringLiteral("panel"), from);
    EXPECT_EQ(hidden, QJsonValue(QStringLiteral("hidden")));
    ASSERT_TRUE(xdotoolScript(QStringLiteral("keyup super")));
    for (const QJsonObject& line : run.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("activated"))) << QJsonDocument(line).toJson().constData();
}

}  // namespace qv::switcher
