#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Keys/HotkeyError.h"
#include "QuorvelleCore/Keys/HotkeyRegistry.h"

namespace qv {

/// System-wide hot keys for the agent's modules. Main thread only.
class HotkeyServicing {
public:
    /// Called on the main thread with the claim whose combination was pressed.
    using FireHandler = std::function<void(const HotkeyClaim&)>;

    HotkeyServicing() = default;
    virtual ~HotkeyServicing();
    HotkeyServicing(const HotkeyServicing&) = delete;
    HotkeyServicing& operator=(const HotkeyServicing&) = delete;

    /// All or nothing: on an error nothing of the call stays registered. Claims equal to ones already
    /// registered are kept as they are. `onFire` is held as long as the claims stay registered.
    virtual Expected<void, HotkeyError> registerClaims(const QList<HotkeyClaim>& claims, FireHandler onFire) = 0;
    /// Drops every claim of the owner; an owner with nothing registered changes nothing.
    virtual void unregister(const QString& ownerID) = 0;
    /// The claims currently registered, in registration order.
    virtual const HotkeyRegistry& registry() const = 0;
};

}  // namespace qv
