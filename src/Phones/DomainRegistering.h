#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "Phones/PreservedUploads.h"
#include "PhonesCore/DeviceIdentity.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phones {

/// Creating, listing and removing the phone domains, one per phone serial. The operations block (the production
/// registrar waits for a program and a mount): callers run them on a pool thread, never the main thread's loop.
/// Thread-safe.
class DomainRegistering {
public:
    /// The user-information key and values that tell an iPhone's domain from an Android phone's.
    static constexpr char kindKey[] = "kind";

    DomainRegistering() = default;
    virtual ~DomainRegistering() = default;
    DomainRegistering(const DomainRegistering&) = delete;
    DomainRegistering& operator=(const DomainRegistering&) = delete;

    /// The serials of the existing domains; empty when none or when they cannot be listed.
    virtual QStringList existingDomainIDs() = 0;
    /// The root folder the user sees of the phone's domain, made when missing.
    [[nodiscard]] virtual Expected<QString, SuiteError> registerDomain(const phonescore::DeviceIdentity& identity) = 0;
    /// Removes the serial's domain, keeping what was written into it and not yet sent to the phone; where it was
    /// kept, or none.
    virtual std::optional<PreservedUploads> remove(const QString& serial) = 0;
    /// Whether the user left the domain switched on; none for an unknown serial.
    virtual std::optional<bool> isUserEnabled(const QString& serial) = 0;
};

}  // namespace qv::phones
