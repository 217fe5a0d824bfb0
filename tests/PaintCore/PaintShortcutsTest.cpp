#include <gtest/gtest.h>

#include <array>

#include "PaintCore/PaintShortcuts.h"

namespace qv::paint {
void PrintTo(const PaintKeyEquivalent& e, std::ostream* os)
{
    *os << e.modifiers.displayName().toStdString() << e.key.toStdString();
}
}  // namespace qv::paint

using namespace qv::paint;
using qv::ModifierCombo;
using qv::ShortcutPolicy;
using qv::TwinRule;

namespace {

using C = PaintCommand;
using M = ModifierCombo;
using Keys = QList<PaintKeyEquivalent>;

const M cmd = M::command;
const M ctl = M::control;
const M shiftCmd{M::shift, M::command};
const M ctlShift{M::control, M::shift};

PaintKeyEquivalent k(const QString& key, M modifiers)
{
    return {key, modifiers};
}
PaintKeyEquivalent k(const char* key, M modifiers)
{
    return {QString::fromLatin1(key), modifiers};
}

struct Row {
    C command;
    Keys commandKey, controlUniversal, controlEverywhere;
};

TEST(PaintShortcutsTest, EquivalentsUnderThreePolicies)
{
    const QString& up = PaintShortcuts::pageUp;
    const QString& down = PaintShortcuts::pageDown;
    const std::array<Row, 23> rows{{
        {C::newDocument, {k("n", cmd)}, {k("n", ctl)}, {k("n", ctl), k("n", cmd)}},
        {C::open, {k("o", cmd)}, {k("o", ctl)}, {k("o", ctl), k("o", cmd)}},
        {C::save, {k("s", cmd)}, {k("s", ctl)}, {k("s", ctl), k("s", cmd)}},
        {C::saveAs, {k("s", shiftCmd)}, {k("s", ctlShift)}, {k("s", ctlShift), k("s", shiftCmd)}},
        {C::print, {k("p", cmd)}, {k("p", ctl)}, {k("p", ctl), k("p", cmd)}},
        {C::pageSetup, {k("p", shiftCmd)}, {k("p", ctlShift)}, {k("p", ctlShift), k("p", shiftCmd)}},
        {C::imageProperties, {k("e", cmd)}, {k("e", ctl)}, {k("e", ctl), k("e", cmd)}},
        {C::undo, {k("z", cmd)}, {k("z", ctl), k("z", cmd)}, {k("z", ctl), k("z", cmd)}},
        {C::redo,
         {k("z", shiftCmd), k("y", cmd)},
         {k("y", ctl), k("z", shiftCmd)},
         {k("y", ctl), k("y", cmd), k("z", shiftCmd)}},
        {C::cut, {k("x", cmd)}, {k("x", ctl), k("x", cmd)}, {k("x", ctl), k("x", cmd)}},
        {C::copy, {k("c", cmd)}, {k("c", ctl), k("c", cmd)}, {k("c", ctl), k("c", cmd)}},
        {C::paste, {k("v", cmd)}, {k("v", ctl), k("v", cmd)}, {k("v", ctl), k("v", cmd)}},
        {C::selectAll, {k("a", cmd)}, {k("a", ctl), k("a", cmd)}, {k("a", ctl), k("a", cmd)}},
        {C::deleteSelection,
         {k(PaintShortcuts::backspace, cmd)},
         {k(PaintShortcuts::backspace, cmd)},
         {k(PaintShortcuts::backspace, cmd)}},
        {C::resize, {}, {k("w", ctl)}, {k("w", ctl)}},
        {C::zoomIn,
         {k("+", cmd), k("=", cmd), k(up, cmd)},
         {k("+", ctl), k("+", cmd), k("=", cmd), k("=", ctl), k(up, ctl)},
         {k("+", ctl), k("+", cmd), k("=", cmd), k("=", ctl), k(up, ctl)}},
        {C::zoomOut,
         {k("-", cmd), k(down, cmd)},
         {k("-", ctl), k("-", cmd), k(down, ctl)},
         {k("-", ctl), k("-", cmd), k(down, ctl)}},
        {C::zoomNormal, {k("0", cmd)}, {k("0", cmd)}, {k("0", cmd)}},
        {C::rulers, {k("r", cmd)}, {k("r", ctl)}, {k("r", ctl), k("r", cmd)}},
        {C::gridLines, {k("g", cmd)}, {k("g", ctl)}, {k("g", ctl), k("g", cmd)}},
        {C::fullScreen,
         {k("f", M{M::control, M::command})},
         {k("f", M{M::control, M::command})},
         {k("f", M{M::control, M::command})}},
        {C::crop, {}, {}, {}},
        {C::quit, {}, {}, {}},
    }};
    const ShortcutPolicy commandKey{cmd, TwinRule::universalFive};
    const ShortcutPolicy emptyPrimary{M(), TwinRule::commandEverywhere};
    const ShortcutPolicy controlUniversal{ctl, TwinRule::universalFive};
    const ShortcutPolicy controlEverywhere{ctl, TwinRule::commandEverywhere};
    for (const Row& row : rows) {
        SCOPED_TRACE(qv::rawString(row.command).toStdString());
        EXPECT_EQ(PaintShortcuts::equivalents(row.command, commandKey), row.commandKey);
        EXPECT_EQ(PaintShortcuts::equivalents(row.command, emptyPrimary), row.commandKey);
        EXPECT_EQ(PaintShortcuts::equivalents(row.command, controlUniversal), row.controlUniversal);
        EXPECT_EQ(PaintShortcuts::equivalents(row.command, controlEverywhere), row.controlEverywhere);
    }
}

TEST(PaintShortcutsTest, NeverHandsOutReservedKeys)
{
    const std::array policies{
        ShortcutPolicy{cmd, TwinRule::universalFive},
        ShortcutPolicy{cmd, TwinRule::commandEverywhere},
        ShortcutPolicy{ctl, TwinRule::commandEverywhere},
        ShortcutPolicy{M::option, TwinRule::commandEverywhere},
        ShortcutPolicy{M{M::control, M::option}, TwinRule::commandEverywhere},
        ShortcutPolicy{M(), TwinRule::universalFive},
    };
    for (const auto& policy : policies) {
        SCOPED_TRACE(policy.primary.rawValue());
        for (C command : qv::allCases<C>())
            for (const auto& e : PaintShortcuts::equivalents(command, policy))
                EXPECT_FALSE(PaintShortcuts::reserved().contains(e)) << qv::rawString(command).toStdString();
    }
    EXPECT_EQ(PaintShortcuts::reserved().size(), 5);
    EXPECT_EQ(PaintShortcuts::table(cmd).count(C::resize), 0u);
    EXPECT_EQ(PaintShortcuts::table(M()), PaintShortcuts::table(cmd));
    EXPECT_EQ(PaintShortcuts::table(ctl).size(), 18u);
}

TEST(PaintShortcutsTest, OtherPrimarySetsWorkAlike)
{
    const M ctlOpt{M::control, M::option};
    const ShortcutPolicy policy{ctlOpt, TwinRule::universalFive};
    EXPECT_EQ(PaintShortcuts::equivalents(C::newDocument, policy), (Keys{k("n", ctlOpt)}));
    EXPECT_EQ(PaintShortcuts::equivalents(C::undo, policy), (Keys{k("z", ctlOpt), k("z", cmd)}));
    EXPECT_EQ(PaintShortcuts::aliases(C::undo, policy), (Keys{k("z", cmd)}));
    EXPECT_EQ(PaintShortcuts::equivalents(C::saveAs, ShortcutPolicy{M::option, TwinRule::commandEverywhere}),
              (Keys{k("s", M{M::option, M::shift}), k("s", shiftCmd)}));
}

}  // namespace
