#include <optional>

#include <gtest/gtest.h>

#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "Snap/X11PointerSources.h"

using namespace qv::snap;
using Kind = qv::platform::GlobalPointerEvent::Kind;
using Type = PointerMonitor::ButtonEvent::Type;

namespace {

constexpr quint16 button1Mask = 0x100;
constexpr quint16 button3Mask = 0x400;

TEST(X11PointerSources, OnlyTheLeftButtonBecomesPointerEvents)
{
    struct Case {
        const char* name;
        qv::platform::GlobalPointerEvent event;
        std::optional<Type> type;
        bool command;
    };
    const QPointF p(12, 34);
    const Case cases[] = {
        {"left press", {Kind::press, 1, p, 0}, Type::leftDown, false},
        {"left release", {Kind::release, 1, p, button1Mask}, Type::leftUp, false},
        {"motion with the left button held", {Kind::motion, 0, p, button1Mask}, Type::leftDragged, false},
        {"with Super as well", {Kind::motion, 0, p, button1Mask | qv::x11mask::mod4}, Type::leftDragged, true},
        {"with Control instead", {Kind::motion, 0, p, button1Mask | qv::x11mask::control}, Type::leftDragged, false},
        {"motion with the button up", {Kind::motion, 0, p, 0}, std::nullopt, false},
        {"right press", {Kind::press, 3, p, 0}, std::nullopt, false},
        {"motion with the right button held", {Kind::motion, 0, p, button3Mask}, std::nullopt, false},
        {"right release", {Kind::release, 3, p, button3Mask}, std::nullopt, false},
        {"middle press", {Kind::press, 2, p, 0}, std::nullopt, false},
        {"wheel", {Kind::press, 4, p, 0}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = X11PointerSources::buttonEvent(c.event);
        ASSERT_EQ(e.has_value(), c.type.has_value());
        if (!e)
            continue;
        EXPECT_EQ(e->type, *c.type);
        EXPECT_EQ(e->command, c.command);
        EXPECT_EQ(e->position, p);
    }
}

}  // namespace
