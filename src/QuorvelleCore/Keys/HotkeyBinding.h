#pragma once

#include <QString>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"

namespace qv {

/// One key combination. Stored as {"key": virtual key number, "modifiers": raw modifier bits}.
struct HotkeyBinding {
    KeyCode key = KeyCode::a;
    ModifierCombo modifiers;

    /// The modifiers' glyphs directly followed by the key's label ("⌃⌥←").
    QString displayName() const;

    QJsonObject toJson() const;
    /// Both members are required; an unknown key number fails.
    static json::Decoded<HotkeyBinding> fromJson(const QJsonValue& value);

    bool operator==(const HotkeyBinding&) const = default;
};

inline size_t qHash(const HotkeyBinding& b, size_t seed = 0) noexcept
{
    return qHashMulti(seed, quint16(b.key), b.modifiers.rawValue());
}

}  // namespace qv
