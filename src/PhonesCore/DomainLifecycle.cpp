#include "PhonesCore/DomainLifecycle.h"

#include <algorithm>

#include <QCollator>
#include <QSet>

#include "QuorvelleCore/Foundation/NameCollator.h"

namespace qv::phonescore {

QList<DeviceIdentity> DomainLifecycle::registered() const
{
    QList<DeviceIdentity> phones = m_bySerial.values();
    const QCollator& collator = nameCollator();
    std::stable_sort(phones.begin(), phones.end(), [&](const DeviceIdentity& a, const DeviceIdentity& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return phones;
}

QList<DomainAction> DomainLifecycle::enable(const QStringList& existingDomains, const QList<DeviceIdentity>& connected)
{
    m_isEnabled = true;
    QSet<QString> connectedSerials;
    for (const DeviceIdentity& identity : connected)
        connectedSerials.insert(identity.serial);
    const QSet<QString> existing(existingDomains.cbegin(), existingDomains.cend());

    // Plain code-point order, not the locale's: the same serials always come out in the same order.
    QStringList stale;
    for (const QString& serial : existing)
        if (!connectedSerials.contains(serial))
            stale.append(serial);
    std::sort(stale.begin(), stale.end());

    QList<DomainAction> actions;
    for (const QString& serial : std::as_const(stale))
        actions.append(RemoveDomain{serial});
    for (const DeviceIdentity& identity : connected) {
        m_bySerial.insert(identity.serial, identity);
        if (!existing.contains(identity.serial))
            actions.append(RegisterDomain{identity});
    }
    return actions;
}

QList<DomainAction> DomainLifecycle::disable()
{
    m_isEnabled = false;
    QStringList serials = m_bySerial.keys();
    std::sort(serials.begin(), serials.end());
    m_bySerial.clear();
    QList<DomainAction> actions;
    for (const QString& serial : std::as_const(serials))
        actions.append(RemoveDomain{serial});
    return actions;
}

QList<DomainAction> DomainLifecycle::deviceAppeared(const DeviceIdentity& identity)
{
    if (!m_isEnabled || m_bySerial.contains(identity.serial))
        return {};
    m_bySerial.insert(identity.serial, identity);
    return {RegisterDomain{identity}};
}

QList<DomainAction> DomainLifecycle::deviceDisappeared(const QString& serial)
{
    if (m_bySerial.remove(serial) == 0)
        return {};
    return {RemoveDomain{serial}};
}

}  // namespace qv::phonescore
