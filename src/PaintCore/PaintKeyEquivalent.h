#pragma once

#include <QHashFunctions>
#include <QString>

#include "QuorvelleCore/Keys/ModifierCombo.h"

namespace qv::paint {

/// A key a command answers to: one character (a lower-case letter, a digit, "+", "-", "=", or one of the
/// special characters of PaintShortcuts) with its modifiers.
struct PaintKeyEquivalent {
    QString key;
    ModifierCombo modifiers;

    bool operator==(const PaintKeyEquivalent&) const = default;
};

inline size_t qHash(const PaintKeyEquivalent& e, size_t seed = 0) noexcept
{
    return qHashMulti(seed, e.key, e.modifiers.rawValue());
}

}  // namespace qv::paint
