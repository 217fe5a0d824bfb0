// The content views' key map, click and arrow modifiers, row presses, the grid cursor and the drop rules.
#include <QProcess>

#include <gtest/gtest.h>

#include "ExplorerCore/ArrowModifier.h"
#include "ExplorerCore/ClickModifier.h"
#include "ExplorerCore/DropRules.h"
#include "ExplorerCore/ExplorerDragSource.h"
#include "ExplorerCore/FavoritesReorder.h"
#include "ExplorerCore/GridCursor.h"
#include "ExplorerCore/KeyMap.h"
#include "ExplorerCore/RowPress.h"
#include "ExplorerTestSupport.h"
#include "QvTestPaths.h"

using namespace qv::explorer;
using qv::KeyCode;
using qv::ModifierCombo;
using qv::TwinRule;

namespace {

using qv::explorer::test::s;

constexpr ModifierCombo ctrl = ModifierCombo::control;
constexpr ModifierCombo opt = ModifierCombo::option;
constexpr ModifierCombo shift = ModifierCombo::shift;
constexpr ModifierCombo cmd = ModifierCombo::command;
constexpr ModifierCombo plain{};

using A = ExplorerAction;
using ActionCommand = ExplorerAction::Command;
using D = ExplorerAction::Direction;

std::optional<A> move(D d)
{
    return A(A::MoveSelection{d});
}

std::optional<A> extend(D d)
{
    return A(A::ExtendSelection{d});
}

std::optional<A> act(ActionCommand c)
{
    return A(c);
}

std::optional<A> jump(const char* c)
{
    return A(A::JumpTo{s(c)});
}

TEST(KeyMapTest, EveryRuleUnderBothPrimariesAndBothTwinRules)
{
    constexpr auto uf = TwinRule::universalFive;
    constexpr auto ce = TwinRule::commandEverywhere;
    struct Case {
        KeyCode key;
        ModifierCombo mods;
        ModifierCombo primary;
        TwinRule twins;
        bool textField;
        std::optional<A> want;
    };
    const std::vector<Case> cases{
        // a text field: Return alone opens, nothing else
        {KeyCode::enter, plain, ctrl, uf, true, act(ActionCommand::open)},
        {KeyCode::enter, shift, ctrl, uf, true, std::nullopt},
        {KeyCode::a, ctrl, ctrl, uf, true, std::nullopt},
        {KeyCode::down, plain, cmd, ce, true, std::nullopt},
        // (1) Home and End with Control, before (2) takes Control away from them
        {KeyCode::home, ctrl, ctrl, uf, false, move(D::home)},
        {KeyCode::end, ctrl | shift, cmd, uf, false, extend(D::end)},
        {KeyCode::home, ctrl | opt, ctrl, uf, false, std::nullopt},
        // (2) Control on an arrow gives nothing, even where a later rule would answer
        {KeyCode::up, ctrl, ctrl, uf, false, std::nullopt},
        {KeyCode::left, ctrl | shift, cmd, uf, false, std::nullopt},
        {KeyCode::up, ctrl | cmd, cmd, ce, false, std::nullopt},
        {KeyCode::down, ctrl | opt, ctrl, uf, false, std::nullopt},
        // (3) the primary letters, Control as primary
        {KeyCode::a, ctrl, ctrl, uf, false, act(ActionCommand::selectAll)},
        {KeyCode::z, ctrl, ctrl, uf, false, act(ActionCommand::undo)},
        {KeyCode::x, ctrl, ctrl, uf, false, act(ActionCommand::cut)},
        {KeyCode::c, ctrl, ctrl, uf, false, act(ActionCommand::copy)},
        {KeyCode::v, ctrl, ctrl, uf, false, act(ActionCommand::paste)},
        {KeyCode::l, ctrl, ctrl, uf, false, act(ActionCommand::focusPathBar)},
        {KeyCode::y, ctrl, ctrl, uf, false, act(ActionCommand::redo)},
        {KeyCode::z, ctrl | shift, ctrl, uf, false, act(ActionCommand::redo)},
        {KeyCode::n, ctrl | shift, ctrl, uf, false, act(ActionCommand::newFolder)},
        {KeyCode::period, ctrl | shift, ctrl, uf, false, act(ActionCommand::toggleHidden)},
        {KeyCode::b, ctrl, ctrl, uf, false, std::nullopt},
        {KeyCode::a, ctrl | opt, ctrl, uf, false, std::nullopt},
        // (3) Command as primary: no Y, and primary+Shift+Z is redo whatever the twin rule
        {KeyCode::a, cmd, cmd, uf, false, act(ActionCommand::selectAll)},
        {KeyCode::l, cmd, cmd, uf, false, act(ActionCommand::focusPathBar)},
        {KeyCode::y, cmd, cmd, uf, false, std::nullopt},
        {KeyCode::z, cmd | shift, cmd, uf, false, act(ActionCommand::redo)},
        {KeyCode::n, cmd | shift, cmd, uf, false, act(ActionCommand::newFolder)},
        {KeyCode::a, ctrl, cmd, uf, false, std::nullopt},
        // an empty primary set makes no primary rule: the plain letter jumps
        {KeyCode::a, plain, plain, uf, false, jump("a")},
        // (4) the Command twins under Control as primary
        {KeyCode::a, cmd, ctrl, uf, false, act(ActionCommand::selectAll)},
        {KeyCode::v, cmd, ctrl, uf, false, act(ActionCommand::paste)},
        {KeyCode::l, cmd, ctrl, ce, false, std::nullopt},
        {KeyCode::y, cmd, ctrl, ce, false, std::nullopt},
        {KeyCode::period, cmd | shift, ctrl, uf, false, act(ActionCommand::toggleHidden)},
        {KeyCode::n, cmd | shift, ctrl, uf, false, std::nullopt},
        {KeyCode::n, cmd | shift, ctrl, ce, false, act(ActionCommand::newFolder)},
        {KeyCode::z, cmd | shift, ctrl, uf, false, std::nullopt},
        {KeyCode::z, cmd | shift, ctrl, ce, false, act(ActionCommand::redo)},
        {KeyCode::backspace, cmd, ctrl, uf, false, act(ActionCommand::deleteToTrash)},
        {KeyCode::backspace, cmd | opt, cmd, uf, false, act(ActionCommand::deletePermanently)},
        {KeyCode::backspace, cmd | shift, ctrl, uf, false, std::nullopt},
        {KeyCode::up, cmd, ctrl, uf, false, act(ActionCommand::up)},
        {KeyCode::up, cmd, cmd, uf, false, act(ActionCommand::up)},
        {KeyCode::down, cmd, ctrl, uf, false, std::nullopt},
        {KeyCode::space, ctrl, ctrl, uf, false, act(ActionCommand::toggleCursor)},
        {KeyCode::space, ctrl, cmd, uf, false, act(ActionCommand::toggleCursor)},
        {KeyCode::enter, opt, ctrl, uf, false, act(ActionCommand::properties)},
        {KeyCode::left, opt, ctrl, uf, false, act(ActionCommand::back)},
        {KeyCode::right, opt, cmd, uf, false, act(ActionCommand::forward)},
        {KeyCode::up, opt, ctrl, uf, false, move(D::home)},
        {KeyCode::down, opt, ctrl, uf, false, move(D::end)},
        {KeyCode::up, opt | shift, ctrl, uf, false, extend(D::home)},
        {KeyCode::down, opt | shift, cmd, uf, false, extend(D::end)},
        {KeyCode::a, opt, ctrl, uf, false, std::nullopt},
        {KeyCode::left, opt | shift, ctrl, uf, false, std::nullopt},
        // (5) plain and Shift keys
        {KeyCode::backspace, plain, ctrl, uf, false, act(ActionCommand::back)},
        {KeyCode::backspace, shift, ctrl, uf, false, std::nullopt},
        {KeyCode::home, plain, ctrl, uf, false, move(D::home)},
        {KeyCode::end, shift, ctrl, uf, false, extend(D::end)},
        {KeyCode::up, plain, cmd, uf, false, move(D::up)},
        {KeyCode::down, shift, cmd, uf, false, extend(D::down)},
        {KeyCode::left, plain, ctrl, uf, false, std::nullopt},
        {KeyCode::forwardDelete, plain, ctrl, uf, false, act(ActionCommand::deleteToTrash)},
        {KeyCode::forwardDelete, shift, ctrl, uf, false, act(ActionCommand::deletePermanently)},
        {KeyCode::enter, plain, ctrl, uf, false, act(ActionCommand::open)},
        {KeyCode::enter, shift, ctrl, uf, false, std::nullopt},
        {KeyCode::space, plain, ctrl, uf, false, act(ActionCommand::quickLook)},
        {KeyCode::escape, plain, ctrl, uf, false, act(ActionCommand::clearSelection)},
        {KeyCode::f5, plain, ctrl, uf, false, act(ActionCommand::refresh)},
        {KeyCode::f2, plain, ctrl, uf, false, act(ActionCommand::rename)},
        {KeyCode::q, plain, ctrl, uf, false, jump("q")},
        {KeyCode::five, plain, ctrl, uf, false, jump("5")},
        {KeyCode::keypadSeven, plain, cmd, uf, false, jump("7")},
        {KeyCode::q, shift, ctrl, uf, false, std::nullopt},
        // (6) labels that are not one letter or digit
        {KeyCode::period, plain, ctrl, uf, false, std::nullopt},
        {KeyCode::f1, plain, ctrl, uf, false, std::nullopt},
        {KeyCode::tab, plain, ctrl, uf, false, std::nullopt},
        {KeyCode::keypadDecimal, plain, ctrl, uf, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = KeyMap::action(c.key, c.mods, c.primary, c.twins, c.textField);
        EXPECT_EQ(got, c.want) << "key " << int(c.key) << " mods " << int(c.mods.rawValue()) << " primary "
                               << int(c.primary.rawValue()) << " " << qPrintable(qv::rawString(c.twins))
                               << (c.textField ? " in a text field" : "") << ": got "
                               << qPrintable(got ? got->text() : s("none"));
    }
}

TEST(ModifierRulesTest, ClicksAndArrows)
{
    struct Click {
        ModifierCombo mods;
        ModifierCombo primary;
        std::optional<ClickModifier> want;
    };
    for (const Click& c : {Click{plain, ctrl, ClickModifier::none}, Click{opt, cmd, ClickModifier::none},
                           Click{shift | cmd | ctrl, ctrl, ClickModifier::shift},
                           Click{cmd, ctrl, ClickModifier::command}, Click{cmd | ctrl, ctrl, ClickModifier::command},
                           Click{ctrl, ctrl, ClickModifier::command}, Click{ctrl | opt, ctrl, ClickModifier::command},
                           Click{ctrl, cmd, std::nullopt}, Click{ctrl, ctrl | cmd, ClickModifier::command}})
        EXPECT_EQ(forClick(c.mods, c.primary), c.want) << int(c.mods.rawValue()) << " " << int(c.primary.rawValue());

    struct Arrow {
        KeyCode key;
        ModifierCombo mods;
        ModifierCombo primary;
        std::optional<ArrowModifier> want;
    };
    for (const Arrow& a :
         {Arrow{KeyCode::home, plain, ctrl, std::nullopt}, Arrow{KeyCode::a, plain, ctrl, std::nullopt},
          Arrow{KeyCode::left, plain, ctrl, ArrowModifier::none},
          Arrow{KeyCode::down, shift, ctrl, ArrowModifier::shift},
          Arrow{KeyCode::right, ctrl, ctrl, ArrowModifier::primary},
          Arrow{KeyCode::down, cmd, cmd, ArrowModifier::primary}, Arrow{KeyCode::up, cmd, cmd, std::nullopt},
          Arrow{KeyCode::up, ctrl, ctrl, ArrowModifier::primary}, Arrow{KeyCode::up, cmd, ctrl, std::nullopt},
          Arrow{KeyCode::left, ctrl | shift, ctrl, std::nullopt}, Arrow{KeyCode::left, opt, ctrl, std::nullopt},
          Arrow{KeyCode::right, plain, plain, ArrowModifier::none}, Arrow{KeyCode::right, opt, plain, std::nullopt}})
        EXPECT_EQ(forArrow(a.key, a.mods, a.primary), a.want)
            << int(a.key) << " " << int(a.mods.rawValue()) << " " << int(a.primary.rawValue());
}

TEST(RowPressTest, HandleAndDragThreshold)
{
    struct Handle {
        double x, iconStart, textStart, textWidth, fieldWidth;
        bool want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Handle& h :
         {Handle{4, 4, 24, 50, 100, true}, Handle{3.9, 4, 24, 50, 100, false}, Handle{74, 4, 24, 50, 100, true},
          Handle{74.1, 4, 24, 50, 100, false}, Handle{60, 4, 24, 200, 36, true}, Handle{60.1, 4, 24, 200, 36, false},
          Handle{24, 4, 24, -1, 100, true}, Handle{25, 4, 24, -1, 100, false}, Handle{25, 4, 24, 50, -1, false},
          Handle{10, 30, 10, 5, 5, true}, Handle{nan, 4, 24, 50, 100, false}})
        EXPECT_EQ(RowPress::isOnHandle(h.x, h.iconStart, h.textStart, h.textWidth, h.fieldWidth), h.want)
            << h.x << " " << h.iconStart << " " << h.textStart << " " << h.textWidth << " " << h.fieldWidth;

    EXPECT_FALSE(RowPress::exceedsDragThreshold({10, 10}, {10, 10}));
    EXPECT_FALSE(RowPress::exceedsDragThreshold({10, 10}, {13, 12.6}));
    EXPECT_TRUE(RowPress::exceedsDragThreshold({10, 10}, {14, 10}));
    EXPECT_TRUE(RowPress::exceedsDragThreshold({10, 10}, {7, 6}));
}

TEST(GridCursorTest, FlowsWithUnevenSections)
{
    // Rows of three; sections of 5, 2 and 4:  0 1 2 / 3 4 / 5 6 / 7 8 9 / 10
    const GridFlow rows{GridFlow::Horizontal{3, {5, 2, 4}}};
    // Columns of two; sections of 3 and 1:  0 2 3
    //                                        1
    const GridFlow columns{GridFlow::Vertical{2, {3, 1}}};
    struct Case {
        const char* what;
        std::optional<qsizetype> from;
        KeyCode key;
        GridFlow flow;
        qsizetype count;
        std::optional<qsizetype> want;
    };
    const auto none = std::nullopt;
    const std::vector<Case> cases{
        {"no cursor", none, KeyCode::down, rows, 11, 0},
        {"no cursor, End", none, KeyCode::end, rows, 11, 10},
        {"no cursor, Left", none, KeyCode::left, columns, 4, 0},
        {"a cursor outside the entries", 11, KeyCode::right, rows, 11, 0},
        {"Home", 7, KeyCode::home, rows, 11, 0},
        {"End", 2, KeyCode::end, rows, 11, 10},
        {"another key", 2, KeyCode::tab, rows, 11, none},
        {"no entries", none, KeyCode::home, rows, 0, none},
        {"left at the first", 0, KeyCode::left, rows, 11, none},
        {"right at the last", 10, KeyCode::right, rows, 11, none},
        {"right across a section's end", 4, KeyCode::right, rows, 11, 5},
        {"up from the first row", 1, KeyCode::up, rows, 11, none},
        {"down into a shorter row", 2, KeyCode::down, rows, 11, 4},
        {"down into the next section", 4, KeyCode::down, rows, 11, 6},
        {"down from a section's only row", 6, KeyCode::down, rows, 11, 8},
        {"down into a shorter last row", 9, KeyCode::down, rows, 11, 10},
        {"down from the last row", 10, KeyCode::down, rows, 11, none},
        {"up into a shorter row", 9, KeyCode::up, rows, 11, 6},
        {"up into the previous section's last row", 5, KeyCode::up, rows, 11, 3},
        {"up within a section", 10, KeyCode::up, rows, 11, 7},
        {"columns: down steps", 1, KeyCode::down, columns, 4, 2},
        {"columns: down at the last", 3, KeyCode::down, columns, 4, none},
        {"columns: up at the first", 0, KeyCode::up, columns, 4, none},
        {"columns: right into a shorter column", 1, KeyCode::right, columns, 4, 2},
        {"columns: right into the next section", 2, KeyCode::right, columns, 4, 3},
        {"columns: right from the last column", 3, KeyCode::right, columns, 4, none},
        {"columns: left", 2, KeyCode::left, columns, 4, 0},
        {"columns: left from the first column", 1, KeyCode::left, columns, 4, none},
        {"sections beyond the count are cut", 1, KeyCode::down, GridFlow{GridFlow::Horizontal{2, {10}}}, 3, 2},
        {"entries beyond the sections make one", 2, KeyCode::up, GridFlow{GridFlow::Horizontal{5, {1}}}, 3, 0},
        {"negative and empty sections are skipped", 1, KeyCode::up, GridFlow{GridFlow::Horizontal{4, {-3, 1, 0, 2}}}, 3,
         0},
        {"zero columns count as one", 0, KeyCode::down, GridFlow{GridFlow::Horizontal{0, {}}}, 3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridCursor::nextIndex(c.from, c.key, c.flow, c.count), c.want) << c.what;
}

TEST(DropRulesTest, DestinationsAndVolumes)
{
    struct Case {
        const char* what;
        QStringList dragging;
        const char* onto;
        bool isDirectory;
        std::optional<QString> source, destination;
        bool option;
        DropEffect want;
    };
    const auto v1 = std::optional(s("v1"));
    const auto v2 = std::optional(s("v2"));
    const auto none = std::nullopt;
    const std::vector<Case> cases{
        {"nothing dragged", {}, "/b", true, v1, v1, false, DropEffect::none},
        {"onto a file", {s("/a/x")}, "/b/f", false, v1, v1, false, DropEffect::none},
        {"onto its own folder", {s("/a/x")}, "/a", true, v1, v1, false, DropEffect::none},
        {"onto itself", {s("/a/x")}, "/a/x", true, v1, v1, false, DropEffect::none},
        {"into itself", {s("/a/x")}, "/a/x/sub", true, v1, v1, false, DropEffect::none},
        {"any item decides", {s("/a/x"), s("/b/y")}, "/b", true, v1, v1, false, DropEffect::none},
        {"trailing slashes", {s("/a/x/")}, "/a/", true, v1, v1, false, DropEffect::none},
        {"dot segments", {s("/a/x/../x")}, "/a/./x/s", true, v1, v1, false, DropEffect::none},
        {"the root dragged", {s("/")}, "/a", true, v1, v1, false, DropEffect::none},
        {"a name that merely begins alike", {s("/a/x")}, "/a/xy", true, v1, v1, false, DropEffect::move},
        {"one volume", {s("/a/x")}, "/b", true, v1, v1, false, DropEffect::move},
        {"one volume, Option", {s("/a/x")}, "/b", true, v1, v1, true, DropEffect::copy},
        {"two volumes", {s("/a/x")}, "/b", true, v1, v2, false, DropEffect::copy},
        {"two volumes, Option", {s("/a/x")}, "/b", true, v1, v2, true, DropEffect::move},
        {"the source's volume unknown", {s("/a/x")}, "/b", true, none, v1, false, DropEffect::copy},
        {"the destination's volume unknown", {s("/a/x")}, "/b", true, v1, none, false, DropEffect::copy},
        {"both unknown, Option", {s("/a/x")}, "/b", true, none, none, true, DropEffect::move},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DropRules::effect(c.dragging, s(c.onto), c.isDirectory, c.source, c.destination, c.option), c.want)
            << c.what;
}

TEST(FavoritesTest, DropOperationsAndReordering)
{
    using Ops = FavoritesDrop::Operations;
    EXPECT_EQ(ExplorerDragSource::local.rawValue(), 11u);
    EXPECT_EQ(ExplorerDragSource::remote.rawValue(), 3u);
    struct Drop {
        Ops allowed;
        Ops want;
    };
    for (const Drop& d : {Drop{{Ops::copy, Ops::move, Ops::link}, Ops::link},
                          Drop{{Ops::link, Ops::generic}, Ops::link}, Drop{ExplorerDragSource::local, Ops::generic},
                          Drop{ExplorerDragSource::remote, Ops{}}, Drop{Ops(quint32(16)), Ops{}}, Drop{Ops{}, Ops{}}})
        EXPECT_EQ(FavoritesDrop::operation(d.allowed), d.want) << d.allowed.rawValue();

    struct Reorder {
        qsizetype from, drop, count;
        std::optional<qsizetype> want;
    };
    for (const Reorder& r :
         {Reorder{0, 0, 0, std::nullopt}, Reorder{0, 0, -1, std::nullopt}, Reorder{-1, 0, 3, std::nullopt},
          Reorder{3, 0, 3, std::nullopt}, Reorder{0, 2, 3, 1}, Reorder{2, 0, 3, 0}, Reorder{1, 1, 3, 1},
          Reorder{1, 2, 3, 1}, Reorder{0, 3, 3, 2}, Reorder{0, -1, 3, 2}, Reorder{2, -5, 3, 2}, Reorder{2, 99, 3, 2},
          Reorder{0, 1, 1, 0}, Reorder{0, 0, 1, 0}, Reorder{0, std::numeric_limits<qsizetype>::min(), 2, 1}})
        EXPECT_EQ(FavoritesReorder::destinationIndex(r.from, r.drop, r.count), r.want)
            << r.from << " " << r.drop << " " << r.count;
}

TEST(InputRulesQvctlTest, VerbsPrintTheRulesAnswers)
{
    struct Case {
        QStringList args;
        int exitCode;
        const char* out;
    };
    const std::vector<Case> cases{
        {{s("keymap"), s("--key"), s("z"), s("--mods"), s("command,shift"), s("--primary"), s("control"), s("--twins"),
          s("commandEverywhere")},
         0,
         "redo"},
        {{s("keymap"), s("--key"), s("up"), s("--mods"), s("option,shift"), s("--primary"), s("command"), s("--twins"),
          s("universalFive")},
         0,
         "extendSelection(home)"},
        {{s("keymap"), s("--key"), s("keypadOne"), s("--primary"), s("control"), s("--twins"), s("universalFive")},
         0,
         "jumpTo(1)"},
        {{s("keymap"), s("--key"), s("a"), s("--primary"), s("control"), s("--twins"), s("universalFive"),
          s("--text-field")},
         0,
         "none"},
        {{s("click-modifier"), s("--mods"), s("control"), s("--primary"), s("command")}, 0, "null"},
        {{s("click-modifier"), s("--mods"), s(""), s("--primary"), s("command")}, 0, "\"none\""},
        {{s("arrow-modifier"), s("--key"), s("left"), s("--mods"), s("command"), s("--primary"), s("command")},
         0,
         "\"primary\""},
        {{s("grid-cursor"), s("--from"), s("9"), s("--key"), s("up"), s("--horizontal"), s("3"), s("--sections"),
          s("5,2,4"), s("--count"), s("11")},
         0,
         "6"},
        {{s("grid-cursor"), s("--none"), s("--key"), s("end"), s("--vertical"), s("2"), s("--count"), s("4")}, 0, "3"},
        {{s("drop-effect"),
          s(R"({"dragging":["/a/x"],"onto":"/b","isDirectory":true,"sourceVolume":"v","destinationVolume":null,)"
            R"("optionHeld":false})")},
         0,
         "copy"},
        {{s("favorites-reorder"), s("0"), s("3"), s("3")}, 0, "2"},
        {{s("favorites-reorder"), s("0"), s("0"), s("0")}, 0, "none"},
        // bad input: a message and exit 2
        {{s("keymap"), s("--key"), s("hyper"), s("--primary"), s("control"), s("--twins"), s("universalFive")}, 2, ""},
        {{s("keymap"), s("--key"), s("a"), s("--mods"), s("meta"), s("--primary"), s("control"), s("--twins"),
          s("universalFive")},
         2,
         ""},
        {{s("keymap"), s("--key"), s("a"), s("--primary"), s("control"), s("--twins"), s("sometimes")}, 2, ""},
        {{s("keymap")}, 2, ""},
        {{s("grid-cursor"), s("--from"), s("1"), s("--none"), s("--key"), s("up"), s("--horizontal"), s("3"),
          s("--count"), s("4")},
         2,
         ""},
        {{s("grid-cursor"), s("--none"), s("--key"), s("up"), s("--horizontal"), s("3"), s("--count"),
          s("99999999999999999999")},
         2,
         ""},
        {{s("drop-effect"), s(R"({"dragging":"/a","onto":"/b","isDirectory":true,"optionHeld":false})")}, 2, ""},
        {{s("drop-effect"), s("[")}, 2, ""},
        {{s("favorites-reorder"), s("1"), s("2")}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        QProcess p;
        p.start(QVCTL_PATH, QStringList{s("explorer")} + c.args);
        ASSERT_TRUE(p.waitForFinished(60'000));
        EXPECT_EQ(p.exitCode(), c.exitCode) << qPrintable(QString::fromUtf8(p.readAllStandardError()));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), s(c.out));
    }
}

}  // namespace
