// The taskbar read as a Dock: qv-fakedock publishes rectangles on qv-testwin windows of two classes.
#include <algorithm>

#include <QCoreApplication>

#include <xcb/xcb.h>

#include "FakeDockProcess.h"
#include "QvTestPaths.h"
#include "WindowKit/CoordinateSpace.h"
#include "WindowKitX11/EwmhDockReader.h"
#include "WindowKitX11/ScreenLayout.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"
#include "X11TestSupport.h"

namespace qv::windowkit::test {
namespace {

QString hex(quint32 window)
{
    return QStringLiteral("0x%1").arg(window, 0, 16);
}

struct Expected {
    DockEdge edge;
    QRect frame;
    /// Icons in dock order: identity and root rectangle.
    QList<std::pair<QString, QRect>> icons;
};

class EwmhDockReaderTest : public X11Test {
protected:
    /// The root height: the primary screen's, in the tests' logical pixels.
    qreal rootHeight() { return service().connection().rootSize().height(); }

    QRectF parts(const QRect& root) { return CoordinateSpace::toAppKit(QRectF(root), rootHeight()); }

    /// What the reader should say, converted from the fixture's root rectangles by the same rules.
    std::optional<DockSnapshot> expected(const Expected& e)
    {
        const ScreenLayout layout = ScreenLayout::read(service().connection());
        QList<QRectF> screens;
        for (const auto& monitor : layout.monitors)
            screens.append(parts(monitor.geometry));
        const QRectF frame = parts(e.frame);
        const auto screen = DockReader::screenFrame(frame, screens);
        if (!screen)
            return std::nullopt;
        const auto usable = layout.usableFrame(CoordinateSpace::toAccessibility(*screen, rootHeight()).toRect());
        QList<DockIcon> icons;
        for (const auto& [id, rect] : e.icons) {
            DockIcon icon;
            icon.frame = parts(rect);
            icon.appName = id;
            icon.bundleID = id;
            icon.isRunning = true;
            icon.kind = DockIconKind::application;
            icons.append(icon);
        }
        std::optional<qreal> top;
        if (usable)
            top = parts(*usable).y() + parts(*usable).height();
        return DockSnapshot(e.edge, frame, icons, *screen, top);
    }

    /// Waits until the reader's answer equals `wanted` (the window manager updates the work area a little later
    /// than the dock maps).
    void expectSnapshot(const std::function<std::optional<DockSnapshot>()>& wanted)
    {
        EwmhDockReader reader(service());
        std::optional<DockSnapshot> last;
        const bool same = waitUntil([&] {
            last = reader.snapshot();
            return last == wanted();
        });
        EXPECT_TRUE(same) << (last ? json::toBytes(last->toJson()).toStdString() : std::string("none")) << "\n vs "
                          << (wanted() ? json::toBytes(wanted()->toJson()).toStdString() : std::string("none"));
    }

    void startClients()
    {
        m_alpha = std::make_unique<TestClient>(QStringList{QStringLiteral("--class"), QStringLiteral("alpha"),
                                                           QStringLiteral("--title"), QStringLiteral("alpha"),
                                                           QStringLiteral("--count"), QStringLiteral("2")});
        // One after the other, so that alpha comes first in the client list.
        ASSERT_TRUE(m_alpha->waitUntilManaged(2));
        m_beta = std::make_unique<TestClient>(QStringList{QStringLiteral("--class"), QStringLiteral("beta"),
                                                          QStringLiteral("--title"), QStringLiteral("beta")});
        ASSERT_TRUE(m_beta->waitUntilManaged(1));
    }

    std::unique_ptr<TestClient> m_alpha;
    std::unique_ptr<TestClient> m_beta;
};

TEST_F(EwmhDockReaderTest, EachEdgeWithIconsInDockOrder)
{
    startClients();
    const quint32 alpha1 = m_alpha->windows()[0];
    const quint32 alpha2 = m_alpha->windows()[1];
    const quint32 beta = m_beta->window();
    struct Case {
        const char* name;
        QRect dock;
        const char* edge;
        /// Relative to the dock: alpha's two windows share the first, beta has the second.
        QPoint alphaAt, betaAt;
        DockEdge expectedEdge;
    };
    const Case cases[] = {
        {"bottom", {320, 852, 800, 48}, "bottom", {100, 4}, {10, 4}, DockEdge::bottom},
        {"top", {320, 0, 800, 30}, "top", {10, 0}, {60, 0}, DockEdge::bottom},
        {"left", {0, 150, 48, 600}, "left", {4, 300}, {4, 10}, DockEdge::left},
        {"right", {1392, 150, 48, 600}, "right", {4, 10}, {4, 300}, DockEdge::right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString geometry =
            QStringLiteral("%1x%2+%3+%4").arg(c.dock.width()).arg(c.dock.height()).arg(c.dock.x()).arg(c.dock.y());
        const auto icon = [](quint32 window, QPoint at) {
            return QStringLiteral("%1=%2,%3,28,28").arg(hex(window)).arg(at.x()).arg(at.y());
        };
        FakeDockProcess dock({QStringLiteral("--geometry"), geometry, QStringLiteral("--edge"),
                              QString::fromLatin1(c.edge), QStringLiteral("--icon"), icon(alpha1, c.alphaAt),
                              QStringLiteral("--icon"), icon(alpha2, c.alphaAt), QStringLiteral("--icon"),
                              icon(beta, c.betaAt)});
        ASSERT_TRUE(dock.isReady());
        const QRect alphaRect(c.dock.topLeft() + c.alphaAt, QSize(28, 28));
        const QRect betaRect(c.dock.topLeft() + c.betaAt, QSize(28, 28));
        const bool horizontal = c.dock.width() >= c.dock.height();
        const bool alphaFirst = horizontal ? alphaRect.x() < betaRect.x() : alphaRect.y() < betaRect.y();
        QList<std::pair<QString, QRect>> icons{{QStringLiteral("alpha"), alphaRect},
                                               {QStringLiteral("beta"), betaRect}};
        if (!alphaFirst)
            std::swap(icons[0], icons[1]);
        expectSnapshot([&] { return expected({c.expectedEdge, c.dock, icons}); });
        EwmhDockReader reader(service());
        const auto reading = reader.read();
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->dockWindow, dock.window());
        EXPECT_EQ(reading->rootFrame, c.dock);
        EXPECT_TRUE(reading->isUsable);
        EXPECT_TRUE(dock.quit());
    }
}

TEST_F(EwmhDockReaderTest, OnlyWellFormedRectanglesOfOtherProcessesInsideTheDockCount)
{
    startClients();
    // A window of this process, made on the service's own connection.
    X11WindowConnection& connection = service().connection();
    const quint32 ownWindow = xcb_generate_id(connection.raw());
    xcb_create_window(connection.raw(), XCB_COPY_FROM_PARENT, ownWindow, connection.root(), 600, 300, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(connection.raw(), ownWindow);
    connection.flush();
    ASSERT_TRUE(waitUntil([&] { return service().isManaged(ownWindow); }));
    const QRect dockFrame(320, 852, 800, 48);
    FakeDockProcess dock({QStringLiteral("--geometry"), QStringLiteral("800x48+320+852"), QStringLiteral("--icon"),
                          QStringLiteral("%1=10,4,28,28").arg(hex(m_beta->window()))});
    ASSERT_TRUE(dock.isReady());
    const QRect beta(330, 856, 28, 28);
    const auto onlyBeta = [&] { return expected({DockEdge::bottom, dockFrame, {{QStringLiteral("beta"), beta}}}); };
    expectSnapshot(onlyBeta);

    struct Case {
        const char* name;
        QString command;
    };
    const quint32 alpha = m_alpha->windows()[0];
    const Case cases[] = {
        {"outside the dock", QStringLiteral("icon %1 0 -100 28 28").arg(hex(alpha))},
        {"across the dock's edge", QStringLiteral("icon %1 790 4 28 28").arg(hex(alpha))},
        {"three values", QStringLiteral("raw %1 400 856 28").arg(hex(alpha))},
        {"five values", QStringLiteral("raw %1 400 856 28 28 1").arg(hex(alpha))},
        {"zero width", QStringLiteral("icon %1 100 4 0 28").arg(hex(alpha))},
        {"this process's window", QStringLiteral("icon %1 100 4 28 28").arg(hex(ownWindow))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dock.command(c.command));
        expectSnapshot(onlyBeta);
        ASSERT_TRUE(dock.command(QStringLiteral("remove %1").arg(hex(alpha))));
    }
    // A well-formed one counts, on the rectangle given.
    ASSERT_TRUE(dock.command(QStringLiteral("icon %1 100 4 28 28").arg(hex(alpha))));
    expectSnapshot([&] {
        return expected({DockEdge::bottom,
                         dockFrame,
                         {{QStringLiteral("beta"), beta}, {QStringLiteral("alpha"), QRect(420, 856, 28, 28)}}});
    });
    // One rectangle for windows of two applications: the first in client-list order (alpha was mapped first).
    ASSERT_TRUE(dock.command(QStringLiteral("icon %1 10 4 28 28").arg(hex(alpha))));
    expectSnapshot([&] { return expected({DockEdge::bottom, dockFrame, {{QStringLiteral("alpha"), beta}}}); });
    ASSERT_TRUE(dock.command(QStringLiteral("remove %1").arg(hex(alpha))));
    ASSERT_TRUE(dock.command(QStringLiteral("remove %1").arg(hex(ownWindow))));

    // No rectangle left: no Dock.
    ASSERT_TRUE(dock.command(QStringLiteral("remove %1").arg(hex(m_beta->window()))));
    expectSnapshot([] { return std::optional<DockSnapshot>(); });
    xcb_destroy_window(connection.raw(), ownWindow);
    connection.flush();
}

TEST_F(EwmhDockReaderTest, ADockOffItsScreenIsNotUsableAndAGoneDockIsNone)
{
    startClients();
    // Outside the window manager's care, so that nothing keeps it on the screen.
    FakeDockProcess dock({QStringLiteral("--geometry"), QStringLiteral("800x48+320+852"),
                          QStringLiteral("--override-redirect"), QStringLiteral("--icon"),
                          QStringLiteral("%1=10,4,28,28").arg(hex(m_beta->window()))});
    ASSERT_TRUE(dock.isReady());
    EwmhDockReader reader(service());
    ASSERT_TRUE(waitUntil([&] { return reader.read().has_value(); }));
    EXPECT_TRUE(reader.read()->isUsable);

    ASSERT_TRUE(dock.command(QStringLiteral("move 320 950")));
    std::optional<EwmhDockReader::Reading> moved;
    ASSERT_TRUE(waitUntil([&] {
        moved = reader.read();
        return moved && moved->rootFrame == QRect(320, 950, 800, 48);
    }));
    EXPECT_FALSE(moved->isUsable);
    EXPECT_FALSE(EwmhDockReader::isUsable(moved->snapshot));
    const QString printed = run(QVCTL_PATH, {QStringLiteral("dock"), QStringLiteral("snapshot")});
    EXPECT_TRUE(printed.contains(QStringLiteral(R"("usable":false,"root":{"frame":{"x":320,"y":950,"width":800,)")))
        << printed.toStdString();
    // Its icons moved with it.
    ASSERT_EQ(moved->rootIcons.size(), 1);
    EXPECT_EQ(moved->rootIcons.first(), QRect(330, 954, 28, 28));

    ASSERT_TRUE(dock.command(QStringLiteral("move 320 852")));
    ASSERT_TRUE(waitUntil([&] { return reader.read() && reader.read()->isUsable; }));
    ASSERT_TRUE(dock.command(QStringLiteral("unmap")));
    EXPECT_TRUE(waitUntil([&] { return !reader.snapshot(); }));
    ASSERT_TRUE(dock.command(QStringLiteral("map")));
    EXPECT_TRUE(waitUntil([&] { return reader.snapshot().has_value(); }));
    ASSERT_TRUE(dock.quit());
    EXPECT_TRUE(waitUntil([&] { return !reader.snapshot(); }));
    EXPECT_EQ(run(QVCTL_PATH, {QStringLiteral("dock"), QStringLiteral("snapshot")}).trimmed(), QStringLiteral("none"));
}

TEST_F(EwmhDockReaderTest, OfTwoDocksTheOneHoldingMoreRectangles)
{
    startClients();
    FakeDockProcess left({QStringLiteral("--geometry"), QStringLiteral("48x600+0+150"), QStringLiteral("--edge"),
                          QStringLiteral("left"), QStringLiteral("--icon"),
                          QStringLiteral("%1=4,10,28,28").arg(hex(m_beta->window()))});
    FakeDockProcess bottom({QStringLiteral("--geometry"), QStringLiteral("800x48+320+852"), QStringLiteral("--icon"),
                            QStringLiteral("%1=10,4,28,28").arg(hex(m_alpha->windows()[0])), QStringLiteral("--icon"),
                            QStringLiteral("%1=50,4,28,28").arg(hex(m_alpha->windows()[1]))});
    ASSERT_TRUE(left.isReady());
    ASSERT_TRUE(bottom.isReady());
    EwmhDockReader reader(service());
    ASSERT_TRUE(waitUntil([&] { return reader.read() && reader.read()->dockWindow == bottom.window(); }));
    EXPECT_EQ(reader.read()->rootIcons, (QList<QRect>{QRect(330, 856, 28, 28), QRect(370, 856, 28, 28)}));
}

// Clients making and destroying windows with rectangles while snapshots run: no crash, no X error abort.
TEST_F(EwmhDockReaderTest, SnapshotsWhileWindowsComeAndGo)
{
    startClients();
    FakeDockProcess dock({QStringLiteral("--geometry"), QStringLiteral("800x48+320+852"), QStringLiteral("--icon"),
                          QStringLiteral("%1=10,4,28,28").arg(hex(m_beta->window()))});
    ASSERT_TRUE(dock.isReady());
    TestClient churn({QStringLiteral("--churn"), QStringLiteral("0"), QStringLiteral("--icon-geometry"),
                      QStringLiteral("340,856,28,28")});
    TestClient churn2({QStringLiteral("--churn"), QStringLiteral("0"), QStringLiteral("--icon-geometry"),
                       QStringLiteral("380,856,28,28"), QStringLiteral("--class"), QStringLiteral("gamma")});
    EwmhDockReader reader(service());
    int read = 0;
    for (int i = 0; i < 300; ++i) {
        const auto snapshot = reader.snapshot();
        if (snapshot) {
            ++read;
            for (const DockIcon& icon : snapshot->icons())
                EXPECT_TRUE(snapshot->frame().contains(icon.frame));
        }
        QCoreApplication::processEvents();
    }
    EXPECT_GT(read, 0);
    EXPECT_TRUE(churn.isRunning());
    EXPECT_TRUE(churn2.isRunning());
}

}  // namespace
}  // namespace qv::windowkit::test
