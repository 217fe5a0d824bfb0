#pragma once

#include <variant>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "PhonesCore/DeviceIdentity.h"

namespace qv::phonescore {

/// Create the file domain of this phone (identifier: its serial; display name: its name).
struct RegisterDomain {
    DeviceIdentity identity;
    bool operator==(const RegisterDomain&) const = default;
};

/// Remove the file domain whose identifier is this serial.
struct RemoveDomain {
    QString serial;
    bool operator==(const RemoveDomain&) const = default;
};

/// What the owner of a `DomainLifecycle` carries out, in the order given.
using DomainAction = std::variant<RegisterDomain, RemoveDomain>;

inline size_t qHash(const DomainAction& action, size_t seed = 0) noexcept
{
    if (const auto* add = std::get_if<RegisterDomain>(&action))
        return qHashMulti(seed, 0, add->identity);
    return qHashMulti(seed, 1, std::get<RemoveDomain>(action).serial);
}

/// Which phone domains to create and which to remove, from the module's switch and the device events. A pure
/// planner: no input or output, no failure; its owner keeps it on the main thread and carries the actions out.
class DomainLifecycle final {
public:
    bool isEnabled() const { return m_isEnabled; }
    /// The phones kept a domain for, by name in the file browser's order (`qv::nameCollator()`: the current
    /// locale, digit runs by value, letter case ignored); equal names in no defined order.
    QList<DeviceIdentity> registered() const;

    /// Switches on: the existing domains of no connected phone are removed (in code-point order of their
    /// serials), then every connected phone without a domain is registered, in the order given. Every connected
    /// phone is recorded; phones recorded before stay recorded.
    QList<DomainAction> enable(const QStringList& existingDomains, const QList<DeviceIdentity>& connected);
    /// Switches off: every recorded phone's domain is removed, in code-point order of the serials.
    QList<DomainAction> disable();
    /// Registers a phone not yet recorded while switched on; a serial already recorded keeps its first identity.
    QList<DomainAction> deviceAppeared(const DeviceIdentity& identity);
    /// Removes a recorded phone's domain, switched on or not.
    QList<DomainAction> deviceDisappeared(const QString& serial);

private:
    bool m_isEnabled = false;
    QHash<QString, DeviceIdentity> m_bySerial;
};

}  // namespace qv::phonescore
