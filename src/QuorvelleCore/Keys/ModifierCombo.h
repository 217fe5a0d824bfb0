#pragma once

#include <QString>
#include <QtCore/qnamespace.h>
#include <QtGlobal>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/OptionSet.h"

namespace qv {

/// The four modifier keys as an 8-bit set. Bits above the four members are kept, compared and stored,
/// but neither displayed nor converted.
class ModifierCombo final : public OptionSet<ModifierCombo, quint8> {
public:
    using OptionSet::OptionSet;
    constexpr ModifierCombo() = default;
    constexpr ModifierCombo(std::initializer_list<ModifierCombo> members) : OptionSet(fold(members)) {}

    static const ModifierCombo control;
    static const ModifierCombo option;
    static const ModifierCombo shift;
    static const ModifierCombo command;

    /// Glyphs of the members present, always in the order ⌃⌥⇧⌘.
    QString displayName() const;

    /// From the modifiers of a Qt key event: Control, Alt, Shift and Meta (Super on X11) give control, option,
    /// shift and command; keypad and group-switch flags are ignored.
    static ModifierCombo fromQt(Qt::KeyboardModifiers modifiers);
    /// The X modifier mask used to grab keys: Control, Mod1, Shift and Mod4; nothing else.
    quint16 x11Modifiers() const;
    /// The inverse of `x11Modifiers`: Control, Mod1, Shift and Mod4 of an X modifier mask (a key event's state);
    /// Lock, NumLock, the other modifiers and the button bits are ignored.
    static ModifierCombo fromX11Modifiers(quint16 mask);

    QJsonValue toJson() const { return QJsonValue(int(rawValue())); }
    /// A number from 0 to 255, kept unmasked; anything else fails.
    static json::Decoded<ModifierCombo> fromJson(const QJsonValue& value);
};

inline constexpr ModifierCombo ModifierCombo::control{quint8(1)};
inline constexpr ModifierCombo ModifierCombo::option{quint8(2)};
inline constexpr ModifierCombo ModifierCombo::shift{quint8(4)};
inline constexpr ModifierCombo ModifierCombo::command{quint8(8)};

/// X11 modifier masks (X.h values), kept here so that the model needs no X headers.
namespace x11mask {
inline constexpr quint16 shift = 1 << 0;
inline constexpr quint16 lock = 1 << 1;
inline constexpr quint16 control = 1 << 2;
inline constexpr quint16 mod1 = 1 << 3;
inline constexpr quint16 mod2 = 1 << 4;
inline constexpr quint16 mod4 = 1 << 6;
}  // namespace x11mask

inline size_t qHash(const ModifierCombo& m, size_t seed = 0) noexcept
{
    return ::qHash(m.rawValue(), seed);
}

}  // namespace qv
