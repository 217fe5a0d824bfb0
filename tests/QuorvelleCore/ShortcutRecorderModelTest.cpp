#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Keys/ShortcutRecorderModel.h"

using namespace qv;

namespace {

const ModifierCombo kCtrl = ModifierCombo::control;
const ModifierCombo kCmd = ModifierCombo::command;
const ModifierCombo kShiftCmd{ModifierCombo::shift, ModifierCombo::command};

ShortcutRecorderModel model(std::optional<HotkeyBinding> current = std::nullopt, HotkeyRegistry registry = {})
{
    return ShortcutRecorderModel{current, QStringLiteral("snap"), QStringLiteral("left"), std::move(registry)};
}

}  // namespace

TEST(ShortcutRecorderModelTest, ReservedSetIsExact)
{
    const auto& r = ShortcutRecorderModel::reserved();
    EXPECT_EQ(r.size(), 14);
    for (auto b :
         {HotkeyBinding{KeyCode::space, kCmd}, HotkeyBinding{KeyCode::space, kCtrl}, HotkeyBinding{KeyCode::tab, kCmd},
          HotkeyBinding{KeyCode::tab, kShiftCmd}, HotkeyBinding{KeyCode::q, kCmd}, HotkeyBinding{KeyCode::w, kCmd},
          HotkeyBinding{KeyCode::h, kCmd}, HotkeyBinding{KeyCode::up, kCtrl}, HotkeyBinding{KeyCode::down, kCtrl},
          HotkeyBinding{KeyCode::left, kCtrl}, HotkeyBinding{KeyCode::right, kCtrl},
          HotkeyBinding{KeyCode::three, kShiftCmd}, HotkeyBinding{KeyCode::four, kShiftCmd},
          HotkeyBinding{KeyCode::five, kShiftCmd}})
        EXPECT_TRUE(r.contains(b)) << qPrintable(b.displayName());
    EXPECT_FALSE(r.contains(HotkeyBinding{KeyCode::space, {ModifierCombo::option, ModifierCombo::command}}));
}

TEST(ShortcutRecorderModelTest, ProposalOrder)
{
    HotkeyRegistry registry;
    const HotkeyBinding held{KeyCode::right, {ModifierCombo::control, ModifierCombo::option}};
    registry.claim(HotkeyClaim(QStringLiteral("clipboard"), QStringLiteral("open"), held));

    struct Case {
        const char* name;
        std::optional<HotkeyBinding> current;
        KeyCode key;
        ModifierCombo modifiers;
        ShortcutProposal expected;
        std::optional<HotkeyBinding> currentAfter;
    };
    const HotkeyBinding ctrlSpace{KeyCode::space, kCtrl};
    const HotkeyBinding optCtrlSpace{KeyCode::space, {ModifierCombo::option, ModifierCombo::control}};
    const HotkeyBinding shiftF5{KeyCode::f5, ModifierCombo::shift};
    const Case cases[] = {
        {"no modifier comes before reserved",
         std::nullopt,
         KeyCode::space,
         {},
         proposal::RejectedNoModifier{},
         std::nullopt},
        {"reserved even when current", ctrlSpace, KeyCode::space, kCtrl, proposal::RejectedReservedBySystem{},
         ctrlSpace},
        {"option+control+space is free", std::nullopt, KeyCode::space, optCtrlSpace.modifiers,
         proposal::Accepted{optCtrlSpace}, optCtrlSpace},
        {"shift alone passes", std::nullopt, KeyCode::f5, ModifierCombo::shift, proposal::Accepted{shiftF5}, shiftF5},
        {"held by another owner", shiftF5, held.key, held.modifiers, proposal::Conflict{registry.claims().first()},
         shiftF5},
        {"current accepted despite registry", held, held.key, held.modifiers, proposal::Accepted{held}, held},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = model(c.current, registry);
        EXPECT_EQ(m.propose(c.key, c.modifiers), c.expected);
        EXPECT_EQ(m.current, c.currentAfter);
    }
}

TEST(ShortcutRecorderModelTest, OwnActionElsewhereIsAConflict)
{
    HotkeyRegistry registry;
    const HotkeyBinding b{KeyCode::k, kCmd};
    registry.claim(HotkeyClaim(QStringLiteral("snap"), QStringLiteral("right"), b));
    auto m = model(std::nullopt, registry);
    EXPECT_TRUE(std::holds_alternative<proposal::Conflict>(m.propose(b.key, b.modifiers)));
    EXPECT_FALSE(m.current);

    // Accepting a new binding then proposing it again needs no registry lookup.
    auto fresh = model();
    const HotkeyBinding n{KeyCode::n, kCmd};
    EXPECT_EQ(fresh.propose(n.key, n.modifiers), ShortcutProposal(proposal::Accepted{n}));
    fresh.registry.claim(HotkeyClaim(QStringLiteral("other"), QStringLiteral("x"), n));
    EXPECT_EQ(fresh.propose(n.key, n.modifiers), ShortcutProposal(proposal::Accepted{n}));
}
