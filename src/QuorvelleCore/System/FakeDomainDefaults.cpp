#include "QuorvelleCore/System/FakeDomainDefaults.h"

namespace qv {

void FakeDomainDefaults::seed(const Domain& values, const QString& domain)
{
    std::lock_guard lock(m_lock);
    m_domains[domain] = values;
}

FakeDomainDefaults::Domain FakeDomainDefaults::values(const QString& domain) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_domains.find(domain);
    return it == m_domains.end() ? Domain{} : it->second;
}

void FakeDomainDefaults::setUnavailable(const QString& domain, bool unavailable)
{
    std::lock_guard lock(m_lock);
    if (unavailable)
        m_unavailable.insert(domain);
    else
        m_unavailable.erase(domain);
}

int FakeDomainDefaults::writeCount() const
{
    std::lock_guard lock(m_lock);
    return m_writes;
}

bool FakeDomainDefaults::canChange(const QString&, const QString& domain) const
{
    std::lock_guard lock(m_lock);
    return !m_unavailable.contains(domain);
}

PropertyListValue FakeDomainDefaults::read(const QString& key, const QString& domain) const
{
    std::lock_guard lock(m_lock);
    const auto d = m_domains.find(domain);
    if (d == m_domains.end())
        return {};
    const auto it = d->second.find(key);
    return it == d->second.end() ? PropertyListValue{} : it->second;
}

void FakeDomainDefaults::write(const PropertyListValue& value, const QString& key, const QString& domain)
{
    std::lock_guard lock(m_lock);
    ++m_writes;
    if (value.isAbsent())
        m_domains[domain].erase(key);
    else
        m_domains[domain][key] = value;
}

}  // namespace qv
