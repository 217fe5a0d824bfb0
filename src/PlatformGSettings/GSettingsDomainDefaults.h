#pragma once

#include "QuorvelleCore/System/DomainDefaults.h"

namespace qv::platform {

/// The production domain defaults: GSettings, schema looked up first. Main thread only.
class GSettingsDomainDefaults final : public DomainDefaults {
public:
    bool canChange(const QString& key, const QString& domain) const override;
    PropertyListValue read(const QString& key, const QString& domain) const override;
    void write(const PropertyListValue& value, const QString& key, const QString& domain) override;
};

}  // namespace qv::platform
