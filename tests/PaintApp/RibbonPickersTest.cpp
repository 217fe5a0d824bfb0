#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "../PaintCore/TestColors.h"
#include "Common/PaintCounter.h"
#include "PaintApp/RibbonColorsView.h"
#include "PaintApp/RibbonShapesGallery.h"
#include "PaintApp/RibbonSplitButton.h"
#include "PaintCore/RibbonLayout.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/RibbonFlatButton.h"

using namespace qv::paint;
using qv::paintapp::ColorWellButton;
using qv::paintapp::PaletteGridView;
using qv::paintapp::RibbonBrushMenu;
using qv::paintapp::RibbonColorsView;
using qv::paintapp::RibbonShapesGallery;

namespace {

using qv::test::red;
constexpr RGBA kSampleColour{1, 2, 3, 255};

using qv::test::PaintCounter;

// A press at a fractional position, as a pointer with sub-pixel resolution delivers it.
void press(QWidget* widget, QPointF position, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonPress, position, widget->mapToGlobal(position), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

bool accessiblePress(QAccessibleInterface* element)
{
    auto* actions = element ? element->actionInterface() : nullptr;
    if (!actions)
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

int alphaOf(QWidget* widget, QPoint at)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return qAlpha(image.pixel(at));
}

}  // namespace

TEST(RibbonPickersTest, PalettePicksOnThePressWithHalfOpenSwatches)
{
    struct Case {
        QPointF at;
        Qt::MouseButton button;
        ColorWell active;
        std::optional<RGBA> color;
        ColorWell well;
    };
    const QList<RGBA>& palette = RibbonLayout::paletteColors();
    const Case cases[] = {
        {{15.9, 5}, Qt::LeftButton, ColorWell::primary, palette[0], ColorWell::primary},
        {{16, 5}, Qt::LeftButton, ColorWell::primary, std::nullopt, ColorWell::primary},
        {{17, 5}, Qt::LeftButton, ColorWell::primary, std::nullopt, ColorWell::primary},
        {{18, 0}, Qt::LeftButton, ColorWell::primary, palette[1], ColorWell::primary},
        {{0, 15.99}, Qt::LeftButton, ColorWell::primary, palette[0], ColorWell::primary},
        {{0, 16}, Qt::LeftButton, ColorWell::primary, std::nullopt, ColorWell::primary},
        {{2 * 18 + 3, 18 + 3}, Qt::LeftButton, ColorWell::secondary, palette[12], ColorWell::secondary},
        {{2 * 18 + 3, 18 + 3}, Qt::RightButton, ColorWell::primary, palette[12], ColorWell::secondary},
        {{9 * 18 + 15.5, 3}, Qt::RightButton, ColorWell::secondary, palette[9], ColorWell::secondary},
        // Custom colours: three of them, so the fourth slot is empty.
        {{1, 37}, Qt::LeftButton, ColorWell::primary, kSampleColour, ColorWell::primary},
        {{2 * 18 + 15.9, 51.9}, Qt::LeftButton, ColorWell::primary, red, ColorWell::primary},
        {{3 * 18 + 1, 40}, Qt::LeftButton, ColorWell::primary, std::nullopt, ColorWell::primary},
        {{100, 51}, Qt::RightButton, ColorWell::primary, std::nullopt, ColorWell::primary},
    };
    ASSERT_EQ(palette[12], red);
    for (const Case& c : cases) {
        RibbonColorsView view;
        view.grid()->setCustom({kSampleColour, RGBA::white, red});
        view.setActiveWell(c.active);
        QSignalSpy picked(&view, &RibbonColorsView::colorPicked);
        press(view.grid(), c.at, c.button);
        if (!c.color) {
            EXPECT_EQ(picked.count(), 0) << c.at.x() << "," << c.at.y();
            continue;
        }
        ASSERT_EQ(picked.count(), 1) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(picked[0][0].value<RGBA>(), *c.color) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(picked[0][1].value<ColorWell>(), c.well);
    }
}

TEST(RibbonPickersTest, WellsReportClicksAndShowOnlyWhatIsPushed)
{
    RibbonColorsView view;
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy selected(&view, &RibbonColorsView::wellSelected);
    ColorWellButton* well2 = view.well(ColorWell::secondary);
    press(well2, {3, 3});
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].value<ColorWell>(), ColorWell::secondary);
    // The highlight waits for the next push.
    EXPECT_FALSE(well2->isActive());
    EXPECT_TRUE(accessiblePress(QAccessible::queryAccessibleInterface(view.well(ColorWell::primary))));
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected[1][0].value<ColorWell>(), ColorWell::primary);

    QCoreApplication::processEvents();
    PaintCounter counter;
    well2->installEventFilter(&counter);
    well2->set(red, true);
    well2->set(red, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    well2->set(red, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);

    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(well2);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Button);
    EXPECT_EQ(element->text(QAccessible::Name), qv::L::string(QStringLiteral("paint.ribbon.color2")));
    EXPECT_EQ(element->text(QAccessible::Value), qv::paintapp::describeColor(red));
    // The description is what a screen reader hears: Qt's bridge publishes no value text for a button.
    EXPECT_EQ(element->text(QAccessible::Description), qv::paintapp::describeColor(red));
    EXPECT_TRUE(element->state().selected);

    view.setGroupEnabled(false);
    press(well2, {3, 3});
    accessiblePress(element);
    EXPECT_EQ(selected.count(), 2);
    EXPECT_TRUE(element->state().disabled);
}

TEST(RibbonPickersTest, SwatchAccessibility)
{
    RibbonColorsView view;
    view.grid()->setCustom({kSampleColour, red});
    QAccessibleInterface* palette = QAccessible::queryAccessibleInterface(view.grid());
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->role(), QAccessible::Grouping);
    EXPECT_EQ(palette->text(QAccessible::Name), qv::L::string(QStringLiteral("paint.ribbon.palette")));
    ASSERT_EQ(palette->childCount(), 22);

    struct Case {
        int child;
        int number;
        RGBA color;
    };
    const QString swatch = qv::L::string(QStringLiteral("paint.ribbon.swatch"));
    for (const Case& c : {Case{0, 1, RibbonLayout::paletteColors()[0]}, Case{19, 20, RibbonLayout::paletteColors()[19]},
                          Case{20, 21, kSampleColour}, Case{21, 22, red}}) {
        QAccessibleInterface* child = palette->child(c.child);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->role(), QAccessible::Button);
        EXPECT_EQ(child->text(QAccessible::Name), swatch.arg(c.number));
        EXPECT_EQ(child->text(QAccessible::Value), qv::paintapp::describeColor(c.color));
        EXPECT_EQ(child->text(QAccessible::Description), qv::paintapp::describeColor(c.color));
        EXPECT_EQ(palette->indexOfChild(child), c.child);
    }
    EXPECT_NE(qv::paintapp::describeColor(RGBA{1, 2, 3, 255}), qv::paintapp::describeColor(RGBA{3, 2, 1, 255}));

    // A press sends the colour to the active well.
    view.setActiveWell(ColorWell::secondary);
    QSignalSpy picked(&view, &RibbonColorsView::colorPicked);
    EXPECT_TRUE(accessiblePress(palette->child(20)));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].value<RGBA>(), kSampleColour);
    EXPECT_EQ(picked[0][1].value<ColorWell>(), ColorWell::secondary);

    // An equal custom list keeps the children; another one rebuilds them.
    const QAccessible::Id kept = QAccessible::uniqueId(palette->child(21));
    view.grid()->setCustom({kSampleColour, red});
    EXPECT_EQ(QAccessible::uniqueId(palette->child(21)), kept);
    view.grid()->setCustom({red});
    ASSERT_EQ(palette->childCount(), 21);
    EXPECT_EQ(palette->child(20)->text(QAccessible::Value), qv::paintapp::describeColor(red));

    view.setGroupEnabled(false);
    EXPECT_TRUE(palette->child(3)->state().disabled);
    accessiblePress(palette->child(3));
    EXPECT_EQ(picked.count(), 1);
}

// The arrows walk the filled swatches in their rows of ten and stop at the edges and at empty custom slots.
TEST(RibbonPickersTest, ArrowsStepOverTheFilledSwatches)
{
    struct Case {
        int from;
        Qt::Key key;
        int swatches;
        int to;
    };
    const Case cases[] = {
        {0, Qt::Key_Right, 20, 1},  {0, Qt::Key_Left, 20, 0},   {0, Qt::Key_Up, 20, 0},      {0, Qt::Key_Down, 20, 10},
        {9, Qt::Key_Right, 20, 9},  {10, Qt::Key_Left, 20, 10}, {19, Qt::Key_Down, 20, 19},  {13, Qt::Key_Up, 20, 3},
        {12, Qt::Key_Down, 23, 22}, {13, Qt::Key_Down, 23, 13}, {22, Qt::Key_Right, 23, 22}, {22, Qt::Key_Up, 23, 12},
        {20, Qt::Key_Left, 30, 20}, {29, Qt::Key_Down, 30, 29}, {5, Qt::Key_Home, 20, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaletteGridView::step(c.from, c.key, c.swatches), c.to) << c.from << " key " << c.key;
}

// The keys pick as the buttons do: Return or Space for the active well, Shift for the secondary one; Return on a
// well makes it the active one and asks for the colour editor, Space only chooses it.
TEST(RibbonPickersTest, KeysPickSwatchesAndOpenAWellsChooser)
{
    const QList<RGBA>& palette = RibbonLayout::paletteColors();
    struct Case {
        QList<Qt::Key> moves;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<RGBA> color;
        ColorWell active;
        ColorWell well;
    };
    const Case cases[] = {
        {{}, Qt::Key_Return, Qt::NoModifier, palette[0], ColorWell::secondary, ColorWell::secondary},
        {{Qt::Key_Right, Qt::Key_Down},
         Qt::Key_Space,
         Qt::NoModifier,
         palette[11],
         ColorWell::primary,
         ColorWell::primary},
        {{Qt::Key_Down, Qt::Key_Down},
         Qt::Key_Enter,
         Qt::KeypadModifier,
         kSampleColour,
         ColorWell::primary,
         ColorWell::primary},
        {{Qt::Key_Right, Qt::Key_Right},
         Qt::Key_Return,
         Qt::ShiftModifier,
         palette[2],
         ColorWell::primary,
         ColorWell::secondary},
        {{Qt::Key_Right}, Qt::Key_Return, Qt::ControlModifier, std::nullopt, ColorWell::primary, ColorWell::primary},
    };
    for (const Case& c : cases) {
        RibbonColorsView view;
        view.grid()->setCustom({kSampleColour});
        view.setActiveWell(c.active);
        QSignalSpy picked(&view, &RibbonColorsView::colorPicked);
        for (const Qt::Key move : c.moves)
            QTest::keyClick(view.grid(), move);
        QTest::keyClick(view.grid(), c.key, c.modifiers);
        if (!c.color) {
            EXPECT_EQ(picked.count(), 0);
            continue;
        }
        ASSERT_EQ(picked.count(), 1) << c.key;
        EXPECT_EQ(picked[0][0].value<RGBA>(), *c.color) << c.key;
        EXPECT_EQ(picked[0][1].value<ColorWell>(), c.well) << c.key;
    }

    RibbonColorsView view;
    QSignalSpy selected(&view, &RibbonColorsView::wellSelected);
    QSignalSpy editor(&view, &RibbonColorsView::editColorsRequested);
    QTest::keyClick(view.well(ColorWell::secondary), Qt::Key_Return);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].value<ColorWell>(), ColorWell::secondary);
    EXPECT_EQ(editor.count(), 1);
    QTest::keyClick(view.well(ColorWell::primary), Qt::Key_Space);
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected[1][0].value<ColorWell>(), ColorWell::primary);
    EXPECT_EQ(editor.count(), 1);
    view.setGroupEnabled(false);
    QTest::keyClick(view.well(ColorWell::primary), Qt::Key_Return);
    QTest::keyClick(view.grid(), Qt::Key_Return);
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(editor.count(), 1);
}

TEST(RibbonPickersTest, EnablingTheWholeGroup)
{
    RibbonColorsView view;
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto controlsEnabled = [&view] {
        return QList<bool>{view.well(ColorWell::primary)->isWellEnabled(),
                           view.well(ColorWell::secondary)->isWellEnabled(),
                           view.grid()->isPaletteEnabled(),
                           view.editButton()->mainButton()->isEnabled(),
                           view.editButton()->arrowButton()->isEnabled(),
                           view.screenPickButton()->isEnabled()};
    };
    const QPoint colourSquare(10, 10);
    EXPECT_EQ(alphaOf(view.well(ColorWell::primary), colourSquare), 255);
    for (bool enabled : {false, false, true}) {
        view.setGroupEnabled(enabled);
        EXPECT_EQ(controlsEnabled(), QList<bool>(6, enabled));
        const int dimmed = alphaOf(view.well(ColorWell::primary), colourSquare);
        const int swatch = alphaOf(view.grid(), QPoint(5, 5));
        EXPECT_NEAR(dimmed, enabled ? 255 : 102, 1);
        EXPECT_NEAR(swatch, enabled ? 255 : 102, 1);
    }
    QSignalSpy picked(&view, &RibbonColorsView::colorPicked);
    view.setGroupEnabled(false);
    press(view.grid(), {5, 5});
    EXPECT_EQ(picked.count(), 0);
}

TEST(RibbonPickersTest, ButtonsReportTheirRequests)
{
    RibbonColorsView view;
    view.show();
    QSignalSpy edit(&view, &RibbonColorsView::editColorsRequested);
    QSignalSpy screen(&view, &RibbonColorsView::pickScreenColorRequested);
    QTest::mouseClick(view.editButton()->mainButton(), Qt::LeftButton);
    QTest::mouseClick(view.screenPickButton(), Qt::LeftButton);
    EXPECT_EQ(edit.count(), 1);
    EXPECT_EQ(screen.count(), 1);
    EXPECT_FALSE(view.screenPickButton()->accessibleName().isEmpty());
    EXPECT_EQ(view.screenPickButton()->size(), QSize(24, 22));
    EXPECT_EQ(view.grid()->size(), QSize(178, 52));
}

TEST(RibbonPickersTest, GalleryRowsAndClicks)
{
    RibbonShapesGallery gallery;
    gallery.show();
    const auto rows = gallery.grid()->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].size(), 8);
    EXPECT_EQ(rows[1].size(), 8);
    EXPECT_EQ(rows[2].size(), 7);
    EXPECT_EQ(rows[2].last(), gallery.grid()->button(ShapeKind::lightning));
    QCoreApplication::processEvents();
    EXPECT_EQ(gallery.grid()->size(), QSize(206, 70));
    EXPECT_EQ(rows[1][0]->geometry(), QRect(0, 24, 24, 22));

    QSignalSpy selected(&gallery, &RibbonShapesGallery::shapeSelected);
    auto* heart = gallery.grid()->button(ShapeKind::heart);
    QTest::mouseClick(heart, Qt::LeftButton);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].value<ShapeKind>(), ShapeKind::heart);
    EXPECT_FALSE(heart->isOn());
    gallery.setSelected(ShapeKind::heart);
    EXPECT_TRUE(heart->isOn());
    QTest::mouseClick(heart, Qt::LeftButton);
    EXPECT_TRUE(heart->isOn());
    gallery.setSelected(std::nullopt);
    for (ShapeKind shape : RibbonLayout::galleryShapes())
        EXPECT_FALSE(gallery.grid()->button(shape)->isOn());

    for (bool enabled : {false, true}) {
        gallery.setGalleryEnabled(enabled);
        for (ShapeKind shape : RibbonLayout::galleryShapes())
            EXPECT_EQ(gallery.grid()->button(shape)->isEnabled(), enabled);
    }
}

TEST(RibbonPickersTest, BrushMenu)
{
    struct Case {
        std::optional<BrushKind> selected;
        int ticked;
    };
    for (const Case& c : {Case{std::nullopt, -1}, Case{BrushKind::oil, 4}, Case{BrushKind::watercolor, 8}}) {
        const auto menu = RibbonBrushMenu::make(c.selected);
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 9);
        for (int i = 0; i < actions.size(); ++i) {
            const BrushKind kind = RibbonLayout::galleryBrushes()[i];
            EXPECT_EQ(actions[i]->isChecked(), i == c.ticked);
            EXPECT_EQ(actions[i]->text(), qv::L::string(titleKey(kind)));
            EXPECT_EQ(RibbonBrushMenu::kind(actions[i]), kind);
            EXPECT_FALSE(actions[i]->icon().isNull());
        }
    }
    EXPECT_EQ(RibbonBrushMenu::make(BrushKind::oil)->actions()[4]->data().toString(), QStringLiteral("oil"));
}
