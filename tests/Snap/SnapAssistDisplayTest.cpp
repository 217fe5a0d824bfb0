// Snap assist, the preview's stacking and the translucent path on the test session's display, driven with
// xdotool; xcompmgr stands in for a compositing manager where one is needed.
#include <algorithm>
#include <optional>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include "Common/DisplayTools.h"
#include "PlatformX11/CompositorWatch.h"
#include "PlatformX11/Input/GlobalInputListener.h"
#include "PlatformX11/XcbConnection.h"
#include "QuorvelleUI/SystemPalette.h"
#include "QuorvelleUI/WindowThumbnailGrid.h"
#include "QvTestPaths.h"
#include "Snap/Layout.h"
#include "Snap/LayoutPanel.h"
#include "Snap/SnapAssistPanel.h"
#include "Snap/SnapPreviewPanel.h"
#include "WindowKitThumbnails/FakeThumbnails.h"
#include "WindowKitThumbnails/ThumbnailCache.h"

namespace qv::snap {
namespace {

using platform::XcbConnection;
using windowkit::WindowHandle;
constexpr int kAssistWaitMs = 10'000;

using qv::test::xdotool;

bool clickAt(QPoint point)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

/// A qv-testwin client that logs its input.
class TestWindow final {
public:
    TestWindow(const QString& geometry, const QString& fill)
    {
        m_process.start(QV_TESTWIN_PATH, {QStringLiteral("--log-events"), QStringLiteral("--geometry"), geometry,
                                          QStringLiteral("--fill"), fill});
    }
    ~TestWindow()
    {
        m_process.kill();
        m_process.waitForFinished(kAssistWaitMs);
    }
    bool said(const QByteArray& text, int timeout = kAssistWaitMs)
    {
        return QTest::qWaitFor(
            [&] {
                m_out += m_process.readAllStandardOutput();
                return m_out.contains(text);
            },
            timeout);
    }
    QByteArray output()
    {
        QCoreApplication::processEvents();
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }

private:
    QProcess m_process;
    QByteArray m_out;
};

QImage solidThumbnail(QColor color)
{
    QImage image(168, 126, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

class SnapAssistDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs inside scripts/test-session";
        auto opened = XcbConnection::open();
        ASSERT_TRUE(opened);
        m_x = std::move(*opened);
        m_thumbnails.set(solidThumbnail(Qt::darkCyan), 11);
        m_thumbnails.set(solidThumbnail(Qt::darkMagenta), 12);
    }

    /// The root's mapped children, bottom to top.
    QList<xcb_window_t> stacking()
    {
        QList<xcb_window_t> result;
        const auto tree = m_x->reply<xcb_query_tree_reply_t>(xcb_query_tree(m_x->raw(), m_x->root()),
                                                             XcbConnection::Deadline::fromNow());
        if (!tree)
            return result;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            result.append(children[i]);
        return result;
    }
    /// Whether `lower` lies directly below `upper` among the root's children.
    bool directlyBelow(const QWidget& lower, const QWidget& upper)
    {
        return QTest::qWaitFor(
            [&] {
                const QList<xcb_window_t> order = stacking();
                const auto l = order.indexOf(xcb_window_t(lower.winId()));
                return l >= 0 && order.value(l + 1) == xcb_window_t(upper.winId());
            },
            kAssistWaitMs);
    }

    QList<windowkit::WindowInfo> candidates() const
    {
        QList<windowkit::WindowInfo> list;
        for (quint32 id : {11u, 12u}) {
            windowkit::WindowInfo info;
            info.handle = WindowHandle(id, 900);
            info.title = QStringLiteral("Window %1").arg(id);
            info.appName = QStringLiteral("App");
            list.append(info);
        }
        return list;
    }

    std::unique_ptr<XcbConnection> m_x;
    windowkit::FakeThumbnails m_thumbnails;
    windowkit::ThumbnailCache m_cache{2, 30, 64, windowkit::ThumbnailCache::defaultMaxBytes};
};

// Zone 0 holds both candidates in one row; its card has room around the grid.
const QList<QRectF> kZones{{100, 100, 560, 400}, {700, 100, 400, 400}};

TEST_F(SnapAssistDisplayTest, PicksOnCellsAndDismissalsByEscapeOrAPressOutside)
{
    platform::GlobalInputListener& listener = platform::GlobalInputListener::shared();
    ASSERT_TRUE(listener.isAvailable());
    TestWindow below(QStringLiteral("300x300+110+110"), QStringLiteral("808080"));
    ASSERT_TRUE(below.said("window 0x"));
    QWidget own;
    own.setObjectName(QStringLiteral("ownWindow"));
    own.setAccessibleName(QStringLiteral("ownWindow"));
    own.setGeometry(1200, 600, 160, 120);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));

    SnapAssistPanel panel(m_thumbnails, m_cache, &listener);
    QList<std::pair<qsizetype, WindowHandle>> picks;
    QList<AssistInput> dismissals;
    panel.setPickHandler([&](qsizetype zone, const WindowHandle& w) { picks.append({zone, w}); });
    panel.setDismissHandler([&](const AssistInput& input) { dismissals.append(input); });

    struct Case {
        const char* name;
        std::function<bool()> act;
        AssistInput expected;
    };
    const Case cases[] = {
        {"Escape",
         [] {
             return xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
         },
         AssistInput::escape()},
        {"a press on another application's window",
         [] {
             return clickAt({1300, 850});
         },
         AssistInput::clickOutside()},
        {"a press on a card outside its cells",
         [] {
             return clickAt({130, 400});
         },
         AssistInput::clickOutside()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picks.clear();
        dismissals.clear();
        panel.showAssist(kZones, candidates());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        EXPECT_EQ(panel.geometry(), QRect(100, 100, 1000, 400));
        ASSERT_TRUE(QTest::qWaitFor([&] { return listener.selectsRawKeys(); }, kAssistWaitMs));

        auto* grid = panel.findChild<ui::WindowThumbnailGrid*>(QStringLiteral("snap.assist.grid.1"));
        ASSERT_TRUE(grid);
        ASSERT_TRUE(clickAt(grid->mapToGlobal(grid->frameOfCell(1)->center().toPoint())));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picks.isEmpty(); }, kAssistWaitMs));
        EXPECT_EQ(picks.front().first, 1);
        EXPECT_EQ(picks.front().second, WindowHandle(12, 900));

        // Subscribed after the panel, so told of a press after it.
        int pressesSeen = 0;
        const auto seen = listener.observePointer([&](const platform::GlobalPointerEvent& event) {
            if (event.kind == platform::GlobalPointerEvent::Kind::press)
                ++pressesSeen;
        });
        ASSERT_TRUE(clickAt(own.mapToGlobal(own.rect().center())));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pressesSeen > 0; }, kAssistWaitMs));
        EXPECT_TRUE(dismissals.isEmpty()) << "a press on another window of this process leaves the panel alone";
        EXPECT_TRUE(panel.isVisible());

        ASSERT_TRUE(c.act());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dismissals.isEmpty(); }, kAssistWaitMs));
        EXPECT_EQ(dismissals, QList<AssistInput>{c.expected});
        EXPECT_FALSE(panel.isVisible());
        EXPECT_EQ(picks.size(), 1);
    }
    EXPECT_FALSE(below.output().contains("button ")) << "the press on the card reached no application";
}

TEST_F(SnapAssistDisplayTest, AScreenshotOfTheAssistIsKept)
{
    SnapAssistPanel panel(m_thumbnails, m_cache);
    panel.showAssist(kZones, candidates());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QString folder = qv::test::buildPath(u"test-artifacts");
    QDir().mkpath(folder);
    QImage shot;
    // Drawn once the card differs from a cell.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(0, 100, 100, 1000, 400).toImage();
            return shot.size() == QSize(1000, 400) && shot.pixel(20, 20) != shot.pixel(190, 200);
        },
        kAssistWaitMs));
    EXPECT_TRUE(shot.save(folder + QLatin1String("/snap-assist.png")));
    EXPECT_EQ(QImage(folder + QLatin1String("/snap-assist.png")).size(), QSize(1000, 400));
}

// Without a compositing manager the strip's window takes its rounded shape: its corners show what lies beneath.
TEST_F(SnapAssistDisplayTest, WithoutCompositingTheStripIsShapedToItsRoundedCorners)
{
    ASSERT_FALSE(platform::CompositorWatch::shared().isCompositing()) << "the test session runs no compositing manager";
    LayoutPanel strip;
    strip.showPanel({Layout::factoryCatalog().front()}, QRectF(0, 25, 1440, 875));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    const QRegion shape = strip.mask();
    const QRect inside(QPoint(0, 0), strip.size());
    EXPECT_FALSE(shape.isEmpty());
    EXPECT_TRUE(shape.contains(inside.center()));
    for (const QPoint corner : {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()})
        EXPECT_FALSE(shape.contains(corner)) << corner.x() << ',' << corner.y();
    // A row halfway down reaches both edges.
    EXPECT_TRUE(shape.contains(QPoint(0, inside.center().y())));
    EXPECT_TRUE(shape.contains(QPoint(inside.right(), inside.center().y())));
}

TEST_F(SnapAssistDisplayTest, ThePreviewStaysDirectlyBelowTheStripWhenShownOrMoved)
{
    LayoutPanel strip;
    strip.showPanel({Layout::factoryCatalog().front()}, QRectF(0, 25, 1440, 875));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    SnapPreviewPanel preview;
    preview.setStackedBelow({QPointer<QWidget>(&strip)});
    preview.showPreview(QRectF(500, 20, 400, 300));
    EXPECT_TRUE(directlyBelow(preview, strip));
    strip.raise();  // something else restacks; a move puts the preview back in place
    TestWindow other(QStringLiteral("200x200+600+60"), QStringLiteral("000000"));
    ASSERT_TRUE(other.said("window 0x"));
    preview.showPreview(QRectF(520, 30, 400, 300));
    EXPECT_TRUE(directlyBelow(preview, strip));
}

TEST_F(SnapAssistDisplayTest, WithACompositingManagerTheDimmerShowsAndThePreviewIsTranslucent)
{
    platform::CompositingSensing& watch = platform::CompositorWatch::shared();
    ASSERT_FALSE(watch.isCompositing()) << "the test session runs no compositing manager";
    TestWindow below(QStringLiteral("400x300+300+300"), QStringLiteral("808080"));
    ASSERT_TRUE(below.said("window 0x"));
    SnapPreviewPanel preview;
    SnapAssistPanel panel(m_thumbnails, m_cache);
    panel.showAssist(kZones, candidates());
    auto dimmer = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("snap.assist.dimmer"))
                return widget;
        return static_cast<QWidget*>(nullptr);
    };
    ASSERT_TRUE(dimmer());
    EXPECT_FALSE(dimmer()->isVisible()) << "without compositing a dimmer would be black";
    panel.hideAssist();

    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), QStringList());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.isCompositing(); }, kAssistWaitMs)) << "followed as it starts";

    panel.showAssist(kZones, candidates());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(dimmer()->isVisible());
    EXPECT_EQ(dimmer()->geometry(), QGuiApplication::primaryScreen()->geometry()) << "the zones' screen";
    EXPECT_TRUE(directlyBelow(*dimmer(), panel));
    panel.hideAssist();

    // Inside the outline: the accent laid over the grey window.
    const QColor accent = ui::SystemPalette::color(ui::SystemColor::controlAccent);
    preview.showPreview(QRectF(350, 350, 200, 150));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    QColor seen;
    const auto between = [](int value, int a, int b) { return value >= std::min(a, b) && value <= std::max(a, b); };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            seen = QGuiApplication::primaryScreen()->grabWindow(0, 450, 425, 1, 1).toImage().pixelColor(0, 0);
            return seen != QColor(0x80, 0x80, 0x80) && seen.rgb() != accent.rgb()
                   && between(seen.red(), 0x80, accent.red()) && between(seen.green(), 0x80, accent.green())
                   && between(seen.blue(), 0x80, accent.blue());
        },
        kAssistWaitMs))
        << seen.name().toStdString() << " over grey, accent " << accent.name().toStdString();
    preview.hidePreview();

    compositor.kill();
    compositor.waitForFinished(kAssistWaitMs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watch.isCompositing(); }, kAssistWaitMs)) << "followed as it goes";
}

}  // namespace
}  // namespace qv::snap
