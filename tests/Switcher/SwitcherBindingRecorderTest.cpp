#include <array>

#include <gtest/gtest.h>

#include "Switcher/HotkeyCapture.h"
#include "Switcher/SwitcherBindingRecorder.h"

namespace qv::switcher {

namespace {

using M = ModifierCombo;

SwitcherBindingProposal accepted(QList<SwitcherBinding> bindings)
{
    return bindingproposal::Accepted{std::move(bindings)};
}

}  // namespace

TEST(SwitcherBindingRecorderTest, Verdicts)
{
    const QList<SwitcherBinding> defaults = HotkeyCapture::defaultBindings();
    const SwitcherBinding& windows = defaults[0];
    const SwitcherBinding& applications = defaults[2];
    QList<SwitcherBinding> moved = defaults;
    moved[2].base = {KeyCode::grave, M::option};
    const SwitcherBinding stranger{{KeyCode::f, M::control}, false, SwitcherMode::windows};

    struct Case {
        const char* name;
        KeyCode key;
        ModifierCombo modifiers;
        SwitcherBinding replacing;
        QList<SwitcherBinding> bindings;
        SwitcherBindingProposal verdict;
    };
    const std::array<Case, 10> cases{{
        {"no modifier", KeyCode::tab, M(), applications, defaults, bindingproposal::RejectedNoModifier{}},
        {"Super+Space is the system's", KeyCode::space, M::command, applications, defaults,
         bindingproposal::RejectedReservedBySystem{}},
        {"Control+Space is the system's", KeyCode::space, M::control, applications, defaults,
         bindingproposal::RejectedReservedBySystem{}},
        {"Super+Q is the system's", KeyCode::q, M::command, windows, defaults,
         bindingproposal::RejectedReservedBySystem{}},
        {"Super+Tab is free here but another row's", KeyCode::tab, M::command, applications, defaults,
         bindingproposal::Duplicate{windows}},
        {"a row's own combination", KeyCode::tab, M::option, applications, defaults, accepted(defaults)},
        {"a new combination keeps direction and mode", KeyCode::grave, M::option, applications, defaults,
         accepted(moved)},
        {"an inactive applications row is still a duplicate", KeyCode::tab, M::option, windows, defaults,
         bindingproposal::Duplicate{applications}},
        {"a row that is not listed", KeyCode::g, M::control, stranger, defaults, accepted(defaults)},
        {"an empty list", KeyCode::g, M::control, windows, {}, accepted({})},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SwitcherBindingRecorder::propose(c.key, c.modifiers, c.replacing, c.bindings) == c.verdict);
    }
    EXPECT_EQ(SwitcherBindingRecorder::reserved().size(), 12);
}

}  // namespace qv::switcher
