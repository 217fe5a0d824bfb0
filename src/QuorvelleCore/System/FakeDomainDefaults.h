#pragma once

#include <map>
#include <mutex>
#include <set>

#include "QuorvelleCore/System/DomainDefaults.h"

namespace qv {

/// Domain defaults in memory, for tests. Every domain can be changed unless marked unavailable.
/// Any thread.
class FakeDomainDefaults final : public DomainDefaults {
public:
    using Domain = std::map<QString, PropertyListValue>;

    /// Replaces one domain's values.
    void seed(const Domain& values, const QString& domain);
    Domain values(const QString& domain) const;
    void setUnavailable(const QString& domain, bool unavailable = true);
    int writeCount() const;

    bool canChange(const QString& key, const QString& domain) const override;
    PropertyListValue read(const QString& key, const QString& domain) const override;
    void write(const PropertyListValue& value, const QString& key, const QString& domain) override;

private:
    mutable std::mutex m_lock;
    std::map<QString, Domain> m_domains;
    std::set<QString> m_unavailable;
    int m_writes = 0;
};

}  // namespace qv
