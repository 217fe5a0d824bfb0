#pragma once

#include <QString>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "QuorvelleCore/Keys/TwinRule.h"

namespace qv {

/// The modifier in which an application writes its shortcuts, and which of them get a command twin.
struct ShortcutPolicy {
    ModifierCombo primary = ModifierCombo::control;
    TwinRule twins = kDefaultTwinRule;

    /// Whether primary + extra + key also answers to command + extra + key. `key` is the lower-case
    /// key character, compared exactly.
    bool grantsCommandTwin(const QString& key, ModifierCombo extra) const;

    QJsonObject toJson() const;
    /// Forgiving about the twin rule only: a bad "primary" fails the whole policy.
    static json::Decoded<ShortcutPolicy> fromJson(const QJsonValue& value);

    bool operator==(const ShortcutPolicy&) const = default;
};

inline size_t qHash(const ShortcutPolicy& p, size_t seed = 0) noexcept
{
    return qHashMulti(seed, p.primary.rawValue(), rawString(p.twins));
}

}  // namespace qv
