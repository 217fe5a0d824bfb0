#pragma once

// Values and records that several snap suites build alike.

#include <utility>

#include <QList>
#include <QString>

#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "Snap/Layout.h"

namespace qv::test {

/// The modifiers of the factory shortcuts.
inline const ModifierCombo kControlOption{ModifierCombo::control, ModifierCombo::option};

/// A custom layout of two columns unless `zones` says otherwise.
inline snap::Layout customLayout(const char* id, const char* name,
                                 QList<snap::Zone> zones = {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}})
{
    return snap::Layout{QString::fromUtf8(id), QString::fromUtf8(name), {2, 1}, std::move(zones), false};
}

}  // namespace qv::test
