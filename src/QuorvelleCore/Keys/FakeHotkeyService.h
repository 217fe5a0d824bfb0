#pragma once

#include <optional>

#include <QList>
#include <QStringList>

#include "QuorvelleCore/Keys/HotkeyServicing.h"

namespace qv {

/// Registers nothing with the system: keeps the same registry and conflict rules in memory, records every
/// call, can be told to refuse the next registration, and fires a binding on request. Never built by
/// production code.
class FakeHotkeyService final : public HotkeyServicing {
public:
    Expected<void, HotkeyError> registerClaims(const QList<HotkeyClaim>& claims, FireHandler onFire) override;
    void unregister(const QString& ownerID) override;
    const HotkeyRegistry& registry() const override { return m_registry; }

    const QList<HotkeyClaim>& registeredClaims() const { return m_registry.claims(); }
    /// Calls the callback of the binding's first claim; false when nothing holds the binding.
    bool fire(const HotkeyBinding& binding);

    /// The next registration that passes the conflict check fails with this status and changes nothing.
    void failNextRegistration(qint32 status) { m_failure = status; }
    /// "register OWNER,OWNER..." (owners of the claims, in order) and "unregister OWNER", in call order.
    const QStringList& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

private:
    struct Handler {
        HotkeyBinding binding;
        FireHandler onFire;
    };

    HotkeyRegistry m_registry;
    QList<Handler> m_handlers;
    std::optional<qint32> m_failure;
    QStringList m_calls;
};

}  // namespace qv
