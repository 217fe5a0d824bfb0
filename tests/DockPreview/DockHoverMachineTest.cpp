#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "DockPreview/DockHoverMachine.h"
#include "DockPreviewTestSupport.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::dockpreview {
namespace {

using test::icon;
using windowkit::DockIcon;
using windowkit::DockIconKind;

const HoverConfig kConfig{0.25, 0.5};
const DockIcon kA = icon(QStringLiteral("A"), {100, 7, 56, 56});
const DockIcon kAMoved = icon(QStringLiteral("A"), {110, 7, 56, 56});
const DockIcon kB = icon(QStringLiteral("B"), {160, 7, 56, 56});
const DockIcon kTrash = icon(QStringLiteral("Trash"), {700, 7, 56, 56}, DockIconKind::trash);
const DockIcon kFolder = icon(QStringLiteral("Downloads"), {640, 7, 56, 56}, DockIconKind::folder);
const DockIcon kStopped = icon(QStringLiteral("C"), {220, 7, 56, 56}, DockIconKind::application, false);

HoverInput on(const std::optional<DockIcon>& over, double at, bool inside = false)
{
    return hoverinput::Pointer{QPointF(1, 2), over, inside, at};
}
HoverInput away(double at)
{
    return on(std::nullopt, at);
}
HoverInput inside(double at)
{
    return on(std::nullopt, at, true);
}

const HoverOutput kNone = hoveroutput::None{};
const HoverOutput kClose = hoveroutput::Close{};
HoverOutput opens(const DockIcon& i)
{
    return hoveroutput::Open{i};
}
HoverOutput switches(const DockIcon& i)
{
    return hoveroutput::SwitchTo{i};
}

struct Step {
    HoverInput input;
    HoverOutput output;
    /// The icon the machine holds afterwards; open exactly when present.
    std::optional<DockIcon> current;
};

/// Two samples on A a dwell apart: the machine is open on A.
QList<Step> openOnA()
{
    return {{on(kA, 0), kNone, std::nullopt}, {on(kA, 0.25), opens(kA), kA}};
}

struct Case {
    const char* name;
    QList<Step> steps;
    /// Whether the machine ends in its initial state.
    bool endsInitial = false;
};

void run(const Case& c)
{
    SCOPED_TRACE(c.name);
    DockHoverMachine machine;
    int index = 0;
    for (const Step& step : c.steps) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(machine.handle(step.input, kConfig), step.output);
        EXPECT_EQ(machine.currentIcon(), step.current);
        EXPECT_EQ(machine.isOpen(), step.current.has_value());
    }
    if (c.endsInitial) {
        EXPECT_EQ(machine, DockHoverMachine());
    }
}

TEST(DockHoverMachineTest, EdgeCases)
{
    const std::optional<DockIcon> closed;
    const Case cases[] = {
        {"dwell on one icon opens at exactly the dwell",
         {{on(kA, 10.0), kNone, closed}, {on(kA, 10.125), kNone, closed}, {on(kA, 10.25), opens(kA), kA}}},
        {"another icon restarts the dwell",
         {{on(kA, 10.0), kNone, closed},
          {on(kB, 10.125), kNone, closed},
          {on(kB, 10.25), kNone, closed},
          {on(kB, 10.375), opens(kB), kB}}},
        {"leaving the icons cancels the dwell",
         {{on(kA, 10.0), kNone, closed},
          {away(10.125), kNone, closed},
          {on(kA, 10.25), kNone, closed},
          {on(kA, 10.375), kNone, closed},
          {on(kA, 10.5), opens(kA), kA}}},
        {"a clock going backwards restarts the dwell at the earlier time",
         {{on(kA, 10.0), kNone, closed}, {on(kA, 9.0), kNone, closed}, {on(kA, 9.25), opens(kA), kA}}},
        {"trash, folder and a stopped application never make a dwell",
         {{on(kTrash, 10.0), kNone, closed},
          {on(kTrash, 11.0), kNone, closed},
          {on(kFolder, 12.0), kNone, closed},
          {on(kFolder, 13.0), kNone, closed},
          {on(kStopped, 14.0), kNone, closed},
          {on(kStopped, 15.0), kNone, closed}},
         true},
        {"a moved icon is another icon",
         {{on(kA, 10.0), kNone, closed},
          {on(kAMoved, 10.25), kNone, closed},
          {on(kAMoved, 10.5), opens(kAMoved), kAMoved}}},
        {"open: another icon switches at once, the same icon again changes nothing",
         openOnA() + QList<Step>{{on(kB, 0.3), switches(kB), kB}, {on(kB, 0.35), kNone, kB}}},
        {"open: away for the grace closes",
         openOnA() + QList<Step>{{away(20.0), kNone, kA}, {away(20.375), kNone, kA}, {away(20.5), kClose, closed}},
         true},
        {"open: the panel stops the grace, the next departure restarts it",
         openOnA()
             + QList<Step>{{away(20.0), kNone, kA},
                           {inside(20.25), kNone, kA},
                           {away(20.375), kNone, kA},
                           {away(20.75), kNone, kA},
                           {away(20.875), kClose, closed}},
         true},
        {"open: back on the icon cancels the grace", openOnA()
                                                         + QList<Step>{{away(20.0), kNone, kA},
                                                                       {on(kA, 20.25), kNone, kA},
                                                                       {away(20.5), kNone, kA},
                                                                       {away(20.875), kNone, kA},
                                                                       {away(21.0), kClose, closed}}},
        {"open: the trash outside the panel is empty space",
         openOnA() + QList<Step>{{on(kTrash, 20.0), kNone, kA}, {on(kTrash, 20.5), kClose, closed}}, true},
        {"open: an eligible icon inside the panel counts as the icon",
         openOnA() + QList<Step>{{on(kB, 20.0, true), switches(kB), kB}}},
        {"open: a clock going backwards restarts the grace",
         openOnA() + QList<Step>{{away(20.0), kNone, kA}, {away(19.0), kNone, kA}, {away(19.5), kClose, closed}}},
    };
    for (const Case& c : cases)
        run(c);
}

TEST(DockHoverMachineTest, ResetInputs)
{
    const HoverInput resets[] = {hoverinput::Escape{}, hoverinput::ClickOutside{}, hoverinput::Activated{}};
    for (const HoverInput& reset : resets) {
        SCOPED_TRACE(reset.index());
        run({"while open: close and back to the start",
             openOnA() + QList<Step>{{away(20.0), kNone, kA}, {reset, kClose, std::nullopt}}, true});
        run({"while a dwell is pending: nothing, and the dwell is gone",
             {{on(kA, 10.0), kNone, std::nullopt},
              {reset, kNone, std::nullopt},
              {on(kA, 10.25), kNone, std::nullopt},
              {on(kA, 10.5), opens(kA), kA}}});
        DockHoverMachine idle;
        EXPECT_EQ(idle.handle(reset, kConfig), kNone);
        EXPECT_EQ(idle, DockHoverMachine());
    }
}

// Every row of the transition table, from the state the row names.
TEST(DockHoverMachineTest, TransitionTable)
{
    const std::optional<DockIcon> closed;
    const Case rows[] = {
        {"closed, no eligible icon", {{away(5), kNone, closed}}, true},
        {"closed, eligible icon, nothing pending: pending from now",
         {{on(kA, 5), kNone, closed}, {on(kA, 5.25), opens(kA), kA}}},
        {"closed, eligible icon not the pending one: pending from now",
         {{on(kA, 5), kNone, closed},
          {on(kB, 6), kNone, closed},
          {on(kB, 6.249), kNone, closed},
          {on(kB, 6.25), opens(kB), kB}}},
        {"closed, pending icon, pending since later than now: pending from now",
         {{on(kA, 5), kNone, closed}, {on(kA, 4), kNone, closed}, {on(kA, 4.25), opens(kA), kA}}},
        {"closed, pending icon, less than the dwell: nothing changes",
         {{on(kA, 5), kNone, closed}, {on(kA, 5.125), kNone, closed}, {on(kA, 5.25), opens(kA), kA}}},
        {"closed, pending icon, the dwell or more: open, nothing pending",
         {{on(kA, 5), kNone, closed}, {on(kA, 50), opens(kA), kA}}},
        {"open, the current icon: the grace is cancelled", openOnA()
                                                               + QList<Step>{{away(1), kNone, kA},
                                                                             {on(kA, 1.25), kNone, kA},
                                                                             {away(1.5), kNone, kA},
                                                                             {away(1.75), kNone, kA},
                                                                             {away(2), kClose, closed}}},
        {"open, another eligible icon: switch", openOnA()
                                                    + QList<Step>{{away(1), kNone, kA},
                                                                  {on(kB, 1.25), switches(kB), kB},
                                                                  {away(1.5), kNone, kB},
                                                                  {away(1.75), kNone, kB},
                                                                  {away(2), kClose, closed}}},
        {"open, inside the panel: the grace is cancelled", openOnA()
                                                               + QList<Step>{{away(1), kNone, kA},
                                                                             {inside(1.4), kNone, kA},
                                                                             {away(1.5), kNone, kA},
                                                                             {away(1.99), kNone, kA},
                                                                             {away(2), kClose, closed}}},
        {"open, away, no grace running: it starts", openOnA() + QList<Step>{{away(1), kNone, kA}}},
        {"open, away, less than the grace", openOnA() + QList<Step>{{away(1), kNone, kA}, {away(1.49), kNone, kA}}},
        {"open, away, the grace or more: reset and close",
         openOnA() + QList<Step>{{away(1), kNone, kA}, {away(1.5), kClose, closed}}, true},
    };
    for (const Case& c : rows)
        run(c);
}

// A time that cannot be compared never opens or closes; it restarts the wait it concerns.
TEST(DockHoverMachineTest, TimesThatCannotBeCompared)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::optional<DockIcon> closed;
    run({"a NaN sample restarts the dwell",
         {{on(kA, 10), kNone, closed},
          {on(kA, nan), kNone, closed},
          {on(kA, 11), kNone, closed},
          {on(kA, 11.25), opens(kA), kA}}});
    run({"a dwell that began at NaN restarts at the next sample",
         {{on(kA, nan), kNone, closed}, {on(kA, 10), kNone, closed}, {on(kA, 10.25), opens(kA), kA}}});
    run({"a NaN sample while away restarts the grace", openOnA()
                                                           + QList<Step>{{away(20), kNone, kA},
                                                                         {away(nan), kNone, kA},
                                                                         {away(30), kNone, kA},
                                                                         {away(30.5), kClose, std::nullopt}}});
    DockHoverMachine machine;
    const HoverConfig nanDwell{nan, nan};
    EXPECT_EQ(machine.handle(on(kA, 1), nanDwell), kNone);
    EXPECT_EQ(machine.handle(on(kA, 100), nanDwell), kNone);
    EXPECT_FALSE(machine.isOpen());
}

TEST(DockHoverMachineTest, Eligibility)
{
    EXPECT_EQ(DockHoverMachine::eligible(kA), kA);
    for (const std::optional<DockIcon>& i :
         {std::optional<DockIcon>(), std::optional(kTrash), std::optional(kFolder), std::optional(kStopped),
          std::optional(icon(QStringLiteral("x"), {}, DockIconKind::separator)),
          std::optional(icon(QStringLiteral("x"), {}, DockIconKind::other))})
        EXPECT_FALSE(DockHoverMachine::eligible(i).has_value());
}

// Random samples and resets: open exactly with a current icon, nothing pending while open, a reset input or a
// close always back to the initial state, and an open only from the closed state.
TEST(DockHoverMachineTest, RandomInputsKeepTheInvariants)
{
    std::mt19937 random(20261214);
    const std::optional<DockIcon> pool[] = {kA, kAMoved, kB, kTrash, kStopped, std::nullopt};
    const double steps[] = {0.0, 0.05, 0.125, 0.25, 0.5, -0.25, std::numeric_limits<double>::quiet_NaN()};
    for (int run = 0; run < 200; ++run) {
        DockHoverMachine machine;
        double now = 100;
        for (int i = 0; i < 200; ++i) {
            const bool wasOpen = machine.isOpen();
            const std::optional<DockIcon> wasCurrent = machine.currentIcon();
            const int pick = std::uniform_int_distribution<int>(0, 19)(random);
            HoverInput input;
            if (pick == 0)
                input = hoverinput::Escape{};
            else if (pick == 1)
                input = hoverinput::ClickOutside{};
            else if (pick == 2)
                input = hoverinput::Activated{};
            else {
                const double step = steps[std::uniform_int_distribution<int>(0, std::size(steps) - 1)(random)];
                const double at = std::isnan(step) ? step : (now += step);
                input = on(pool[std::uniform_int_distribution<int>(0, std::size(pool) - 1)(random)], at,
                           std::uniform_int_distribution<int>(0, 3)(random) == 0);
            }
            const HoverOutput output = machine.handle(input, kConfig);
            ASSERT_EQ(machine.isOpen(), machine.currentIcon().has_value());
            if (!std::holds_alternative<hoverinput::Pointer>(input)) {
                ASSERT_EQ(machine, DockHoverMachine());
                ASSERT_EQ(output, wasOpen ? kClose : kNone);
                continue;
            }
            std::visit(overloaded{
                           [&](const hoveroutput::Open& o) {
                               ASSERT_FALSE(wasOpen);
                               // Nothing pending and no grace: the state a fresh dwell on the icon reaches.
                               DockHoverMachine fresh;
                               fresh.handle(on(o.icon, 0), kConfig);
                               fresh.handle(on(o.icon, 1), kConfig);
                               ASSERT_EQ(machine, fresh);
                           },
                           [&](const hoveroutput::SwitchTo& s) {
                               ASSERT_TRUE(wasOpen);
                               ASSERT_NE(wasCurrent, s.icon);
                               ASSERT_EQ(machine.currentIcon(), s.icon);
                           },
                           [&](const hoveroutput::Close&) {
                               ASSERT_TRUE(wasOpen);
                               ASSERT_EQ(machine, DockHoverMachine());
                           },
                           [&](const hoveroutput::None&) { ASSERT_EQ(machine.currentIcon(), wasCurrent); },
                       },
                       output);
        }
    }
}

}  // namespace
}  // namespace qv::dockpreview
