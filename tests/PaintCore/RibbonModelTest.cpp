#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>

#include "PaintCore/ColorWell.h"
#include "PaintCore/PaintCommandState.h"
#include "PaintCore/PaintContextMenu.h"
#include "PaintCore/QuickAccessBar.h"
#include "PaintCore/RibbonLayout.h"
#include "PaintCore/RibbonState.h"
#include "QuorvelleCore/Foundation/L.h"

using namespace qv::paint;

namespace {

using C = PaintCommand;
using I = RibbonItem;

TEST(RibbonModelTest, TabsWellsAndGalleries)
{
    EXPECT_EQ(titleKey(RibbonTab::view), QStringLiteral("paint.ribbon.tab.view"));
    EXPECT_EQ(qv::enumFromString<RibbonTab>(u"home"), RibbonTab::home);
    EXPECT_FALSE(qv::enumFromString<RibbonTab>(u"Home").has_value());
    EXPECT_EQ(qv::json::decode<RibbonTab>(QJsonValue(QStringLiteral("file"))), RibbonTab::file);
    EXPECT_EQ(qv::json::encode(RibbonTab::view), QJsonValue(QStringLiteral("view")));
    EXPECT_FALSE(qv::enumFromString<RibbonGallery>(u"brush").has_value());
    EXPECT_EQ(titleKey(ColorWell::primary), QStringLiteral("paint.ribbon.color1"));
    EXPECT_EQ(titleKey(ColorWell::secondary), QStringLiteral("paint.ribbon.color2"));
}

TEST(RibbonModelTest, GroupsPerTab)
{
    EXPECT_TRUE(RibbonLayout::groups(RibbonTab::file).isEmpty());
    const auto home = RibbonLayout::groups(RibbonTab::home);
    ASSERT_EQ(home.size(), 7);
    const auto view = RibbonLayout::groups(RibbonTab::view);
    ASSERT_EQ(view.size(), 3);

    EXPECT_EQ(home[0], (RibbonGroup{QStringLiteral("paint.ribbon.group.clipboard"),
                                    {I::splitButton(C::paste, {C::paste, C::pasteFrom}), I::button(C::cut),
                                     I::button(C::copy)}}));
    EXPECT_EQ(home[1].items[0],
              I::splitButton(C::selectRectangle,
                             {C::selectRectangle, C::selectFreeform, std::nullopt, C::selectAll, C::invertSelection,
                              C::deleteSelection, std::nullopt, C::transparentSelection}));
    EXPECT_EQ(home[1].items[3],
              I::menuButton(QStringLiteral("paint.ribbon.rotate"), {C::rotateRight, C::rotateLeft, C::rotate180,
                                                                    std::nullopt, C::flipVertical, C::flipHorizontal}));
    EXPECT_EQ(home[2].items,
              (QList<I>{I::toolPicker({PaintToolKind::pencil, PaintToolKind::fill, PaintToolKind::text,
                                       PaintToolKind::eraser, PaintToolKind::eyedropper, PaintToolKind::magnifier})}));
    EXPECT_EQ(home[4].items, (QList<I>{I::galleryOf(RibbonGallery::shapes), I::of(I::Kind::outlinePicker),
                                       I::of(I::Kind::fillPicker)}));
    EXPECT_EQ(view[1], (RibbonGroup{QStringLiteral("paint.ribbon.group.showHide"),
                                    {I::button(C::rulers), I::button(C::gridLines), I::button(C::gridSnap),
                                     I::button(C::statusBar), I::of(I::Kind::gridSpacing)}}));

    QStringList keys;
    for (const auto& tab : {home, view})
        for (const RibbonGroup& g : tab)
            keys.append(g.titleKey);
    EXPECT_EQ(keys, (QStringList{"paint.ribbon.group.clipboard", "paint.ribbon.group.image", "paint.ribbon.group.tools",
                                 "paint.ribbon.group.brushes", "paint.ribbon.group.shapes", "paint.ribbon.group.size",
                                 "paint.ribbon.group.colors", "paint.ribbon.group.zoom", "paint.ribbon.group.showHide",
                                 "paint.ribbon.group.display"}));

    QList<I> large;
    for (const auto& tab : {home, view})
        for (const RibbonGroup& g : tab)
            for (const I& item : g.items)
                if (item.isLarge())
                    large.append(item);
    EXPECT_EQ(large, (QList<I>{home[0].items[0], home[1].items[0], I::galleryOf(RibbonGallery::brushes),
                               I::of(I::Kind::sizePicker), I::button(C::zoomIn), I::button(C::zoomOut),
                               I::button(C::zoomNormal), I::button(C::zoomFit), I::button(C::fullScreen)}));
}

TEST(RibbonModelTest, MenusAndChoices)
{
    EXPECT_EQ(RibbonLayout::saveAsFormats(ImageEncoders{}), (QList<C>{C::saveAsPNG, C::saveAsJPEG, C::saveAsBMP}));
    EXPECT_EQ(RibbonLayout::saveAsFormats(ImageEncoders{true, false}),
              (QList<C>{C::saveAsPNG, C::saveAsJPEG, C::saveAsBMP, C::saveAsGIF}));
    const auto& file = RibbonLayout::fileMenu();
    ASSERT_EQ(file.size(), 13);
    EXPECT_EQ(file.count(std::nullopt), 4);
    for (C c : {C::saveAsPNG, C::saveAsJPEG, C::saveAsBMP, C::saveAsGIF})
        EXPECT_FALSE(file.contains(c));
    EXPECT_EQ(RibbonLayout::printMenu(), (QList<C>{C::print, C::pageSetup, C::printPreview}));

    EXPECT_EQ(RibbonLayout::thicknesses(PaintToolKind::pencil), (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(RibbonLayout::thicknessRange(PaintToolKind::pencil), (RibbonLayout::IntRange{1, 4}));
    EXPECT_EQ(RibbonLayout::thicknesses(PaintToolKind::brush), (QList<qint64>{1, 2, 3, 4, 5, 6, 8, 10, 12, 16}));
    EXPECT_EQ(RibbonLayout::thicknessRange(PaintToolKind::brush), (RibbonLayout::IntRange{1, 100}));

    EXPECT_EQ(RibbonLayout::brushTips().size(), 9);
    EXPECT_EQ(RibbonLayout::brushTips().last(), BrushTip::backslash);
    EXPECT_EQ(RibbonLayout::galleryBrushes().size(), 9);
    EXPECT_EQ(RibbonLayout::galleryShapes().size(), 23);
    EXPECT_EQ(RibbonLayout::galleryColumns(), 8);
    EXPECT_FALSE(RibbonLayout::galleryHasOverflow());
    ASSERT_EQ(RibbonLayout::paletteColors().size(), 20);
    EXPECT_EQ(RibbonLayout::paletteColors()[8], (RGBA{128, 128, 64, 255}));
    EXPECT_EQ(RibbonLayout::paletteColors()[18], (RGBA{255, 255, 128, 255}));
}

TEST(RibbonModelTest, FitsSymbols)
{
    struct Case {
        const char* name;
        RibbonLayout::Extent measured;
        double box, pointSize;
        std::optional<double> expected;
    };
    const std::array<Case, 7> cases{{
        {"scaled down to half points", {20, 30}, 24, 18, 14.0},
        {"already fits", {20, 30}, 30, 18, std::nullopt},
        {"never below 1", {40, 10}, 2, 18, 1.0},
        {"at least half a point smaller", {18.5, 10}, 18, 18, 17.5},
        {"nothing measured", {0, 0}, 10, 18, std::nullopt},
        {"tiny point size", {40, 40}, 10, 1, std::nullopt},
        {"not a number", {qQNaN(), qQNaN()}, 10, 18, std::nullopt},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RibbonLayout::fittedSymbolPointSize(c.measured, c.box, c.pointSize), c.expected);
    }
}

TEST(RibbonModelTest, StateTogglesAndPickers)
{
    const RibbonState s;
    EXPECT_EQ(s.isOn(C::statusBar), true);
    for (C c : {C::transparentSelection, C::rulers, C::gridLines, C::gridSnap})
        EXPECT_EQ(s.isOn(c), false);
    EXPECT_EQ(s.isOn(C::quit), std::nullopt);
    EXPECT_EQ(s.color1, RGBA::black);
    EXPECT_EQ(s.color2, RGBA::white);
    EXPECT_EQ(s.command, PaintCommandState());
    EXPECT_EQ(RibbonState::isOn(C::gridSnap, false, false, false, false, true), true);
    EXPECT_EQ(RibbonState::isOn(C::gridLines, true, true, false, true, true), false);

    EXPECT_EQ(RibbonState::shapeFill(true, true), ShapeFill::filledWithSecondary);
    EXPECT_EQ(RibbonState::shapeFill(false, true), ShapeFill::interiorOnly);
    EXPECT_EQ(RibbonState::shapeFill(true, false), ShapeFill::outline);
    EXPECT_EQ(RibbonState::shapeFill(false, false), ShapeFill::outline);
    EXPECT_EQ(RibbonState::pickers(RibbonState::shapeFill(false, false)), (RibbonState::Pickers{true, false}));
    for (ShapeFill fill : {ShapeFill::outline, ShapeFill::interiorOnly, ShapeFill::filledWithSecondary}) {
        const auto p = RibbonState::pickers(fill);
        EXPECT_EQ(RibbonState::shapeFill(p.outline, p.fill), fill);
    }
}

TEST(QuickAccessBarTest, EnablingFollowsTextEditorWhileOpen)
{
    using TE = QuickAccessBar::TextEditorState;
    PaintCommandState clean;
    PaintCommandState undoable;
    undoable.canUndo = true;
    PaintCommandState busy = undoable;
    busy.isBusy = true;

    EXPECT_EQ(QuickAccessBar::commands(), (QList<C>{C::save, C::undo, C::redo}));
    EXPECT_TRUE(QuickAccessBar::isEnabled(C::undo, clean, TE{true, false}));
    EXPECT_FALSE(QuickAccessBar::isEnabled(C::undo, undoable, TE{false, true}));
    EXPECT_TRUE(QuickAccessBar::isEnabled(C::redo, clean, TE{false, true}));
    EXPECT_TRUE(QuickAccessBar::isEnabled(C::undo, undoable, std::nullopt));
    EXPECT_FALSE(QuickAccessBar::isEnabled(C::redo, undoable, std::nullopt));
    EXPECT_TRUE(QuickAccessBar::isEnabled(C::save, clean, TE{}));
    EXPECT_FALSE(QuickAccessBar::isEnabled(C::undo, busy, TE{true, true}));
    EXPECT_FALSE(QuickAccessBar::isEnabled(C::save, busy, std::nullopt));
    EXPECT_FALSE(QuickAccessBar::isEnabled(C::open, clean, std::nullopt));
}

TEST(QuickAccessBarTest, ShortcutLabelsAndToolTips)
{
    const qv::ShortcutPolicy commandKey{qv::ModifierCombo::command, qv::TwinRule::universalFive};
    const qv::ShortcutPolicy control{qv::ModifierCombo::control, qv::TwinRule::commandEverywhere};
    EXPECT_EQ(QuickAccessBar::toolTip(QStringLiteral("Save"), C::save, commandKey), QStringLiteral("Save (⌘S)"));
    EXPECT_EQ(QuickAccessBar::toolTip(QStringLiteral("Redo"), C::redo, commandKey), QStringLiteral("Redo (⇧⌘Z)"));
    EXPECT_EQ(QuickAccessBar::toolTip(QStringLiteral("Redo"), C::redo, control), QStringLiteral("Redo (⌃Y)"));
    EXPECT_EQ(QuickAccessBar::toolTip(QStringLiteral("Crop"), C::crop, commandKey), QStringLiteral("Crop"));
    EXPECT_EQ(QuickAccessBar::shortcut(C::crop, commandKey), std::nullopt);
    EXPECT_EQ(QuickAccessBar::label(
                  {QStringLiteral("s"), qv::ModifierCombo{qv::ModifierCombo::shift, qv::ModifierCombo::control}}),
              QStringLiteral("⌃⇧S"));
}

// Every title key the commands, menus and ribbon hand out has a text in both tables.
TEST(RibbonModelTest, KeysHandedOutExistInBothTables)
{
    QSet<QString> used;
    for (C c : qv::allCases<C>()) {
        used.insert(titleKey(c));
        used.insert(PaintContextMenu::titleKey(c));
    }
    for (RibbonTab tab : qv::allCases<RibbonTab>()) {
        used.insert(titleKey(tab));
        for (const RibbonGroup& g : RibbonLayout::groups(tab)) {
            used.insert(g.titleKey);
            for (const I& item : g.items)
                if (!item.titleKey.isEmpty())
                    used.insert(item.titleKey);
        }
    }
    for (ColorWell well : qv::allCases<ColorWell>())
        used.insert(titleKey(well));
    PaintCommandState selection;
    selection.hasSelection = true;
    for (const auto& item : PaintContextMenu::items(selection))
        if (const auto* submenu = std::get_if<PaintContextMenu::Submenu>(&item))
            used.insert(submenu->titleKey);

    const QSet<QString> pt = qv::L::allKeys(qv::L::bundle(), QStringLiteral("pt-BR"));
    const QSet<QString> en = qv::L::allKeys(qv::L::bundle(), QStringLiteral("en"));
    ASSERT_FALSE(en.isEmpty());
    for (const QString& key : used) {
        EXPECT_TRUE(pt.contains(key)) << "pt-BR lacks " << qPrintable(key);
        EXPECT_TRUE(en.contains(key)) << "en lacks " << qPrintable(key);
    }
}

}  // namespace
