// The layout strip and the preview off any display: geometry, hit tests, redraws and the dismissal rules.
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleCore/Foundation/L.h"
#include "Snap/Layout.h"
#include "Snap/LayoutPanel.h"
#include "Snap/LayoutStripView.h"
#include "Snap/SnapPreviewPanel.h"
#include "SnapPrinters.h"
#include "WindowKitX11/ScreenFrames.h"

namespace qv::snap {
namespace {

const QRectF kScreen(0, 25, 600, 575);

Layout layout(const QString& id, QList<Zone> zones)
{
    return Layout{id, id, {1, 1}, std::move(zones), false};
}

const Layout kHalves = layout(QStringLiteral("halves"), {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}});
// The second zone lies over the first one's right part.
const Layout kOverlapping = layout(QStringLiteral("overlap"), {{0, 0, 0.75, 1}, {0.5, 0, 0.5, 1}});
const Layout kWhole = layout(QStringLiteral("whole"), {{0, 0, 1, 1}});

/// Counts the strip's paints.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints() const
    {
        QCoreApplication::processEvents();
        return m_paints;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }

private:
    int m_paints = 0;
};

TEST(LayoutStripView, GeometryAtEachSize)
{
    struct Case {
        PanelSize size;
        qsizetype layouts;
        QSizeF content;
        QRectF secondMiniature;
        QRectF closeButton;
    };
    const Case cases[] = {
        {PanelSize::large, 3, {324, 84}, {114, 12, 96, 60}, {302, 6, 16, 16}},
        {PanelSize::large, 0, {120, 84}, {114, 12, 96, 60}, {98, 6, 16, 16}},
        {PanelSize::medium, 3, {243, 63}, {85.5, 9, 72, 45}, {226.5, 4.5, 12, 12}},
        {PanelSize::small, 3, {162, 42}, {57, 6, 48, 30}, {147, 3, 12, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.size));
        LayoutStripView strip;
        strip.setMetrics(LayoutStripMetrics(c.size));
        strip.setLayouts(QList<Layout>(c.layouts, kHalves));
        EXPECT_EQ(strip.stripSize(), c.content);
        EXPECT_TRUE(sameRect(strip.miniatureRect(1), c.secondMiniature));
        EXPECT_TRUE(sameRect(strip.closeButtonRect(), c.closeButton));
        EXPECT_EQ(strip.closeButton()->geometry(), c.closeButton.toAlignedRect());
        if (c.layouts > 0) {
            const QRectF m = strip.miniatureRect(1);
            EXPECT_TRUE(sameRect(strip.zoneRect(1, 1),
                                 QRectF(m.x() + m.width() / 2 + 1, m.y() + 1, m.width() / 2 - 2, m.height() - 2)));
        }
    }
}

TEST(LayoutStripView, HitTests)
{
    LayoutStripView strip;
    strip.setLayouts({kHalves, kOverlapping, kWhole});
    struct Case {
        const char* name;
        QPointF point;
        std::optional<qsizetype> layout;
        std::optional<PanelPresenting::ZoneHit> zone;
    };
    // Large: miniatures at x 12, 114, 216 (96 × 60 from y 12); the close button at (302, 6) 16 × 16.
    const Case cases[] = {
        {"left half of the first", {30, 40}, 0, PanelPresenting::ZoneHit{0, 0}},
        {"right half of the first", {90, 40}, 0, PanelPresenting::ZoneHit{0, 1}},
        {"within 1 of the shared edge", {59.5, 40}, 0, std::nullopt},
        {"within 1 of the miniature's top", {30, 12.5}, 0, std::nullopt},
        {"overlap: the first zone wins", {114 + 60, 40}, 1, PanelPresenting::ZoneHit{1, 0}},
        {"overlap: only the second", {114 + 85, 40}, 1, PanelPresenting::ZoneHit{1, 1}},
        {"the gap between miniatures", {111, 40}, std::nullopt, std::nullopt},
        {"the close button over the third miniature", {305, 15}, std::nullopt, std::nullopt},
        {"the third beside the button", {250, 40}, 2, PanelPresenting::ZoneHit{2, 0}},
        {"the padding", {5, 5}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strip.layoutIndexAt(c.point), c.layout);
        EXPECT_EQ(strip.zoneAt(c.point), c.zone);
    }
}

TEST(LayoutStripView, RedrawsOnlyWhenADrawnValueChanges)
{
    LayoutStripView strip;
    strip.resize(324, 84);
    strip.show();
    PaintCounter counter(&strip);
    strip.setLayouts({kHalves, kWhole});
    const int afterLayouts = counter.paints();
    EXPECT_GT(afterLayouts, 0);
    strip.setLayouts({kHalves, kWhole});
    strip.setActiveLayout(0);
    strip.setHighlightedZone(std::nullopt);
    strip.setMetrics(LayoutStripMetrics(PanelSize::large));
    EXPECT_EQ(counter.paints(), afterLayouts) << "nothing drawn changed";
    strip.setHighlightedZone(1);
    EXPECT_GT(counter.paints(), afterLayouts);
    const int afterZone = counter.paints();
    strip.setHighlightedZone(1);
    EXPECT_EQ(counter.paints(), afterZone);
}

TEST(LayoutStripView, HoverFollowsThePointerOnlyWhenTracking)
{
    LayoutStripView strip;
    strip.setLayouts({kHalves, kWhole});
    strip.resize(strip.stripSize().toSize());
    strip.show();
    QTest::mouseMove(&strip, QPoint(150, 40));
    EXPECT_EQ(strip.activeLayout(), 0) << "drag mode: the engine sets the highlight";
    strip.setTracksHover(true);
    QTest::mouseMove(&strip, QPoint(152, 41));
    EXPECT_EQ(strip.activeLayout(), 1);
    EXPECT_EQ(strip.highlightedZone(), std::optional<qsizetype>(0));
    // Over the close button the active layout stays and the zone highlight goes.
    QTest::mouseMove(&strip, strip.closeButtonRect().center().toPoint());
    EXPECT_EQ(strip.activeLayout(), 1);
    EXPECT_EQ(strip.highlightedZone(), std::nullopt);
}

class LayoutPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel.setZoneClickHandler([this](qsizetype l, qsizetype z) {
            clicks.append(QStringLiteral("%1/%2").arg(l).arg(z));
            visibleDuringReport = panel.isVisible();
        });
        panel.setDismissHandler([this] {
            ++dismissals;
            visibleDuringReport = panel.isVisible();
        });
    }
    // The offscreen platform says it cannot raise windows.
    test::LogCapture platformNotes;
    LayoutPanel panel;
    QStringList clicks;
    int dismissals = 0;
    bool visibleDuringReport = false;
};

TEST_F(LayoutPanelTest, StandsWhereThePlacementRulePutsItOnTheScreenItIsGiven)
{
    struct Case {
        PanelPosition position;
        QRect frame;
    };
    // Three large miniatures: 324 × 84, centred, 12 from the edge of the usable frame.
    for (const Case& c :
         {Case{PanelPosition::top, {138, 37, 324, 84}}, Case{PanelPosition::bottom, {138, 504, 324, 84}}}) {
        panel.setPanelAppearance({PanelSize::large, c.position});
        panel.showPanel({kHalves, kOverlapping, kWhole}, kScreen);
        EXPECT_TRUE(panel.isVisible());
        EXPECT_EQ(panel.geometry(), c.frame);
        EXPECT_EQ(LayoutPanel::frameOn({324, 84}, kScreen, c.position, 0).toRect(), c.frame)
            << "the bottom-up round trip is exact whatever the height";
        EXPECT_EQ(LayoutPanel::frameOn({324, 84}, kScreen, c.position, 1234.5).toRect(), c.frame);
    }
}

TEST_F(LayoutPanelTest, GlobalHitTestsAnswerOnlyWhileShown)
{
    const QPointF inFirstZone(138 + 30, 37 + 40);
    EXPECT_FALSE(panel.zoneAt(inFirstZone));
    EXPECT_FALSE(panel.contains(inFirstZone));
    panel.showPanel({kHalves, kWhole}, kScreen);
    const QRect frame = panel.geometry();
    const QPointF point(frame.x() + 30, frame.y() + 40);
    EXPECT_EQ(panel.zoneAt(point), (PanelPresenting::ZoneHit{0, 0}));
    EXPECT_EQ(panel.layoutIndexAt(point), std::optional<qsizetype>(0));
    EXPECT_TRUE(panel.contains(point));
    EXPECT_FALSE(panel.contains(QPointF(frame.right() + 2, frame.y() + 40)));
    panel.hidePanel();
    EXPECT_FALSE(panel.zoneAt(point));
    EXPECT_FALSE(panel.layoutIndexAt(point));
    EXPECT_FALSE(panel.contains(point));
}

TEST_F(LayoutPanelTest, ASizeChangeRedrawsAVisibleStripInItsFrameAndAPositionWaitsForTheNextShow)
{
    panel.showPanel({kHalves, kWhole}, kScreen);
    const QRect frame = panel.geometry();
    PaintCounter counter(panel.strip());
    const int before = counter.paints();
    panel.setPanelAppearance({PanelSize::small, PanelPosition::bottom});
    EXPECT_GT(counter.paints(), before);
    EXPECT_EQ(panel.geometry(), frame);
    EXPECT_EQ(panel.strip()->metrics().scale(), 0.5);
    panel.showPanel({kHalves, kWhole}, kScreen);
    EXPECT_EQ(panel.geometry().size(), QSize(2 * 6 + 2 * 48 + 3, 42));
    EXPECT_EQ(panel.geometry().bottom() + 1, 600 - 12);
}

TEST_F(LayoutPanelTest, HidingNeverReportsADismissalTheCloseButtonDoesAfterHiding)
{
    panel.showInteractivePanel({kHalves}, kScreen);
    panel.hidePanel();
    panel.showInteractivePanel({kHalves}, kScreen);
    panel.dismiss();
    EXPECT_EQ(dismissals, 0);
    panel.showInteractivePanel({kHalves}, kScreen);
    panel.strip()->closeButton()->click();
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(visibleDuringReport);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(LayoutPanelTest, AZoneClickIsReportedAndTheStripStays)
{
    panel.showPanel({kHalves, kWhole}, kScreen);
    QTest::mouseClick(panel.strip(), Qt::LeftButton, {}, QPoint(90, 40));
    QTest::mouseClick(panel.strip(), Qt::LeftButton, {}, QPoint(111, 40));  // between miniatures
    EXPECT_EQ(clicks, QStringList{QStringLiteral("0/1")});
    EXPECT_TRUE(visibleDuringReport);
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(LayoutPanelTest, EveryShowStartsWithTheFirstMiniatureActiveAndNoZone)
{
    panel.showPanel({kHalves, kWhole}, kScreen);
    panel.highlightLayout(1);
    panel.highlightZone(0);
    panel.highlightLayout(1);
    EXPECT_EQ(panel.strip()->highlightedZone(), std::nullopt) << "choosing a layout clears the zone";
    panel.highlightZone(0);
    panel.showPanel({kHalves}, kScreen);
    EXPECT_EQ(panel.strip()->activeLayout(), 0);
    EXPECT_EQ(panel.strip()->highlightedZone(), std::nullopt);
}

TEST_F(LayoutPanelTest, TheCloseButtonIsNamedAndTellsItsPurpose)
{
    QToolButton* close = panel.strip()->closeButton();
    EXPECT_EQ(close->objectName(), QStringLiteral("snap.panel.cancel"));
    EXPECT_FALSE(close->accessibleName().isEmpty());
    EXPECT_NE(close->accessibleName(), QStringLiteral("snap.panel.cancel")) << "the localized text, not the key";
}

// The panel and its strip are named for a screen reader in the suite's language, and again in the other one after a
// language change, since the panel lives as long as the module; their object names stay the identifiers.
TEST_F(LayoutPanelTest, ThePanelAndItsStripAreNamedInTheSuitesLanguage)
{
    const auto restore = qScopeGuard([] { L::setPreferredLanguage(std::nullopt); });
    for (const char* language : {"pt-BR", "en"}) {
        L::setPreferredLanguage(QString::fromLatin1(language));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&panel, &change);
        for (const auto& [widget, key, id] :
             {std::tuple<QWidget*, const char*, const char*>{&panel, "snap.panel.title", "snap.panel"},
              {panel.strip(), "snap.panel.strip", "snap.panel.strip"}}) {
            const QString name = L::string(QString::fromLatin1(key), QString::fromLatin1(language));
            EXPECT_NE(name, QString::fromLatin1(key)) << language;
            EXPECT_EQ(widget->accessibleName(), name) << language << ' ' << key;
            EXPECT_EQ(widget->objectName(), QString::fromLatin1(id));
        }
    }
}

// Screen readers see the strip as a list of its layouts: built-in ones named in the suite's language (again after a
// change of it), a custom one by the name its user gave, the active one alone selected; the close button after them.
TEST(LayoutStripAccessibility, ItemsAreTheLayoutsNamedAndTheActiveOneSelected)
{
    const auto restore = qScopeGuard([] { L::setPreferredLanguage(std::nullopt); });
    LayoutStripView strip;
    const QList<Layout>& catalog = Layout::factoryCatalog();
    Layout custom = catalog[1];
    custom.id = QStringLiteral("mine");
    custom.nameKey = QStringLiteral("Código & café");
    custom.isFactory = false;
    strip.setLayouts({catalog[0], custom, catalog[2]});
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&strip);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    for (const char* language : {"pt-BR", "en"}) {
        L::setPreferredLanguage(QString::fromLatin1(language));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&strip, &change);
        ASSERT_EQ(list->childCount(), 4) << language;
        const QStringList names{L::string(catalog[0].nameKey), custom.nameKey, L::string(catalog[2].nameKey)};
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* item = list->child(i);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->role(), QAccessible::ListItem);
            EXPECT_EQ(item->text(QAccessible::Name), names[i]) << language;
            EXPECT_EQ(list->indexOfChild(item), i);
        }
        EXPECT_EQ(list->child(3)->role(), QAccessible::Button);
        EXPECT_EQ(list->indexOfChild(list->child(3)), 3);
    }
    for (const qsizetype active : {qsizetype(0), qsizetype(2), qsizetype(1)}) {
        strip.setActiveLayout(active);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(list->child(i)->state().selectable);
            EXPECT_EQ(list->child(i)->state().selected, i == active) << active << ' ' << i;
        }
    }
    // Other layouts, other items.
    strip.setLayouts({catalog[3]});
    ASSERT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), L::string(catalog[3].nameKey));
}

TEST(SnapPreviewPanel, ShowsMovesAndHidesOnADegenerateFrame)
{
    test::LogCapture platformNotes;
    SnapPreviewPanel preview;
    EXPECT_FALSE(preview.isVisible());
    EXPECT_TRUE(preview.windowFlags().testFlag(Qt::WindowTransparentForInput));
    preview.showPreview({10, 30, 200, 100});
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(preview.geometry(), QRect(10, 30, 200, 100));
    preview.showPreview({20, 40, 300, 150});
    EXPECT_EQ(preview.geometry(), QRect(20, 40, 300, 150));
    for (const QRectF& degenerate : {QRectF(20, 40, 1, 150), QRectF(20, 40, 300, 1), QRectF(20, 40, 0, 0)}) {
        preview.showPreview({20, 40, 300, 150});
        preview.showPreview(degenerate);
        EXPECT_FALSE(preview.isVisible()) << degenerate.width() << "x" << degenerate.height();
    }
    preview.showPreview({20, 40, 300, 150});
    preview.hidePreview();
    EXPECT_FALSE(preview.isVisible());
}

// The snap preview, and a bare overlay panel, are read by human names that follow the suite's language; a panel
// that names itself (the layout panel) keeps its own name through the change.
TEST(SnapPreviewPanel, IsNamedInTheSuitesLanguageAsIsABareOverlayPanel)
{
    test::LogCapture platformNotes;
    const auto restore = qScopeGuard([] { L::setPreferredLanguage(std::nullopt); });
    SnapPreviewPanel preview;
    ui::OverlayPanel bare(ui::OverlayPanel::floatingLevel);
    LayoutPanel layouts;
    for (const char* language : {"pt-BR", "en"}) {
        L::setPreferredLanguage(QString::fromLatin1(language));
        for (QWidget* widget : std::initializer_list<QWidget*>{&preview, &bare, &layouts}) {
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(widget, &change);
        }
        for (const auto& [widget, key, id] :
             {std::tuple<QWidget*, const char*, const char*>{&preview, "snap.preview", "snap.preview"},
              {&bare, "overlay.panel", "overlayPanel"},
              {&layouts, "snap.panel.title", "snap.panel"}}) {
            const QString name = L::string(QString::fromLatin1(key), QString::fromLatin1(language));
            EXPECT_NE(name, QString::fromLatin1(key)) << language;
            EXPECT_EQ(widget->accessibleName(), name) << language << ' ' << key;
            EXPECT_EQ(widget->objectName(), QString::fromLatin1(id));
        }
    }
}

}  // namespace
}  // namespace qv::snap
