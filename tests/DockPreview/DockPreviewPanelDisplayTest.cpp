// On the test session's display: the preview panel as the server and the window manager see it.
#include <optional>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/DisplayTools.h"
#include "DockPreview/DockPreviewPanel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"
#include "WindowKit/CoordinateSpace.h"

namespace qv::dockpreview {
namespace {

constexpr int kWaitMs = 10'000;

using qv::test::rootProperty;
using qv::test::run;
using qv::test::windowInfo;

QList<ui::ThumbnailCell> displayCells(int count)
{
    QList<ui::ThumbnailCell> list;
    for (int i = 0; i < count; ++i) {
        ui::ThumbnailCell c;
        c.handle = windowkit::WindowHandle(quint32(i + 1), 100, i + 1);
        c.title = QStringLiteral("Window %1").arg(i + 1);
        c.appName = QStringLiteral("Example");
        list.append(c);
    }
    return list;
}

class DockPreviewPanelDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs inside scripts/test-session";
    }
};

TEST_F(DockPreviewPanelDisplayTest, ShowsAnOverrideRedirectWindowAtTheFrameWithoutTakingTheFocus)
{
    QWidget active;
    active.setObjectName(QStringLiteral("activeWindow"));
    active.resize(300, 200);
    active.show();
    active.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    ASSERT_TRUE(QTest::qWaitFor([] { return !rootProperty("_NET_ACTIVE_WINDOW").isEmpty(); }, kWaitMs));
    const QString activeBefore = rootProperty("_NET_ACTIVE_WINDOW");

    DockPreviewPanel panel;
    const QList<ui::ThumbnailCell> three = displayCells(3);
    const QSizeF size = panel.sizeFor(three, 1440);
    const QRectF frame(300, 120, size.width(), size.height());
    panel.showCells(three, frame);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const qreal primaryHeight = QGuiApplication::primaryScreen()->geometry().height();
    const QRect expected = windowkit::CoordinateSpace::toAccessibility(frame, primaryHeight).toRect();
    const WId window = panel.winId();
    EXPECT_EQ(windowInfo(window, QStringLiteral("Override Redirect State")), QStringLiteral("yes"));
    EXPECT_EQ(windowInfo(window, QStringLiteral("Absolute upper-left X")), QString::number(expected.x()));
    EXPECT_EQ(windowInfo(window, QStringLiteral("Absolute upper-left Y")), QString::number(expected.y()));
    EXPECT_EQ(windowInfo(window, QStringLiteral("Width")), QString::number(expected.width()));
    EXPECT_EQ(windowInfo(window, QStringLiteral("Height")), QString::number(expected.height()));
    EXPECT_EQ(windowInfo(window, QStringLiteral("Map State")), QStringLiteral("IsViewable"));
    EXPECT_EQ(panel.frameOnScreen(), frame);
    // Read aloud by its words, not an identifier.
    EXPECT_EQ(panel.accessibleName(), L::string(QStringLiteral("dock.panel.title")));
    EXPECT_EQ(rootProperty("_NET_ACTIVE_WINDOW"), activeBefore);
    EXPECT_EQ(QApplication::activeWindow(), &active);

    // The screenshot is kept with the build for a look.
    const QString folder = qv::test::buildPath(u"test-artifacts");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/dock-preview-panel.png");
    QFile::remove(path);
    const QPixmap shot = panel.screen()->grabWindow(window);
    ASSERT_TRUE(shot.save(path));
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), expected.size() * panel.devicePixelRatio());

    panel.hidePanel();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return windowInfo(window, QStringLiteral("Map State")) == QStringLiteral("IsUnMapped"); }, kWaitMs));
    EXPECT_FALSE(panel.isPanelVisible());
    EXPECT_EQ(rootProperty("_NET_ACTIVE_WINDOW"), activeBefore);

    // Shown again elsewhere: the same window, at the new frame.
    const QRectF moved(500, 300, size.width(), size.height());
    panel.showCells(three, moved);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return windowInfo(window, QStringLiteral("Map State")) == QStringLiteral("IsViewable"); }, kWaitMs));
    const QRect expectedMoved = windowkit::CoordinateSpace::toAccessibility(moved, primaryHeight).toRect();
    EXPECT_EQ(windowInfo(window, QStringLiteral("Absolute upper-left X")), QString::number(expectedMoved.x()));
    EXPECT_EQ(windowInfo(window, QStringLiteral("Absolute upper-left Y")), QString::number(expectedMoved.y()));
    EXPECT_EQ(rootProperty("_NET_ACTIVE_WINDOW"), activeBefore);
}

}  // namespace
}  // namespace qv::dockpreview
