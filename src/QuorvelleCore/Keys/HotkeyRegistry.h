#pragma once

#include <optional>

#include <QList>

#include "QuorvelleCore/Keys/HotkeyClaim.h"

namespace qv {

/// Ordered claims, never two for one binding. Pure data: registers nothing with the system.
class HotkeyRegistry final {
public:
    struct ClaimResult;

    const QList<HotkeyClaim>& claims() const { return m_claims; }

    /// Appends the claim unless its binding is taken; the same owner and action again is no conflict.
    std::optional<HotkeyConflict> claim(const HotkeyClaim& claim);
    void release(const QString& ownerID);
    /// First claim of the binding held by another owner.
    std::optional<HotkeyClaim> conflicts(const HotkeyBinding& binding, const QString& excludingOwner) const;
    /// First claim of the binding that is not the pair (owner, action).
    std::optional<HotkeyClaim> conflicts(const HotkeyBinding& binding, const QString& excludingOwner,
                                         const QString& action) const;
    /// All or nothing: on the first conflict the receiver comes back unchanged with that conflict.
    ClaimResult claimingAll(const QList<HotkeyClaim>& claims) const;

    bool operator==(const HotkeyRegistry&) const = default;

private:
    QList<HotkeyClaim> m_claims;
};

struct HotkeyRegistry::ClaimResult {
    HotkeyRegistry registry;
    std::optional<HotkeyConflict> conflict;
};

}  // namespace qv
