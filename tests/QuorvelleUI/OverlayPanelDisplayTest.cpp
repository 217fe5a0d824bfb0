// On the test session's display: what the window manager and the server make of an overlay panel.
#include <optional>

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include "Common/DisplayTools.h"
#include "PlatformX11/XcbConnection.h"
#include "QuorvelleUI/OverlayPanel.h"
#include "QuorvelleUI/OverlayPlacement.h"

namespace qv::ui {
namespace {

using platform::XcbConnection;
constexpr int kWaitMs = 10'000;

using qv::test::rootProperty;
using qv::test::run;

class OverlayPanelDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs inside scripts/test-session";
        auto opened = XcbConnection::open();
        ASSERT_TRUE(opened);
        m_x = std::move(*opened);
    }
    void TearDown() override { run(QStringLiteral("wmctrl"), {QStringLiteral("-s"), QStringLiteral("0")}); }

    /// The root's mapped children, bottom to top.
    QList<xcb_window_t> mappedStack()
    {
        auto tree = m_x->reply<xcb_query_tree_reply_t>(xcb_query_tree(m_x->raw(), m_x->root()),
                                                       XcbConnection::Deadline::fromNow());
        QList<xcb_window_t> mapped;
        if (!tree)
            return mapped;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            auto attributes = m_x->reply<xcb_get_window_attributes_reply_t>(
                xcb_get_window_attributes(m_x->raw(), children[i]), XcbConnection::Deadline::fromNow());
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                mapped.append(children[i]);
        }
        return mapped;
    }

    /// The root's child that holds `window` (its window-manager frame, or itself).
    xcb_window_t topLevelOf(xcb_window_t window)
    {
        for (int depth = 0; depth < 16; ++depth) {
            auto tree = m_x->reply<xcb_query_tree_reply_t>(xcb_query_tree(m_x->raw(), window),
                                                           XcbConnection::Deadline::fromNow());
            if (!tree || tree->parent == m_x->root())
                return window;
            window = tree->parent;
        }
        return window;
    }

    bool isViewable(xcb_window_t window)
    {
        auto attributes = m_x->reply<xcb_get_window_attributes_reply_t>(xcb_get_window_attributes(m_x->raw(), window),
                                                                        XcbConnection::Deadline::fromNow());
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    std::unique_ptr<XcbConnection> m_x;
};

OverlayPanel* panelWithFixedContent(OverlayPanel& panel)
{
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("content"));
    content->setAutoFillBackground(true);
    content->resize(400, 300);
    panel.setContentView(content);
    return &panel;
}

TEST_F(OverlayPanelDisplayTest, ShowsCentredAboveFullScreenWithoutTakingTheFocus)
{
    QWidget active;
    active.setObjectName(QStringLiteral("activeWindow"));
    active.resize(300, 200);
    active.show();
    active.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    QWidget fullScreen;
    fullScreen.setObjectName(QStringLiteral("fullScreenWindow"));
    fullScreen.showFullScreen();
    fullScreen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fullScreen));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fullScreen.geometry() == fullScreen.screen()->geometry(); }, kWaitMs));
    const QString activeBefore = rootProperty("_NET_ACTIVE_WINDOW");
    ASSERT_FALSE(activeBefore.isEmpty());

    OverlayPanel panel(OverlayPanel::floatingLevel);
    panelWithFixedContent(panel);
    QScreen* screen = QGuiApplication::primaryScreen();
    panel.showOn(screen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QRectF expected = OverlayPlacement::frame(QSizeF(400, 300), {}, {}, QRectF(screen->availableGeometry()));
    EXPECT_EQ(panel.geometry(),
              QRect(qRound(expected.x()), qRound(expected.y()), qRound(expected.width()), qRound(expected.height())));
    EXPECT_EQ(rootProperty("_NET_ACTIVE_WINDOW"), activeBefore);
    EXPECT_EQ(QApplication::activeWindow(), &fullScreen);

    const QList<xcb_window_t> stack = mappedStack();
    const auto panelIndex = stack.indexOf(xcb_window_t(panel.winId()));
    const auto fullScreenIndex = stack.indexOf(topLevelOf(xcb_window_t(fullScreen.winId())));
    ASSERT_GE(panelIndex, 0);
    ASSERT_GE(fullScreenIndex, 0);
    EXPECT_GT(panelIndex, fullScreenIndex);

    // Another desktop: the full-screen window goes, the panel stays.
    ASSERT_TRUE(run(QStringLiteral("wmctrl"), {QStringLiteral("-s"), QStringLiteral("1")}));
    ASSERT_TRUE(QTest::qWaitFor([] { return rootProperty("_NET_CURRENT_DESKTOP") == QStringLiteral("1"); }, kWaitMs));
    EXPECT_TRUE(isViewable(xcb_window_t(panel.winId())));

    const WId window = panel.winId();
    panel.dismiss();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isViewable(xcb_window_t(window)); }, kWaitMs));
    panel.showOn(screen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(panel.winId(), window);
    EXPECT_TRUE(isViewable(xcb_window_t(window)));
}

TEST_F(OverlayPanelDisplayTest, APanelShownStaysBelowVisiblePanelsOfAHigherLevel)
{
    OverlayPanel popUp(OverlayPanel::popUpMenuLevel);
    OverlayPanel floating(OverlayPanel::floatingLevel);
    OverlayPanel preview(OverlayPanel::snapPreviewLevel);
    for (OverlayPanel* panel : {&popUp, &floating, &preview}) {
        panelWithFixedContent(*panel);
        panel->showOn(QGuiApplication::primaryScreen());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    }
    // Shown again last, the floating panel still lies under the pop-up and over the preview.
    floating.showOn(QGuiApplication::primaryScreen());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<xcb_window_t> stack = mappedStack();
            const auto at = [&](const OverlayPanel& panel) { return stack.indexOf(xcb_window_t(panel.winId())); };
            return at(preview) >= 0 && at(preview) < at(floating) && at(floating) < at(popUp);
        },
        kWaitMs));
}

TEST_F(OverlayPanelDisplayTest, ManagedConfigurationTakesTheFocusWhenAsked)
{
    OverlayPanel panel(OverlayPanel::floatingLevel);
    panel.setConfiguration(OverlayPanel::Configuration::managed);
    panelWithFixedContent(panel);
    panel.showOn(QGuiApplication::primaryScreen());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QString states = run(QStringLiteral("xprop"),
                               {QStringLiteral("-id"), QString::number(panel.winId()), QStringLiteral("_NET_WM_STATE")})
                               .value_or(QString());
    for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(states.contains(QLatin1String(state))) << states.toStdString();
    panel.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return rootProperty("_NET_ACTIVE_WINDOW").toULongLong(nullptr, 0) == panel.winId(); }, kWaitMs));
}

}  // namespace
}  // namespace qv::ui
