// Divider strips off any display: how presenting lays out, reuses, hides and closes panels, and how a drag reads.
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleCore/Foundation/L.h"
#include "Snap/GroupResizer.h"
#include "Snap/ResizeOverlay.h"

namespace qv::snap {
namespace {

/// Not the primary screen's own rectangle, so that a strip left in the bottom-up space would stand elsewhere.
const QRectF kGroupScreen(0, 25, 600, 575);

SnapGroup groupOf(const std::vector<Zone>& zones, const QRectF& screen = kGroupScreen)
{
    SnapGroup group{1, QStringLiteral("custom"), screen, {}, false};
    for (std::size_t i = 0; i < zones.size(); ++i)
        group.members.push_back({windowkit::WindowHandle(quint32(100 + i), 42), zones[i]});
    return group;
}

std::vector<Zone> columns(int count)
{
    std::vector<Zone> zones;
    for (int i = 0; i < count; ++i)
        zones.push_back({double(i) / count, 0, 1.0 / count, 1});
    return zones;
}

QList<QWidget*> panels()
{
    // Closed panels go at the next turn of the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QWidget*> result;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("dividerPanel"))
            result.append(widget);
    return result;
}

/// The frames of the panels on screen, in window space.
QList<QRect> shownFrames()
{
    QList<QRect> frames;
    for (QWidget* panel : panels())
        if (panel->isVisible())
            frames.append(panel->geometry());
    std::sort(frames.begin(), frames.end(),
              [](const QRect& a, const QRect& b) { return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y()); });
    return frames;
}

/// A pointer event at a global position, as the server reports it to the widget holding the grab.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class ResizeOverlayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(panels().isEmpty()) << "a panel outlived its test"; }
    void TearDown() override
    {
        for (QWidget* panel : panels())
            delete panel;
    }

    // The offscreen platform says it cannot raise windows.
    test::LogCapture m_platformNotes;
};

TEST_F(ResizeOverlayTest, PresentGrowsShrinksAndHidesPanels)
{
    // A column of two narrow zones beside a wide one: the horizontal strip between the two is no longer than its
    // margins. Surplus panels close; hiding keeps them.
    const std::vector<Zone> narrowColumn{{0, 0, 0.05, 0.5}, {0, 0.5, 0.05, 0.5}, {0.05, 0, 0.95, 1}};
    struct Step {
        const char* name;
        SnapGroup group;
        double margin;
        QList<QRect> shown;
        qsizetype panelCount;
    };
    const Step steps[] = {
        {"five dividers",
         groupOf(columns(6)),
         10,
         {{94, 35, 12, 555}, {194, 35, 12, 555}, {294, 35, 12, 555}, {394, 35, 12, 555}, {494, 35, 12, 555}},
         5},
        {"three after five close the last two",
         groupOf(columns(4)),
         10,
         {{144, 35, 12, 555}, {294, 35, 12, 555}, {444, 35, 12, 555}},
         3},
        {"a strip no longer than its margins is hidden", groupOf(narrowColumn), 20, {{24, 45, 12, 535}}, 2},
        {"no dividers only hides", groupOf({{0, 0, 1, 1}}), 10, {}, 2},
        {"a group screen without extent only hides", groupOf(columns(2), QRectF(0, 25, 0, 575)), 10, {}, 2},
        {"one divider closes the second panel", groupOf(columns(2)), 10, {{294, 35, 12, 555}}, 1},
    };
    ResizeOverlay overlay(true);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::vector<Zone> zones;
        for (const SnapMember& member : step.group.members)
            zones.push_back(member.zone);
        overlay.present(step.group, GroupResizer::dividers(zones), step.margin);
        EXPECT_EQ(shownFrames(), step.shown);
        EXPECT_EQ(panels().size(), step.panelCount);
    }
}

TEST_F(ResizeOverlayTest, DismissKeepsPanelsAndCloseEndsThem)
{
    const SnapGroup quarters =
        groupOf({{0, 0, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}, {0, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}});
    const std::vector<Divider> dividers = GroupResizer::dividers(
        std::vector<Zone>{{0, 0, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}, {0, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}});
    const QList<QRect> expected{{10, 307, 580, 12}, {294, 35, 12, 555}};
    ResizeOverlay overlay(true);
    overlay.present(quarters, dividers, 10);
    ASSERT_EQ(shownFrames(), expected);
    QList<QPointer<QWidget>> before;
    for (QWidget* panel : panels())
        before.append(panel);

    overlay.dismiss();
    EXPECT_TRUE(shownFrames().isEmpty());
    overlay.present(quarters, dividers, 10);
    EXPECT_EQ(shownFrames(), expected);
    for (const QPointer<QWidget>& panel : before)
        EXPECT_TRUE(panel && panel->isVisible()) << "the same panels come back";

    overlay.close();
    EXPECT_TRUE(panels().isEmpty());
    for (const QPointer<QWidget>& panel : before)
        EXPECT_FALSE(panel);
    overlay.present(quarters, dividers, 10);
    EXPECT_EQ(shownFrames(), expected) << "a closed overlay presents afresh";
}

TEST_F(ResizeOverlayTest, PanelsThatDoNotOrderFrontAreLaidOutButNeverShown)
{
    ResizeOverlay overlay(false);
    overlay.present(groupOf(columns(3)), GroupResizer::dividers(columns(3)), 10);
    const QList<QWidget*> laidOut = panels();
    ASSERT_EQ(laidOut.size(), 2);
    QList<QRect> frames;
    for (QWidget* panel : laidOut) {
        EXPECT_FALSE(panel->isVisible());
        frames.append(panel->geometry());
    }
    std::sort(frames.begin(), frames.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    EXPECT_EQ(frames, (QList<QRect>{{194, 35, 12, 555}, {394, 35, 12, 555}}));
}

TEST_F(ResizeOverlayTest, DragKeepsTheGrabOffsetAndShowsTheResizeCursor)
{
    struct Case {
        const char* name;
        std::vector<Zone> zones;
        Qt::CursorShape cursor;
        /// Where the press lands in the strip, and how far the pointer then goes, in window pixels.
        QPoint press;
        QPoint travel;
        /// The positions asked for: the divider's own plus the travel as a fraction of the group's screen.
        double expected;
    };
    const Case cases[] = {
        // 1 pixel right of the divider's line (the strip is 12 wide, centred on it).
        {"vertical", columns(2), Qt::SizeHorCursor, QPoint(7, 100), QPoint(60, 0), 0.5 + 60.0 / 600},
        {"horizontal",
         {{0, 0, 1, 0.5}, {0, 0.5, 1, 0.5}},
         Qt::SizeVerCursor,
         QPoint(100, 2),
         QPoint(0, -115),
         0.5 - 115.0 / 575},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResizeOverlay overlay(true);
        QSignalSpy moved(&overlay, &ResizeOverlay::dividerMoved);
        const std::vector<Divider> dividers = GroupResizer::dividers(c.zones);
        ASSERT_EQ(dividers.size(), 1u);
        overlay.present(groupOf(c.zones), dividers, 10);
        const QList<QWidget*> shown = panels();
        ASSERT_EQ(shown.size(), 1);
        auto* strip = shown.first()->findChild<QWidget*>(QStringLiteral("dividerStrip"));
        ASSERT_TRUE(strip);
        EXPECT_EQ(strip->cursor().shape(), c.cursor);
        EXPECT_FALSE(strip->accessibleName().isEmpty());

        const QPoint press = strip->mapToGlobal(c.press);
        sendMouse(strip, QEvent::MouseButtonPress, press, Qt::LeftButton);
        sendMouse(strip, QEvent::MouseMove, press + c.travel, Qt::LeftButton);
        sendMouse(strip, QEvent::MouseButtonRelease, press + c.travel, Qt::NoButton);
        ASSERT_EQ(moved.size(), 1);
        EXPECT_EQ(moved.first().at(0).value<Divider>(), dividers.front());
        EXPECT_NEAR(moved.first().at(1).toDouble(), c.expected, 1e-9);

        // Without a press nothing is asked for.
        sendMouse(strip, QEvent::MouseMove, press, Qt::NoButton);
        EXPECT_EQ(moved.size(), 1);
        overlay.close();
    }
}

// The divider panel and its strip are read by human names in the suite's language, and again in the other one after a
// language change, since the overlay lives as long as its group; their object names stay the identifiers.
TEST(ResizeOverlayNames, ThePanelAndItsStripAreNamedInTheSuitesLanguage)
{
    test::LogCapture platformNotes;
    const auto restore = qScopeGuard([] { L::setPreferredLanguage(std::nullopt); });
    ResizeOverlay overlay(true);
    const std::vector<Zone> zones = columns(2);
    overlay.present(groupOf(zones), GroupResizer::dividers(zones), 10);
    const QList<QWidget*> shown = panels();
    ASSERT_EQ(shown.size(), 1);
    QWidget* panel = shown.first();
    auto* strip = panel->findChild<QWidget*>(QStringLiteral("dividerStrip"));
    ASSERT_TRUE(strip);
    for (const char* language : {"pt-BR", "en"}) {
        L::setPreferredLanguage(QString::fromLatin1(language));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(panel, &change);
        for (const auto& [widget, key] :
             {std::pair<QWidget*, const char*>{panel, "snap.divider.panel"}, {strip, "snap.divider.strip"}}) {
            const QString name = L::string(QString::fromLatin1(key), QString::fromLatin1(language));
            EXPECT_NE(name, QString::fromLatin1(key)) << language;
            EXPECT_EQ(widget->accessibleName(), name) << language << ' ' << key;
        }
    }
    EXPECT_EQ(panel->objectName(), QStringLiteral("dividerPanel"));
    EXPECT_EQ(strip->objectName(), QStringLiteral("dividerStrip"));
}

}  // namespace
}  // namespace qv::snap
