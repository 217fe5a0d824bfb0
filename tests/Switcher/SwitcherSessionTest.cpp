#include <functional>

#include <gtest/gtest.h>

#include "Switcher/SwitcherSession.h"
#include "SwitcherPrinters.h"

using namespace qv::switcher;
using qv::windowkit::RegisteredWindow;
using qv::windowkit::WindowHandle;
namespace in = qv::switcher::sessioninput;
namespace out = qv::switcher::sessionoutput;

namespace {

SwitcherEntry windowEntry(quint32 number)
{
    RegisteredWindow w;
    w.handle = WindowHandle(number, 100, number);
    w.title = QStringLiteral("janela %1").arg(number);
    return {SwitcherEntry::Window{w}};
}

/// Window entries numbered 1 ... n.
QList<SwitcherEntry> windows(qsizetype n)
{
    QList<SwitcherEntry> list;
    for (qsizetype i = 1; i <= n; ++i)
        list.append(windowEntry(quint32(i)));
    return list;
}

/// An application, a snap group and a window.
QList<SwitcherEntry> mixed()
{
    return {{SwitcherEntry::Application{QStringLiteral("org.example.a"), QStringLiteral("A"), 2}},
            {SwitcherEntry::Group{7, QStringLiteral("half-h"), {}}},
            windowEntry(9)};
}

constexpr auto W = SwitcherMode::windows;
constexpr auto A = SwitcherMode::applications;

/// Opens a session in `mode` over n window entries and moves the highlight to `selection`.
std::function<void(SwitcherSession&)> openAt(qsizetype n, qsizetype selection, SwitcherMode mode = W)
{
    return [=](SwitcherSession& s) {
        ASSERT_TRUE(std::holds_alternative<out::ShowPanel>(s.handle(in::Hotkey{false, mode}, windows(n))));
        if (selection != 1) {
            ASSERT_EQ(s.handle(in::Hover{selection}, windows(n)), SessionOutput(out::Select{selection}));
        }
    };
}

std::function<void(SwitcherSession&)> openMixed(qsizetype selection)
{
    return [=](SwitcherSession& s) {
        ASSERT_TRUE(std::holds_alternative<out::ShowPanel>(s.handle(in::Hotkey{false, W}, mixed())));
        if (selection != 1) {
            ASSERT_EQ(s.handle(in::Hover{selection}, mixed()), SessionOutput(out::Select{selection}));
        }
    };
}

const auto closedSession = [](SwitcherSession&) {};

struct After {
    bool isOpen;
    qsizetype selection;
    std::optional<SwitcherMode> mode;
};

}  // namespace

TEST(SwitcherSessionTest, TransitionTable)
{
    struct Case {
        const char* name;
        std::function<void(SwitcherSession&)> setup;
        SessionInput input;
        QList<SwitcherEntry> entries;
        SessionOutput output;
        After after;
    };
    const Case cases[] = {
        // hotkeys
        {"closed, no entries", closedSession, in::Hotkey{false, W}, {}, out::None{}, {false, 0, {}}},
        {"closed, one entry: activated at once",
         closedSession,
         in::Hotkey{false, W},
         windows(1),
         out::Activate{windowEntry(1)},
         {false, 0, {}}},
        {"closed, four entries",
         closedSession,
         in::Hotkey{false, W},
         windows(4),
         out::ShowPanel{windows(4), 1},
         {true, 1, W}},
        {"closed, four entries, reverse",
         closedSession,
         in::Hotkey{true, W},
         windows(4),
         out::ShowPanel{windows(4), 3},
         {true, 3, W}},
        {"closed, applications",
         closedSession,
         in::Hotkey{false, A},
         windows(2),
         out::ShowPanel{windows(2), 1},
         {true, 1, A}},
        {"open, next", openAt(3, 1), in::Hotkey{false, W}, windows(3), out::Select{2}, {true, 2, W}},
        {"open, next wraps", openAt(3, 2), in::Hotkey{false, W}, windows(3), out::Select{0}, {true, 0, W}},
        {"open, previous wraps", openAt(3, 0), in::Hotkey{true, W}, windows(3), out::Select{2}, {true, 2, W}},
        {"open, previous", openAt(3, 2), in::Hotkey{true, W}, windows(3), out::Select{1}, {true, 1, W}},
        {"open, list shrank: clamped, then wraps",
         openAt(6, 5),
         in::Hotkey{false, W},
         windows(3),
         out::Select{0},
         {true, 0, W}},
        {"open, list shrank, reverse", openAt(6, 5), in::Hotkey{true, W}, windows(3), out::Select{1}, {true, 1, W}},
        {"open, list emptied", openAt(3, 2), in::Hotkey{false, W}, {}, out::Dismiss{}, {false, 2, {}}},
        {"open, other mode, no entries", openAt(3, 2), in::Hotkey{false, A}, {}, out::Dismiss{}, {false, 2, {}}},
        {"open, other mode, one entry",
         openAt(3, 2),
         in::Hotkey{false, A},
         windows(1),
         out::Activate{windowEntry(1)},
         {false, 0, {}}},
        {"open, other mode, two entries",
         openAt(3, 2),
         in::Hotkey{false, A},
         windows(2),
         out::ShowPanel{windows(2), 1},
         {true, 1, A}},
        {"open, other mode, reverse",
         openAt(3, 0),
         in::Hotkey{true, A},
         windows(5),
         out::ShowPanel{windows(5), 4},
         {true, 4, A}},
        // hover and click
        {"hover", openAt(3, 1), in::Hover{2}, windows(3), out::Select{2}, {true, 2, W}},
        {"hover before the first", openAt(3, 1), in::Hover{-1}, windows(3), out::None{}, {true, 1, W}},
        {"hover past the last", openAt(3, 1), in::Hover{3}, windows(3), out::None{}, {true, 1, W}},
        {"hover while closed", closedSession, in::Hover{0}, windows(3), out::None{}, {false, 0, {}}},
        {"click", openAt(3, 1), in::Click{2}, windows(3), out::Activate{windowEntry(3)}, {false, 2, {}}},
        {"click while closed", closedSession, in::Click{0}, windows(3), out::None{}, {false, 0, {}}},
        {"click past the last", openAt(3, 1), in::Click{3}, windows(3), out::None{}, {true, 1, W}},
        // cell actions
        {"close a window", openMixed(1), in::Close{2}, mixed(), out::CloseWindow{windowEntry(9)}, {true, 1, W}},
        {"close an application", openMixed(1), in::Close{0}, mixed(), out::None{}, {true, 1, W}},
        {"close a group", openMixed(1), in::Close{1}, mixed(), out::None{}, {true, 1, W}},
        {"close past the last", openMixed(1), in::Close{3}, mixed(), out::None{}, {true, 1, W}},
        {"close while closed", closedSession, in::Close{0}, windows(2), out::None{}, {false, 0, {}}},
        {"minimize", openAt(3, 1), in::Minimize{1}, windows(3), out::None{}, {true, 1, W}},
        // release and escape
        {"release", openAt(3, 2), in::ModifierReleased{}, windows(3), out::Activate{windowEntry(3)}, {false, 2, {}}},
        {"release after the list shrank",
         openAt(6, 5),
         in::ModifierReleased{},
         windows(3),
         out::Activate{windowEntry(3)},
         {false, 2, {}}},
        {"release with no entries", openAt(3, 2), in::ModifierReleased{}, {}, out::Dismiss{}, {false, 2, {}}},
        {"release while closed", closedSession, in::ModifierReleased{}, windows(3), out::None{}, {false, 0, {}}},
        {"escape", openAt(3, 2), in::Escape{}, windows(3), out::Dismiss{}, {false, 2, {}}},
        {"escape while closed", closedSession, in::Escape{}, windows(3), out::None{}, {false, 0, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherSession session;
        c.setup(session);
        EXPECT_EQ(session.handle(c.input, c.entries), c.output);
        EXPECT_EQ(session.isOpen(), c.after.isOpen);
        EXPECT_EQ(session.selection(), c.after.selection);
        EXPECT_EQ(session.mode(), c.after.mode);
    }
}

TEST(SwitcherSessionTest, RepeatedPressesStepAndWrap)
{
    SwitcherSession session;
    const auto list = windows(3);
    EXPECT_EQ(session.handle(in::Hotkey{false, W}, list), SessionOutput(out::ShowPanel{list, 1}));
    EXPECT_EQ(session.handle(in::Hotkey{false, W}, list), SessionOutput(out::Select{2}));
    EXPECT_EQ(session.handle(in::Hotkey{false, W}, list), SessionOutput(out::Select{0}));
    EXPECT_EQ(session.handle(in::Hotkey{false, W}, list), SessionOutput(out::Select{1}));
    EXPECT_EQ(session.handle(in::Hotkey{true, W}, list), SessionOutput(out::Select{0}));
    EXPECT_EQ(session.handle(in::Hotkey{true, W}, list), SessionOutput(out::Select{2}));
}

// A window minimised from the panel stays minimised when the modifiers are released on it.
TEST(SwitcherSessionTest, ReleaseOnEntryMinimisedFromPanelDismisses)
{
    struct Case {
        const char* name;
        std::function<void(SwitcherSession&)> between;
        QList<SwitcherEntry> entries;
        SessionOutput release;
    };
    const auto list = windows(3);
    const Case cases[] = {
        {"the selected window", [&](SwitcherSession& s) { s.handle(in::Minimize{1}, list); }, list, out::Dismiss{}},
        {"twice",
         [&](SwitcherSession& s) {
             s.handle(in::Minimize{1}, list);
             s.handle(in::Minimize{1}, list);
         },
         list, out::Dismiss{}},
        {"another window", [&](SwitcherSession& s) { s.handle(in::Minimize{2}, list); }, list,
         out::Activate{windowEntry(2)}},
        {"the window, now at another index",
         [&](SwitcherSession& s) { s.handle(in::Minimize{2}, list); },
         {windowEntry(1), windowEntry(3), windowEntry(2)},
         out::Dismiss{}},
        {"a non-window entry is not recorded", [&](SwitcherSession& s) { s.handle(in::Minimize{1}, mixed()); }, mixed(),
         out::Activate{mixed()[1]}},
        {"forgotten by a session of the other mode",
         [&](SwitcherSession& s) {
             s.handle(in::Minimize{1}, list);
             s.handle(in::Hotkey{false, A}, list);
         },
         list, out::Activate{windowEntry(2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherSession session;
        session.handle(in::Hotkey{false, W}, list);
        c.between(session);
        EXPECT_EQ(session.handle(in::ModifierReleased{}, c.entries), c.release);
        EXPECT_FALSE(session.isOpen());
    }
}

TEST(SwitcherSessionTest, ClosingForgetsMinimisedEntriesButKeepsSelection)
{
    const auto list = windows(3);
    SwitcherSession session;
    session.handle(in::Hotkey{false, W}, list);
    session.handle(in::Minimize{1}, list);
    EXPECT_EQ(session.handle(in::Escape{}, list), SessionOutput(out::Dismiss{}));
    EXPECT_EQ(session.handle(in::ModifierReleased{}, list), SessionOutput(out::None{}));
    EXPECT_EQ(session.selection(), 1);
    EXPECT_EQ(session, [&] {
        SwitcherSession fresh;
        fresh.handle(in::Hotkey{false, W}, list);
        fresh.handle(in::Escape{}, list);
        return fresh;
    }());

    session.handle(in::Hotkey{false, W}, list);
    EXPECT_EQ(session.handle(in::ModifierReleased{}, list), SessionOutput(out::Activate{windowEntry(2)}));
}
