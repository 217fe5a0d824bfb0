#include "Phones/FakeDomainRegistrar.h"

namespace qv::phones {

FakeDomainRegistrar::FakeDomainRegistrar(const QStringList& existing)
{
    for (const QString& serial : existing)
        m_domains.emplace(serial, std::nullopt);
}

std::vector<FakeDomainRegistrar::Call> FakeDomainRegistrar::calls() const
{
    const std::lock_guard lock(m_lock);
    return m_calls;
}

QStringList FakeDomainRegistrar::registeredSerials() const
{
    const std::lock_guard lock(m_lock);
    QStringList serials;
    for (const auto& [serial, identity] : m_domains)
        serials.append(serial);
    return serials;
}

bool FakeDomainRegistrar::userEnabled() const
{
    const std::lock_guard lock(m_lock);
    return m_userEnabled;
}

void FakeDomainRegistrar::setUserEnabled(bool enabled)
{
    const std::lock_guard lock(m_lock);
    m_userEnabled = enabled;
}

void FakeDomainRegistrar::preserveOnRemove(const QString& serial, const QString& location)
{
    const std::lock_guard lock(m_lock);
    m_preserved[serial] = location;
}

void FakeDomainRegistrar::failNextRegister()
{
    const std::lock_guard lock(m_lock);
    m_failRegister = true;
}

QString FakeDomainRegistrar::url(const QString& serial)
{
    return QStringLiteral("/tmp/CloudStorage/Quorvelle-") + serial + u'/';
}

QStringList FakeDomainRegistrar::existingDomainIDs()
{
    return registeredSerials();
}

Expected<QString, SuiteError> FakeDomainRegistrar::registerDomain(const phonescore::DeviceIdentity& identity)
{
    const std::lock_guard lock(m_lock);
    m_calls.push_back({Call::Kind::registerDomain, identity.serial});
    if (std::exchange(m_failRegister, false))
        return Unexpected(SuiteError{QStringLiteral("FakeDomainRegistrar"), 1, QString()});
    m_domains[identity.serial] = identity;
    return url(identity.serial);
}

std::optional<PreservedUploads> FakeDomainRegistrar::remove(const QString& serial)
{
    const std::lock_guard lock(m_lock);
    m_calls.push_back({Call::Kind::remove, serial});
    QString deviceName = serial;
    if (const auto known = m_domains.find(serial); known != m_domains.end()) {
        if (known->second)
            deviceName = known->second->name;
        m_domains.erase(known);
    }
    const auto scripted = m_preserved.find(serial);
    if (scripted == m_preserved.end())
        return std::nullopt;
    PreservedUploads preserved{scripted->second, deviceName, {}};
    m_preserved.erase(scripted);
    return preserved;
}

std::optional<bool> FakeDomainRegistrar::isUserEnabled(const QString& serial)
{
    const std::lock_guard lock(m_lock);
    if (!m_domains.contains(serial))
        return std::nullopt;
    return m_userEnabled;
}

}  // namespace qv::phones
