#pragma once

#include <QString>

#include "QuorvelleCore/Foundation/PropertyListValue.h"

namespace qv {

/// Another component's preferences: a domain (a GSettings schema id on Linux) of scalar keys.
class DomainDefaults {
public:
    DomainDefaults() = default;
    virtual ~DomainDefaults();
    DomainDefaults(const DomainDefaults&) = delete;
    DomainDefaults& operator=(const DomainDefaults&) = delete;

    /// Whether the domain exists here with that key and the key may be written.
    virtual bool canChange(const QString& key, const QString& domain) const = 0;
    /// The value the user set; `absent` when none (the component's default applies) or not a scalar.
    virtual PropertyListValue read(const QString& key, const QString& domain) const = 0;
    /// Stores the value, or goes back to the component's default for `absent`, and flushes at once.
    /// A refused write goes unnoticed by the caller.
    virtual void write(const PropertyListValue& value, const QString& key, const QString& domain) = 0;
};

}  // namespace qv
