#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <QString>
#include <QtGlobal>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv {

/// A physical key. The stored number (raw value) is the suite's virtual key number, the same on
/// every platform; on X11 it is reached through the evdev code (X keycode = evdev + 8).
enum class KeyCode : quint16 {
    a = 0,
    s = 1,
    d = 2,
    f = 3,
    h = 4,
    g = 5,
    z = 6,
    x = 7,
    c = 8,
    v = 9,
    b = 11,
    q = 12,
    w = 13,
    e = 14,
    r = 15,
    y = 16,
    t = 17,
    o = 31,
    u = 32,
    i = 34,
    p = 35,
    l = 37,
    j = 38,
    k = 40,
    n = 45,
    m = 46,
    one = 18,
    two = 19,
    three = 20,
    four = 21,
    six = 22,
    five = 23,
    nine = 25,
    seven = 26,
    eight = 28,
    zero = 29,
    equal = 24,
    minus = 27,
    rightBracket = 30,
    leftBracket = 33,
    quote = 39,
    semicolon = 41,
    backslash = 42,
    comma = 43,
    slash = 44,
    period = 47,
    grave = 50,
    enter = 36,
    tab = 48,
    space = 49,
    backspace = 51,
    escape = 53,
    home = 115,
    pageUp = 116,
    forwardDelete = 117,
    end = 119,
    pageDown = 121,
    left = 123,
    right = 124,
    down = 125,
    up = 126,
    f5 = 96,
    f6 = 97,
    f7 = 98,
    f3 = 99,
    f8 = 100,
    f9 = 101,
    f11 = 103,
    f10 = 109,
    f12 = 111,
    f4 = 118,
    f2 = 120,
    f1 = 122,
    keypadDecimal = 65,
    keypadMultiply = 67,
    keypadPlus = 69,
    keypadClear = 71,
    keypadDivide = 75,
    keypadEnter = 76,
    keypadMinus = 78,
    keypadEquals = 81,
    keypadZero = 82,
    keypadOne = 83,
    keypadTwo = 84,
    keypadThree = 85,
    keypadFour = 86,
    keypadFive = 87,
    keypadSix = 88,
    keypadSeven = 89,
    keypadEight = 91,
    keypadNine = 92,
};

/// One row per key: the key, its evdev code and its fixed display label (UTF-8).
struct KeyCodeRow {
    KeyCode key;
    quint16 evdev;
    const char8_t* label;
};

/// Every key in the suite's canonical order (the order of allCases), with its evdev code: the one
/// table that converts between stored numbers and X keycodes.
inline constexpr std::array<KeyCodeRow, 91> kKeyCodeRows{{
    {KeyCode::a, 30, u8"A"},
    {KeyCode::s, 31, u8"S"},
    {KeyCode::d, 32, u8"D"},
    {KeyCode::f, 33, u8"F"},
    {KeyCode::h, 35, u8"H"},
    {KeyCode::g, 34, u8"G"},
    {KeyCode::z, 44, u8"Z"},
    {KeyCode::x, 45, u8"X"},
    {KeyCode::c, 46, u8"C"},
    {KeyCode::v, 47, u8"V"},
    {KeyCode::b, 48, u8"B"},
    {KeyCode::q, 16, u8"Q"},
    {KeyCode::w, 17, u8"W"},
    {KeyCode::e, 18, u8"E"},
    {KeyCode::r, 19, u8"R"},
    {KeyCode::y, 21, u8"Y"},
    {KeyCode::t, 20, u8"T"},
    {KeyCode::o, 24, u8"O"},
    {KeyCode::u, 22, u8"U"},
    {KeyCode::i, 23, u8"I"},
    {KeyCode::p, 25, u8"P"},
    {KeyCode::l, 38, u8"L"},
    {KeyCode::j, 36, u8"J"},
    {KeyCode::k, 37, u8"K"},
    {KeyCode::n, 49, u8"N"},
    {KeyCode::m, 50, u8"M"},
    {KeyCode::one, 2, u8"1"},
    {KeyCode::two, 3, u8"2"},
    {KeyCode::three, 4, u8"3"},
    {KeyCode::four, 5, u8"4"},
    {KeyCode::six, 7, u8"6"},
    {KeyCode::five, 6, u8"5"},
    {KeyCode::nine, 10, u8"9"},
    {KeyCode::seven, 8, u8"7"},
    {KeyCode::eight, 9, u8"8"},
    {KeyCode::zero, 11, u8"0"},
    {KeyCode::equal, 13, u8"="},
    {KeyCode::minus, 12, u8"-"},
    {KeyCode::rightBracket, 27, u8"]"},
    {KeyCode::leftBracket, 26, u8"["},
    {KeyCode::quote, 40, u8"'"},
    {KeyCode::semicolon, 39, u8";"},
    {KeyCode::backslash, 43, u8"\\"},
    {KeyCode::comma, 51, u8","},
    {KeyCode::slash, 53, u8"/"},
    {KeyCode::period, 52, u8"."},
    {KeyCode::grave, 41, u8"`"},
    {KeyCode::enter, 28, u8"\u21A9"},
    {KeyCode::tab, 15, u8"\u21E5"},
    {KeyCode::space, 57, u8"\u2423"},
    {KeyCode::backspace, 14, u8"\u232B"},
    {KeyCode::escape, 1, u8"\u238B"},
    {KeyCode::home, 102, u8"\u2196"},
    {KeyCode::pageUp, 104, u8"\u21DE"},
    {KeyCode::forwardDelete, 111, u8"\u2326"},
    {KeyCode::end, 107, u8"\u2198"},
    {KeyCode::pageDown, 109, u8"\u21DF"},
    {KeyCode::left, 105, u8"\u2190"},
    {KeyCode::right, 106, u8"\u2192"},
    {KeyCode::down, 108, u8"\u2193"},
    {KeyCode::up, 103, u8"\u2191"},
    {KeyCode::f5, 63, u8"F5"},
    {KeyCode::f6, 64, u8"F6"},
    {KeyCode::f7, 65, u8"F7"},
    {KeyCode::f3, 61, u8"F3"},
    {KeyCode::f8, 66, u8"F8"},
    {KeyCode::f9, 67, u8"F9"},
    {KeyCode::f11, 87, u8"F11"},
    {KeyCode::f10, 68, u8"F10"},
    {KeyCode::f12, 88, u8"F12"},
    {KeyCode::f4, 62, u8"F4"},
    {KeyCode::f2, 60, u8"F2"},
    {KeyCode::f1, 59, u8"F1"},
    {KeyCode::keypadDecimal, 83, u8"."},
    {KeyCode::keypadMultiply, 55, u8"*"},
    {KeyCode::keypadPlus, 78, u8"+"},
    {KeyCode::keypadClear, 69, u8"\u2327"},
    {KeyCode::keypadDivide, 98, u8"/"},
    {KeyCode::keypadEnter, 96, u8"\u2324"},
    {KeyCode::keypadMinus, 74, u8"-"},
    {KeyCode::keypadEquals, 117, u8"="},
    {KeyCode::keypadZero, 82, u8"0"},
    {KeyCode::keypadOne, 79, u8"1"},
    {KeyCode::keypadTwo, 80, u8"2"},
    {KeyCode::keypadThree, 81, u8"3"},
    {KeyCode::keypadFour, 75, u8"4"},
    {KeyCode::keypadFive, 76, u8"5"},
    {KeyCode::keypadSix, 77, u8"6"},
    {KeyCode::keypadSeven, 71, u8"7"},
    {KeyCode::keypadEight, 72, u8"8"},
    {KeyCode::keypadNine, 73, u8"9"},
}};

/// Fixed, unlocalized label for shortcut display ("A", "5", "↩", "F12").
QString displayName(KeyCode key);

/// Linux evdev code of the key. keypadClear is the Num Lock key: both are the one keypad key that
/// keyboards report as "Num Lock and Clear", so a binding on it grabs that key.
quint16 evdevCode(KeyCode key);
/// X keycode of the key (evdev + 8).
quint8 x11Keycode(KeyCode key);
/// The key of a key event's native scan code (an X keycode), or none for keys outside the vocabulary.
std::optional<KeyCode> keyCodeFromX11Keycode(quint32 nativeScanCode);

template <>
struct EnumTraits<KeyCode> {
    static constexpr std::array<EnumEntry<KeyCode, quint16>, 91> entries = [] {
        std::array<EnumEntry<KeyCode, quint16>, 91> out{};
        for (std::size_t i = 0; i < kKeyCodeRows.size(); ++i)
            out[i] = {kKeyCodeRows[i].key, quint16(kKeyCodeRows[i].key)};
        return out;
    }();
};

inline size_t qHash(KeyCode key, size_t seed = 0) noexcept
{
    return ::qHash(quint16(key), seed);
}

}  // namespace qv
