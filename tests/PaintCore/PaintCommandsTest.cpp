#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>

#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintCommandState.h"
#include "PaintCore/PaintContextMenu.h"

using namespace qv::paint;

namespace {

using C = PaintCommand;
using Menu = PaintContextMenu;

TEST(PaintCommandTest, NamesKeysSymbolsAndToggles)
{
    const auto all = qv::allCases<PaintCommand>();
    ASSERT_EQ(all.size(), 47u);
    EXPECT_EQ(all.front(), C::newDocument);
    EXPECT_EQ(all.back(), C::gridSnap);
    for (PaintCommand c : all) {
        SCOPED_TRACE(qv::rawString(c).toStdString());
        EXPECT_EQ(qv::enumFromString<PaintCommand>(qv::rawString(c)), c);
        EXPECT_EQ(titleKey(c), QString(QStringLiteral("paint.command.") + qv::rawString(c)));
        EXPECT_EQ(symbolName(c).has_value(), c != C::transparentSelection);
    }
    EXPECT_EQ(qv::rawString(C::saveAsPNG), QStringLiteral("saveAsPNG"));
    EXPECT_FALSE(qv::enumFromString<PaintCommand>(u"SaveAs").has_value());
    EXPECT_EQ(symbolName(C::saveAsGIF), symbolName(C::saveAs));
    EXPECT_EQ(symbolName(C::rotate180), QStringLiteral("arrow.2.squarepath"));
    EXPECT_EQ(symbolName(C::gridSnap), QStringLiteral("dot.squareshape.split.2x2"));

    QList<PaintCommand> toggles;
    for (PaintCommand c : all)
        if (isToggle(c))
            toggles.append(c);
    EXPECT_EQ(toggles,
              (QList<PaintCommand>{C::transparentSelection, C::rulers, C::gridLines, C::statusBar, C::gridSnap}));
}

struct EnablingCase {
    const char* name;
    std::function<void(PaintCommandState&)> state;
    ImageEncoders encoders;
    QList<PaintCommand> disabled;
};

TEST(PaintCommandTest, EnablesByState)
{
    const ImageEncoders none{};
    const QList<PaintCommand> byDefault{
        C::saveAsGIF,       C::clearRecentFiles, C::undo, C::redo, C::paste, C::cut, C::copy,
        C::invertSelection, C::deleteSelection,  C::crop};
    const std::array<EnablingCase, 8> cases{{
        {"default state", [](auto&) {}, none, byDefault},
        {"GIF writable",
         [](auto&) {},
         ImageEncoders{true, false},
         {C::clearRecentFiles, C::undo, C::redo, C::paste, C::cut, C::copy, C::invertSelection, C::deleteSelection,
          C::crop}},
        {"everything available",
         [](auto& s) { s = {true, true, true, false, true, ZoomLevel::normal(), true}; },
         ImageEncoders{true, true},
         {}},
        {"highest zoom", [](auto& s) { s.zoom = ZoomLevel{16000}; }, none, byDefault + QList{C::zoomIn}},
        {"lowest preset", [](auto& s) { s.zoom = ZoomLevel{125}; }, none, byDefault + QList{C::zoomOut}},
        {"below the presets", [](auto& s) { s.zoom = ZoomLevel{100}; }, none, byDefault},
        {"between presets", [](auto& s) { s.zoom = ZoomLevel{110}; }, none, byDefault},
        {"busy",
         [](auto& s) { s = {true, true, true, true, true, ZoomLevel::normal(), true}; },
         ImageEncoders{true, true},
         {}},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintCommandState state;
        c.state(state);
        for (PaintCommand command : qv::allCases<PaintCommand>()) {
            SCOPED_TRACE(qv::rawString(command).toStdString());
            const bool expected = state.isBusy ? command == C::quit : !c.disabled.contains(command);
            EXPECT_EQ(isEnabled(command, state, c.encoders), expected);
        }
    }
}

TEST(PaintCommandTest, AsksTheSystemsEncodersForTheGIFItemAlone)
{
    // Asking loads image plugins and the HEIF library: the window's first state push must not ask it.
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "busy" : "idle");
        std::atomic<int> probes{0};
        ImageEncoders::setSystemProbe([&probes] {
            ++probes;
            return ImageEncoders{true, false};
        });
        PaintCommandState state;
        state.isBusy = busy;
        for (PaintCommand command : qv::allCases<PaintCommand>()) {
            if (command == C::saveAsGIF)
                continue;
            SCOPED_TRACE(qv::rawString(command).toStdString());
            EXPECT_EQ(isEnabled(command, state), isEnabled(command, state, ImageEncoders{true, true}));
        }
        EXPECT_EQ(probes.load(), 0);
        EXPECT_EQ(isEnabled(C::saveAsGIF, state), !busy);
        EXPECT_EQ(probes.load(), busy ? 0 : 1);
        ImageEncoders::setSystem({});
    }
}

using Item = Menu::Item;
const Item separator = Menu::Separator{};
Item entry(PaintCommand c)
{
    return Menu::Entry{c};
}
const Item rotate = Menu::Submenu{QStringLiteral("paint.ribbon.rotate"), {C::rotateRight, C::rotateLeft, C::rotate180}};
const Item flip = Menu::Submenu{QStringLiteral("paint.context.flip"), {C::flipVertical, C::flipHorizontal}};

struct MenuCase {
    const char* name;
    PaintCommandState state;
    QList<Item> items;
};

TEST(PaintContextMenuTest, KeepsEnabledEntriesAndTidySeparators)
{
    PaintCommandState selection;
    selection.hasSelection = true;
    PaintCommandState everything = selection;
    everything.hasPasteboardImage = true;
    PaintCommandState pasteOnly;
    pasteOnly.hasPasteboardImage = true;
    PaintCommandState busy = everything;
    busy.isBusy = true;
    PaintCommandState busyClean;
    busyClean.isBusy = true;

    const std::array<MenuCase, 6> cases{{
        {"default", {}, {entry(C::selectAll), separator, entry(C::imageProperties)}},
        {"pasteboard image", pasteOnly, {entry(C::paste), entry(C::selectAll), separator, entry(C::imageProperties)}},
        {"selection",
         selection,
         {entry(C::cut), entry(C::copy), separator, entry(C::crop), entry(C::invertSelection),
          entry(C::deleteSelection), separator, entry(C::resize), rotate, flip}},
        {"selection and pasteboard image",
         everything,
         {entry(C::cut), entry(C::copy), entry(C::paste), separator, entry(C::crop), entry(C::invertSelection),
          entry(C::deleteSelection), separator, entry(C::resize), rotate, flip}},
        {"busy with a selection", busy, {}},
        {"busy without a selection", busyClean, {}},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Menu::items(c.state), c.items);
    }

    EXPECT_EQ(Menu::commands(selection),
              (QList<PaintCommand>{C::cut, C::copy, C::crop, C::invertSelection, C::deleteSelection, C::resize,
                                   C::rotateRight, C::rotateLeft, C::rotate180, C::flipVertical, C::flipHorizontal}));
    EXPECT_TRUE(Menu::commands(busy).isEmpty());
}

TEST(PaintContextMenuTest, TitlesAndRightClick)
{
    EXPECT_EQ(Menu::titleKey(C::resize), QStringLiteral("paint.context.resize"));
    EXPECT_EQ(titleKey(C::resize), QStringLiteral("paint.command.resize"));
    EXPECT_EQ(Menu::titleKey(C::crop), QStringLiteral("paint.command.crop"));

    EXPECT_FALSE(Menu::opensOnRightClick(PaintToolKind::pencil, false));
    EXPECT_TRUE(Menu::opensOnRightClick(PaintToolKind::pencil, true));
    EXPECT_TRUE(Menu::opensOnRightClick(PaintToolKind::rectSelect, false));
    EXPECT_TRUE(Menu::opensOnRightClick(PaintToolKind::freeSelect, false));
    EXPECT_FALSE(Menu::opensOnRightClick(PaintToolKind::text, false));
}

}  // namespace
