#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"

using namespace qv;

namespace {

std::optional<KeyCode> fromRaw(int raw)
{
    return enumFromRaw<KeyCode>(quint16(raw));
}

const QSet<int> kRawWithoutKey = [] {
    QSet<int> s{10, 52, 66, 68, 70, 77, 79, 80, 90, 102, 110};
    for (int r = 54; r <= 64; ++r)
        s.insert(r);
    for (int r = 72; r <= 74; ++r)
        s.insert(r);
    for (int r = 93; r <= 95; ++r)
        s.insert(r);
    for (int r = 104; r <= 108; ++r)
        s.insert(r);
    for (int r = 112; r <= 114; ++r)
        s.insert(r);
    return s;
}();

}  // namespace

TEST(KeyCodeTest, RawValuesCoverExactlyTheTable)
{
    const auto cases = allCases<KeyCode>();
    ASSERT_EQ(cases.size(), 91u);
    EXPECT_EQ(cases.front(), KeyCode::a);
    EXPECT_EQ(cases[1], KeyCode::s);
    EXPECT_EQ(cases[2], KeyCode::d);
    EXPECT_EQ(cases[89], KeyCode::keypadEight);
    EXPECT_EQ(cases[90], KeyCode::keypadNine);
    for (auto k : cases)
        EXPECT_EQ(fromRaw(int(rawValue(k))), k);

    for (int raw = 0; raw <= 300; ++raw) {
        SCOPED_TRACE(raw);
        const bool expectKey = raw <= 126 && !kRawWithoutKey.contains(raw);
        EXPECT_EQ(fromRaw(raw).has_value(), expectKey);
    }
    EXPECT_FALSE(fromRaw(55).has_value());  // the command key itself
    EXPECT_FALSE(fromRaw(65535).has_value());
    EXPECT_EQ(fromRaw(36), KeyCode::enter);
    EXPECT_EQ(fromRaw(76), KeyCode::keypadEnter);
}

TEST(KeyCodeTest, DisplayNames)
{
    struct Case {
        KeyCode key;
        const char* text;
    };
    const Case cases[] = {
        {KeyCode::a, "A"},
        {KeyCode::five, "5"},
        {KeyCode::keypadFive, "5"},
        {KeyCode::minus, "-"},
        {KeyCode::keypadMinus, "-"},
        {KeyCode::backslash, "\\"},
        {KeyCode::grave, "`"},
        {KeyCode::quote, "'"},
        {KeyCode::enter, "\u21A9"},
        {KeyCode::keypadEnter, "\u2324"},
        {KeyCode::keypadClear, "\u2327"},
        {KeyCode::space, "\u2423"},
        {KeyCode::forwardDelete, "\u2326"},
        {KeyCode::f1, "F1"},
        {KeyCode::f12, "F12"},
        {KeyCode::left, "\u2190"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(displayName(c.key), QString::fromUtf8(c.text));
    }
}

TEST(KeyCodeTest, X11KeycodesRoundTripThroughEvdev)
{
    QSet<quint8> seen;
    for (const auto& row : kKeyCodeRows) {
        SCOPED_TRACE(int(row.key));
        const quint8 x = x11Keycode(row.key);
        EXPECT_EQ(x, row.evdev + 8);
        EXPECT_FALSE(seen.contains(x)) << "two keys share X keycode " << int(x);
        seen.insert(x);
        EXPECT_EQ(keyCodeFromX11Keycode(x), row.key);
    }
    // Modifier keys and keys outside the vocabulary are not recordable.
    for (quint32 x : {0u, 7u, 37u /* Control_L */, 50u /* Shift_L */, 133u /* Super_L */, 191u /* F13 */, 255u, 9999u})
        EXPECT_FALSE(keyCodeFromX11Keycode(x).has_value()) << x;
    // The Clear key is the keypad's Num Lock key.
    EXPECT_EQ(evdevCode(KeyCode::keypadClear), 69);
    EXPECT_EQ(keyCodeFromX11Keycode(77), KeyCode::keypadClear);
}

// Each key's X keycode carries the expected keysym in the test session's keyboard map.
TEST(KeyCodeTest, X11KeycodesProduceTheExpectedKeysyms)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("QV_TEST_SESSION")) << "the test session has no display";
        GTEST_SKIP() << "needs the test session";
    }
    QProcess xmodmap;
    xmodmap.start(QStringLiteral("xmodmap"), {QStringLiteral("-pke")});
    ASSERT_TRUE(xmodmap.waitForFinished(10000));
    ASSERT_EQ(xmodmap.exitCode(), 0);
    QHash<int, QStringList> keysyms;
    const QRegularExpression line(QStringLiteral("^keycode\\s+(\\d+)\\s*=(.*)$"));
    for (const auto& l : QString::fromUtf8(xmodmap.readAllStandardOutput()).split(u'\n')) {
        const auto m = line.match(l);
        if (m.hasMatch())
            keysyms.insert(m.captured(1).toInt(), m.captured(2).split(u' ', Qt::SkipEmptyParts));
    }

    const QHash<KeyCode, QString> expected{
        {KeyCode::a, "a"},
        {KeyCode::s, "s"},
        {KeyCode::d, "d"},
        {KeyCode::f, "f"},
        {KeyCode::h, "h"},
        {KeyCode::g, "g"},
        {KeyCode::z, "z"},
        {KeyCode::x, "x"},
        {KeyCode::c, "c"},
        {KeyCode::v, "v"},
        {KeyCode::b, "b"},
        {KeyCode::q, "q"},
        {KeyCode::w, "w"},
        {KeyCode::e, "e"},
        {KeyCode::r, "r"},
        {KeyCode::y, "y"},
        {KeyCode::t, "t"},
        {KeyCode::o, "o"},
        {KeyCode::u, "u"},
        {KeyCode::i, "i"},
        {KeyCode::p, "p"},
        {KeyCode::l, "l"},
        {KeyCode::j, "j"},
        {KeyCode::k, "k"},
        {KeyCode::n, "n"},
        {KeyCode::m, "m"},
        {KeyCode::one, "1"},
        {KeyCode::two, "2"},
        {KeyCode::three, "3"},
        {KeyCode::four, "4"},
        {KeyCode::six, "6"},
        {KeyCode::five, "5"},
        {KeyCode::nine, "9"},
        {KeyCode::seven, "7"},
        {KeyCode::eight, "8"},
        {KeyCode::zero, "0"},
        {KeyCode::equal, "equal"},
        {KeyCode::minus, "minus"},
        {KeyCode::rightBracket, "bracketright"},
        {KeyCode::leftBracket, "bracketleft"},
        {KeyCode::quote, "apostrophe"},
        {KeyCode::semicolon, "semicolon"},
        {KeyCode::backslash, "backslash"},
        {KeyCode::comma, "comma"},
        {KeyCode::slash, "slash"},
        {KeyCode::period, "period"},
        {KeyCode::grave, "grave"},
        {KeyCode::enter, "Return"},
        {KeyCode::tab, "Tab"},
        {KeyCode::space, "space"},
        {KeyCode::backspace, "BackSpace"},
        {KeyCode::escape, "Escape"},
        {KeyCode::home, "Home"},
        {KeyCode::pageUp, "Prior"},
        {KeyCode::forwardDelete, "Delete"},
        {KeyCode::end, "End"},
        {KeyCode::pageDown, "Next"},
        {KeyCode::left, "Left"},
        {KeyCode::right, "Right"},
        {KeyCode::down, "Down"},
        {KeyCode::up, "Up"},
        {KeyCode::f1, "F1"},
        {KeyCode::f2, "F2"},
        {KeyCode::f3, "F3"},
        {KeyCode::f4, "F4"},
        {KeyCode::f5, "F5"},
        {KeyCode::f6, "F6"},
        {KeyCode::f7, "F7"},
        {KeyCode::f8, "F8"},
        {KeyCode::f9, "F9"},
        {KeyCode::f10, "F10"},
        {KeyCode::f11, "F11"},
        {KeyCode::f12, "F12"},
        {KeyCode::keypadDecimal, "KP_Decimal"},
        {KeyCode::keypadMultiply, "KP_Multiply"},
        {KeyCode::keypadPlus, "KP_Add"},
        {KeyCode::keypadClear, "Num_Lock"},
        {KeyCode::keypadDivide, "KP_Divide"},
        {KeyCode::keypadEnter, "KP_Enter"},
        {KeyCode::keypadMinus, "KP_Subtract"},
        {KeyCode::keypadEquals, "KP_Equal"},
        {KeyCode::keypadZero, "KP_0"},
        {KeyCode::keypadOne, "KP_1"},
        {KeyCode::keypadTwo, "KP_2"},
        {KeyCode::keypadThree, "KP_3"},
        {KeyCode::keypadFour, "KP_4"},
        {KeyCode::keypadFive, "KP_5"},
        {KeyCode::keypadSix, "KP_6"},
        {KeyCode::keypadSeven, "KP_7"},
        {KeyCode::keypadEight, "KP_8"},
        {KeyCode::keypadNine, "KP_9"},
    };
    ASSERT_EQ(expected.size(), 91);
    for (const auto& row : kKeyCodeRows) {
        const QString want = expected.value(row.key);
        const int x = x11Keycode(row.key);
        SCOPED_TRACE(qPrintable(want));
        EXPECT_TRUE(keysyms.value(x).contains(want))
            << "keycode " << x << " has " << qPrintable(keysyms.value(x).join(u' '));
    }
}

TEST(ModifierComboTest, DisplayAndConversions)
{
    EXPECT_EQ(ModifierCombo().displayName(), QString());
    const ModifierCombo all(quint8(0xFF));
    EXPECT_EQ(all.displayName(), QStringLiteral("⌃⌥⇧⌘"));
    EXPECT_NE(all, ModifierCombo(quint8(0x0F)));
    EXPECT_EQ(all.x11Modifiers(), x11mask::control | x11mask::mod1 | x11mask::shift | x11mask::mod4);
    EXPECT_EQ(ModifierCombo({ModifierCombo::command, ModifierCombo::shift}).displayName(), QStringLiteral("⇧⌘"));

    struct Case {
        Qt::KeyboardModifiers qt;
        quint8 raw;
    };
    const Case cases[] = {
        {Qt::ControlModifier | Qt::AltModifier, 3},
        {Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier, 3},  // keypad flag ignored
        {Qt::GroupSwitchModifier, 0},
        {Qt::MetaModifier, 8},
        {Qt::ShiftModifier | Qt::MetaModifier, 12},
        {Qt::NoModifier, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModifierCombo::fromQt(c.qt).rawValue(), c.raw) << int(c.qt);
}

TEST(ModifierComboTest, FromX11ModifiersInvertsX11Modifiers)
{
    for (quint8 raw = 0; raw < 16; ++raw) {
        const ModifierCombo combo(raw);
        SCOPED_TRACE(raw);
        EXPECT_EQ(ModifierCombo::fromX11Modifiers(combo.x11Modifiers()), combo);
    }
    // A key event's state also carries Lock, NumLock (Mod2), Mod3, Mod5 and the pointer buttons.
    const quint16 ignored = x11mask::lock | x11mask::mod2 | (1 << 5) | (1 << 7) | 0xFF00;
    EXPECT_EQ(ModifierCombo::fromX11Modifiers(ignored), ModifierCombo());
    EXPECT_EQ(ModifierCombo::fromX11Modifiers(ignored | x11mask::mod4), ModifierCombo::command);
    EXPECT_EQ(ModifierCombo::fromX11Modifiers(ignored | x11mask::mod1 | x11mask::shift),
              ModifierCombo({ModifierCombo::option, ModifierCombo::shift}));
}

TEST(ModifierComboTest, SetAlgebraKeepsUnnamedBits)
{
    const ModifierCombo a{ModifierCombo::control, ModifierCombo::shift};
    const ModifierCombo extra(quint8(0x14));  // shift + an unnamed bit
    EXPECT_EQ((a | extra).rawValue(), 0x15);
    EXPECT_EQ((a & extra).rawValue(), 0x04);
    EXPECT_EQ((a ^ extra).rawValue(), 0x11);
    EXPECT_EQ((a - extra).rawValue(), 0x01);
    EXPECT_TRUE(a.contains(ModifierCombo::shift));
    EXPECT_TRUE(ModifierCombo::shift.isSubset(a));
    EXPECT_TRUE(a.isDisjoint(ModifierCombo::command));
    EXPECT_TRUE(ModifierCombo({}).isEmpty());
    EXPECT_EQ(ModifierCombo(quint8(0x10)).displayName(), QString());
    EXPECT_EQ(ModifierCombo(quint8(0x10)).x11Modifiers(), 0);
}

TEST(HotkeyBindingTest, CodedForm)
{
    struct Case {
        const char* json;
        std::optional<std::pair<KeyCode, quint8>> decoded;
    };
    const Case cases[] = {
        {R"({"key":123,"modifiers":3})", std::pair{KeyCode::left, quint8(3)}},
        {R"({"key":123,"modifiers":16})", std::pair{KeyCode::left, quint8(16)}},  // extra bit kept
        {R"({"key":10,"modifiers":1})", std::nullopt},                            // no such key
        {R"({"key":123})", std::nullopt},                                         // missing modifiers
        {R"({"modifiers":1})", std::nullopt},
        {R"({"key":123,"modifiers":256})", std::nullopt},  // out of 8 bits
        {R"({"key":123,"modifiers":-1})", std::nullopt},
        {R"({"key":123,"modifiers":1.5})", std::nullopt},
        {R"({"key":"123","modifiers":1})", std::nullopt},
        {R"({"key":65536,"modifiers":1})", std::nullopt},
        {R"([123,3])", std::nullopt},
        {R"("left")", std::nullopt},
        {R"({"key":123,"modifiers":3)", std::nullopt},  // truncated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto b = json::decodeBytes<HotkeyBinding>(QByteArray(c.json));
        ASSERT_EQ(b.has_value(), c.decoded.has_value());
        if (!b)
            continue;
        EXPECT_EQ(b->key, c.decoded->first);
        EXPECT_EQ(b->modifiers.rawValue(), c.decoded->second);
        // Round trip keeps both numbers.
        const auto again = json::decodeBytes<HotkeyBinding>(json::encodeBytes(*b));
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, *b);
        EXPECT_EQ(json::toBytes(b->toJson()), QByteArray("{\"key\":") + QByteArray::number(int(c.decoded->first))
                                                  + ",\"modifiers\":" + QByteArray::number(c.decoded->second) + "}");
    }
}

TEST(HotkeyBindingTest, DisplayAndIdentity)
{
    const HotkeyBinding ctrlKeypadMinus{KeyCode::keypadMinus, ModifierCombo::control};
    const HotkeyBinding ctrlMinus{KeyCode::minus, ModifierCombo::control};
    EXPECT_EQ(ctrlKeypadMinus.displayName(), ctrlMinus.displayName());
    EXPECT_NE(ctrlKeypadMinus, ctrlMinus);
    EXPECT_EQ((HotkeyBinding{KeyCode::left, {ModifierCombo::control, ModifierCombo::option}}).displayName(),
              QStringLiteral("⌃⌥←"));
    EXPECT_EQ((HotkeyBinding{KeyCode::four, {ModifierCombo::command, ModifierCombo::shift}}).displayName(),
              QStringLiteral("⇧⌘4"));
    QSet<HotkeyBinding> set{ctrlKeypadMinus, ctrlMinus, ctrlMinus};
    EXPECT_EQ(set.size(), 2);
}
