// On the test session's display, which has no compositing manager: strips are input-only windows that the window
// manager never sees, and a drag on one is reported as the pointer goes.
#include <array>
#include <optional>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include "Common/DisplayTools.h"
#include "PlatformX11/XcbConnection.h"
#include "QuorvelleCoreUI/CursorImage.h"
#include "QvTestPaths.h"
#include "Snap/DividerPanel.h"
#include "Snap/GroupResizer.h"
#include "Snap/ResizeOverlay.h"
#include "WindowKitX11/ScreenFrames.h"

namespace qv::snap {
namespace {

using platform::XcbConnection;
constexpr int kResizeWaitMs = 10'000;
/// The test session's work area: a 25-pixel margin at the top of a 1440 × 900 screen.
const QRectF kWorkArea(0, 25, 1440, 875);

using qv::test::rootProperty;
using qv::test::run;
using qv::test::xdotool;

SnapGroup workAreaGroupOf(const std::vector<Zone>& zones)
{
    SnapGroup group{1, QStringLiteral("custom"), kWorkArea, {}, false};
    for (std::size_t i = 0; i < zones.size(); ++i)
        group.members.push_back({windowkit::WindowHandle(quint32(100 + i), 42), zones[i]});
    return group;
}

struct StripWindow {
    xcb_window_t window = 0;
    QRect geometry;
    bool inputOnly = false;
    bool overrideRedirect = false;
    /// Its WM_NAME and _NET_WM_NAME, run together.
    QByteArray name;
};

/// The compositing manager's selection held for a test, as a compositor holds it; let go afterwards.
class CompositorClaim final {
public:
    explicit CompositorClaim(XcbConnection& x) : m_x(x)
    {
        static constexpr std::array<const char*, 1> names{"_NET_WM_CM_S0"};
        const QList<xcb_atom_t> atoms = x.internAtoms(names, XcbConnection::Deadline::fromNow());
        m_window = xcb_generate_id(x.raw());
        xcb_create_window(x.raw(), 0, m_window, x.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(x.raw(), m_window, atoms.value(0), XCB_CURRENT_TIME);
        m_held = atoms.value(0) != XCB_ATOM_NONE && x.sync(XcbConnection::Deadline::fromNow());
    }
    ~CompositorClaim()
    {
        xcb_destroy_window(m_x.raw(), m_window);
        m_x.sync(XcbConnection::Deadline::fromNow());
    }
    bool isHeld() const { return m_held; }

private:
    XcbConnection& m_x;
    xcb_window_t m_window = 0;
    bool m_held = false;
};

class ResizeOverlayDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs inside scripts/test-session";
        auto opened = XcbConnection::open();
        ASSERT_TRUE(opened);
        m_x = std::move(*opened);
    }

    /// The mapped input-only windows among the root's children: the divider strips, the only such windows a
    /// session shows.
    QList<StripWindow> strips()
    {
        QList<StripWindow> result;
        static constexpr std::array<const char*, 1> names{"_NET_WM_NAME"};
        const QList<xcb_atom_t> netWmName = m_x->internAtoms(names, XcbConnection::Deadline::fromNow());
        const auto tree = m_x->reply<xcb_query_tree_reply_t>(xcb_query_tree(m_x->raw(), m_x->root()),
                                                             XcbConnection::Deadline::fromNow());
        if (!tree || netWmName.value(0) == XCB_ATOM_NONE)
            return result;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const auto deadline = XcbConnection::Deadline::fromNow();
            const auto attributes = m_x->reply<xcb_get_window_attributes_reply_t>(
                xcb_get_window_attributes(m_x->raw(), children[i]), deadline);
            const auto geometry =
                m_x->reply<xcb_get_geometry_reply_t>(xcb_get_geometry(m_x->raw(), children[i]), deadline);
            if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE
                || attributes->_class != XCB_WINDOW_CLASS_INPUT_ONLY)
                continue;
            QByteArray name;
            for (const xcb_atom_t property : {xcb_atom_t(XCB_ATOM_WM_NAME), netWmName.value(0)}) {
                const auto value = m_x->reply<xcb_get_property_reply_t>(
                    xcb_get_property(m_x->raw(), 0, children[i], property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                    deadline);
                if (value)
                    name += QByteArray(static_cast<const char*>(xcb_get_property_value(value.get())),
                                       xcb_get_property_value_length(value.get()));
            }
            result.append({children[i], QRect(geometry->x, geometry->y, geometry->width, geometry->height), true,
                           bool(attributes->override_redirect), name});
        }
        return result;
    }

    /// Waits until the strips on screen stand at `frames`, in any order.
    bool waitForStrips(const QList<QRect>& frames)
    {
        return QTest::qWaitFor(
            [&] {
                const QList<StripWindow> shown = strips();
                if (shown.size() != frames.size())
                    return false;
                for (const StripWindow& strip : shown)
                    if (!frames.contains(strip.geometry))
                        return false;
                return true;
            },
            kResizeWaitMs);
    }

    std::unique_ptr<XcbConnection> m_x;
};

TEST_F(ResizeOverlayDisplayTest, PrimaryHeightIsTheTestScreens)
{
    EXPECT_EQ(windowkit::ScreenFrames::primaryHeight(), 900);
}

TEST_F(ResizeOverlayDisplayTest, StripsStandOverTheDividersOutsideTheWindowManagersCare)
{
    QWidget active;
    active.setObjectName(QStringLiteral("activeWindow"));
    active.resize(300, 200);
    active.show();
    active.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    const QString activeBefore = rootProperty("_NET_ACTIVE_WINDOW");
    ASSERT_FALSE(activeBefore.isEmpty());

    const std::vector<Zone> quarters{{0, 0, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}, {0, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}};
    ResizeOverlay overlay;
    overlay.present(workAreaGroupOf(quarters), GroupResizer::dividers(quarters), 8);
    // The vertical line at x 720 from y 25 to 900, the horizontal one at y 462.5 from x 0 to 1440; each 8 short of
    // its ends and 12 thick, the half pixel rounded away from zero.
    ASSERT_TRUE(waitForStrips({{714, 33, 12, 859}, {8, 457, 1424, 12}}));

    const QList<StripWindow> shown = strips();
    const QString clients = rootProperty("_NET_CLIENT_LIST");
    const auto listed = run(QVCTL_PATH, {QStringLiteral("windows"), QStringLiteral("list")});
    ASSERT_TRUE(listed);
    QList<qint64> listedIds;
    for (const QJsonValue& window : QJsonDocument::fromJson(listed->toUtf8()).array())
        listedIds.append(window.toObject().value(QStringLiteral("id")).toInteger());
    for (const StripWindow& strip : shown) {
        SCOPED_TRACE(strip.window);
        EXPECT_TRUE(strip.inputOnly);
        EXPECT_TRUE(strip.overrideRedirect);
        // As the suite's other input-only windows: a name would be an internal word that nothing shows but tools
        // that list X windows.
        EXPECT_TRUE(strip.name.isEmpty()) << strip.name.toStdString();
        EXPECT_FALSE(clients.contains(QStringLiteral("0x%1").arg(strip.window, 0, 16)));
        EXPECT_FALSE(listedIds.contains(qint64(strip.window)));
    }
    EXPECT_EQ(rootProperty("_NET_ACTIVE_WINDOW"), activeBefore);

    // Left and right over the vertical strip, up and down over the horizontal one.
    struct Case {
        const char* name;
        QPoint at;
        bool wide;
    };
    for (const Case& c : {Case{"vertical", {720, 200}, true}, Case{"horizontal", {300, 463}, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(xdotool({"mousemove", QString::number(c.at.x()), QString::number(c.at.y())}));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto cursor = CursorImage::current();
                return cursor && cursor->position == c.at
                       && (c.wide ? cursor->size.width() > cursor->size.height()
                                  : cursor->size.height() > cursor->size.width());
            },
            kResizeWaitMs));
    }

    overlay.dismiss();
    EXPECT_TRUE(waitForStrips({}));
}

TEST_F(ResizeOverlayDisplayTest, DragKeepsTheGrabOffset)
{
    const QString activeBefore = rootProperty("_NET_ACTIVE_WINDOW");
    const std::vector<Zone> halves{{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}};
    const std::vector<Divider> dividers = GroupResizer::dividers(halves);
    ResizeOverlay overlay;
    QSignalSpy moved(&overlay, &ResizeOverlay::dividerMoved);
    overlay.present(workAreaGroupOf(halves), dividers, 8);
    ASSERT_TRUE(waitForStrips({{714, 33, 12, 859}}));

    // Pressed 1 pixel right of the divider's line: every position asked for stays 1 pixel left of the pointer.
    ASSERT_TRUE(xdotool({"mousemove", "721", "400"}));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    ASSERT_TRUE(xdotool({"mousemove", "900", "400"}));
    ASSERT_TRUE(xdotool({"mousemove", "1000", "420"}));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    const double last = 0.5 + (1000.0 - 721) / 1440;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !moved.isEmpty() && std::abs(moved.last().at(1).toDouble() - last) < 1e-9; }, kResizeWaitMs));
    for (const QList<QVariant>& report : std::as_const(moved)) {
        const double position = report.at(1).toDouble();
        EXPECT_TRUE(std::abs(position - (0.5 + (900.0 - 721) / 1440)) < 1e-9 || std::abs(position - last) < 1e-9)
            << position;
        EXPECT_EQ(report.at(0).value<Divider>(), dividers.front());
    }

    // Released, a move asks for nothing; the next drag, pressed on the line itself, has no offset.
    const auto reports = moved.size();
    ASSERT_TRUE(xdotool({"mousemove", "1100", "420"}));
    ASSERT_TRUE(xdotool({"mousemove", "720", "400"}));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    ASSERT_TRUE(xdotool({"mousemove", "800", "400"}));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return moved.size() > reports; }, kResizeWaitMs));
    EXPECT_NEAR(moved.at(reports).at(1).toDouble(), 800.0 / 1440, 1e-9);
    EXPECT_EQ(rootProperty("_NET_ACTIVE_WINDOW"), activeBefore);
}

TEST_F(ResizeOverlayDisplayTest, WithACompositingManagerStripsAreTranslucentWindowsThatTakeThePointer)
{
    const QString activeBefore = rootProperty("_NET_ACTIVE_WINDOW");
    const CompositorClaim compositor(*m_x);
    ASSERT_TRUE(compositor.isHeld());
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return DividerPanel::presentationForDisplay() == DividerPanel::Presentation::translucentWindow; },
        kResizeWaitMs));

    const std::vector<Zone> halves{{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}};
    const std::vector<Divider> dividers = GroupResizer::dividers(halves);
    ResizeOverlay overlay;
    QSignalSpy moved(&overlay, &ResizeOverlay::dividerMoved);
    overlay.present(workAreaGroupOf(halves), dividers, 8);
    QWidget* panel = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("dividerPanel") && widget->isVisible())
            panel = widget;
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_EQ(panel->geometry(), QRect(714, 33, 12, 859));
    EXPECT_TRUE(strips().isEmpty()) << "no input-only window beside it";
    EXPECT_FALSE(rootProperty("_NET_CLIENT_LIST").contains(QStringLiteral("0x%1").arg(panel->winId(), 0, 16)));

    ASSERT_TRUE(xdotool({"mousemove", "721", "400"}));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    ASSERT_TRUE(xdotool({"mousemove", "900", "400"}));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    const double expected = 0.5 + (900.0 - 721) / 1440;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !moved.isEmpty() && std::abs(moved.last().at(1).toDouble() - expected) < 1e-9; }, kResizeWaitMs));
    EXPECT_EQ(rootProperty("_NET_ACTIVE_WINDOW"), activeBefore);
}

TEST_F(ResizeOverlayDisplayTest, ShownStripsFollowTheCompositingManagerAsItComesAndGoes)
{
    const auto visiblePanels = [] {
        QList<QWidget*> panels;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("dividerPanel") && widget->isVisible())
                panels.append(widget);
        return panels;
    };
    const auto inputOnly = [] {
        return DividerPanel::presentationForDisplay() == DividerPanel::Presentation::inputOnlyWindow;
    };
    ASSERT_TRUE(QTest::qWaitFor(inputOnly, kResizeWaitMs));
    const std::vector<Zone> halves{{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}};
    const std::vector<Divider> dividers = GroupResizer::dividers(halves);
    ResizeOverlay overlay;
    QSignalSpy moved(&overlay, &ResizeOverlay::dividerMoved);
    overlay.present(workAreaGroupOf(halves), dividers, 8);
    ASSERT_TRUE(waitForStrips({{714, 33, 12, 859}}));
    EXPECT_TRUE(visiblePanels().isEmpty());

    {
        // A manager arrives: the strip becomes the translucent window at the same frame, with no input-only
        // window left behind, and it still takes a drag.
        const CompositorClaim compositor(*m_x);
        ASSERT_TRUE(compositor.isHeld());
        ASSERT_TRUE(QTest::qWaitFor([&] { return visiblePanels().size() == 1 && strips().isEmpty(); }, kResizeWaitMs));
        QWidget* panel = visiblePanels().front();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        EXPECT_EQ(panel->geometry(), QRect(714, 33, 12, 859));
        ASSERT_TRUE(xdotool({"mousemove", "720", "400"}));
        ASSERT_TRUE(xdotool({"mousedown", "1"}));
        ASSERT_TRUE(xdotool({"mousemove", "800", "400"}));
        ASSERT_TRUE(xdotool({"mouseup", "1"}));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !moved.isEmpty() && std::abs(moved.last().at(1).toDouble() - 800.0 / 1440) < 1e-9; },
            kResizeWaitMs));
    }

    // It goes: the opaque window is hidden and the input-only strip stands again and takes the next drag.
    ASSERT_TRUE(QTest::qWaitFor(inputOnly, kResizeWaitMs));
    EXPECT_TRUE(waitForStrips({{714, 33, 12, 859}}));
    EXPECT_TRUE(visiblePanels().isEmpty());
    const auto reports = moved.size();
    ASSERT_TRUE(xdotool({"mousemove", "720", "400"}));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    ASSERT_TRUE(xdotool({"mousemove", "650", "400"}));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return moved.size() > reports; }, kResizeWaitMs));
    EXPECT_NEAR(moved.last().at(1).toDouble(), 650.0 / 1440, 1e-9);
}

}  // namespace
}  // namespace qv::snap
