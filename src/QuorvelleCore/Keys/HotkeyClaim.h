#pragma once

#include <optional>

#include <QString>

#include "QuorvelleCore/Keys/HotkeyBinding.h"

namespace qv {

/// One module action's wish for a global key combination. Lives only in memory.
struct HotkeyClaim {
    QString ownerID;
    QString actionID;
    HotkeyBinding binding;
    QString titleKey;

    HotkeyClaim() = default;
    /// Without a title key the key is ownerID + ".hotkey." + actionID.
    HotkeyClaim(QString ownerID, QString actionID, HotkeyBinding binding,
                std::optional<QString> titleKey = std::nullopt);

    bool operator==(const HotkeyClaim&) const = default;
};

/// A refused claim and the claim that holds its binding.
struct HotkeyConflict {
    HotkeyClaim requested;
    HotkeyClaim existing;

    bool operator==(const HotkeyConflict&) const = default;
};

}  // namespace qv
