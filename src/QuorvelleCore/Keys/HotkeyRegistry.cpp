#include "QuorvelleCore/Keys/HotkeyRegistry.h"

namespace qv {

std::optional<HotkeyConflict> HotkeyRegistry::claim(const HotkeyClaim& claim)
{
    for (const auto& existing : m_claims) {
        if (existing.binding != claim.binding)
            continue;
        if (existing.ownerID == claim.ownerID && existing.actionID == claim.actionID)
            return std::nullopt;
        return HotkeyConflict{claim, existing};
    }
    m_claims.append(claim);
    return std::nullopt;
}

void HotkeyRegistry::release(const QString& ownerID)
{
    m_claims.removeIf([&](const HotkeyClaim& c) { return c.ownerID == ownerID; });
}

std::optional<HotkeyClaim> HotkeyRegistry::conflicts(const HotkeyBinding& binding, const QString& excludingOwner) const
{
    for (const auto& c : m_claims)
        if (c.binding == binding && c.ownerID != excludingOwner)
            return c;
    return std::nullopt;
}

std::optional<HotkeyClaim> HotkeyRegistry::conflicts(const HotkeyBinding& binding, const QString& excludingOwner,
                                                     const QString& action) const
{
    for (const auto& c : m_claims)
        if (c.binding == binding && !(c.ownerID == excludingOwner && c.actionID == action))
            return c;
    return std::nullopt;
}

HotkeyRegistry::ClaimResult HotkeyRegistry::claimingAll(const QList<HotkeyClaim>& claims) const
{
    HotkeyRegistry copy = *this;
    for (const auto& c : claims) {
        if (auto conflict = copy.claim(c))
            return {*this, conflict};
    }
    return {copy, std::nullopt};
}

}  // namespace qv
