#include "QuorvelleCore/Keys/FakeHotkeyService.h"

namespace qv {

Expected<void, HotkeyError> FakeHotkeyService::registerClaims(const QList<HotkeyClaim>& claims, FireHandler onFire)
{
    QStringList owners;
    for (const auto& c : claims)
        owners.append(c.ownerID);
    m_calls.append(QStringLiteral("register ") + owners.join(u','));

    auto result = m_registry.claimingAll(claims);
    if (result.conflict)
        return Unexpected(HotkeyError{hotkeyerror::Conflict{*result.conflict}});
    if (auto status = std::exchange(m_failure, std::nullopt))
        return Unexpected(HotkeyError{hotkeyerror::RegistrationFailed{*status}});
    m_registry = std::move(result.registry);
    for (const auto& c : claims) {
        const bool held =
            std::any_of(m_handlers.begin(), m_handlers.end(), [&](const Handler& h) { return h.binding == c.binding; });
        if (!held)
            m_handlers.append({c.binding, onFire});
    }
    return {};
}

void FakeHotkeyService::unregister(const QString& ownerID)
{
    m_calls.append(QStringLiteral("unregister ") + ownerID);
    for (const auto& c : m_registry.claims())
        if (c.ownerID == ownerID)
            m_handlers.removeIf([&](const Handler& h) { return h.binding == c.binding; });
    m_registry.release(ownerID);
}

bool FakeHotkeyService::fire(const HotkeyBinding& binding)
{
    const auto& claims = m_registry.claims();
    const auto claim =
        std::find_if(claims.begin(), claims.end(), [&](const HotkeyClaim& c) { return c.binding == binding; });
    const auto handler =
        std::find_if(m_handlers.begin(), m_handlers.end(), [&](const Handler& h) { return h.binding == binding; });
    if (claim == claims.end() || handler == m_handlers.end())
        return false;
    // Copies: the callback may unregister its own owner while it runs.
    const HotkeyClaim fired = *claim;
    const FireHandler onFire = handler->onFire;
    onFire(fired);
    return true;
}

}  // namespace qv
