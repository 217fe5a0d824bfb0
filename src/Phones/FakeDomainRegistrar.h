#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "Phones/DomainRegistering.h"

namespace qv::phones {

/// The in-memory domain registrar for tests and qvctl; production never builds one. Knows its domains by serial,
/// records every registration and removal, and can be scripted to fail the next registration, to hand back preserved
/// uploads at a removal and to answer the user's switch. One mutex guards everything.
class FakeDomainRegistrar final : public DomainRegistering {
public:
    struct Call {
        enum class Kind { registerDomain, remove };
        Kind kind;
        QString serial;
        bool operator==(const Call&) const = default;
    };

    /// Each serial becomes a known domain without an identity (duplicates count once); nothing is recorded.
    explicit FakeDomainRegistrar(const QStringList& existing = {});

    std::vector<Call> calls() const;
    /// Every known serial, sorted.
    QStringList registeredSerials() const;
    bool userEnabled() const;
    void setUserEnabled(bool enabled);
    /// The next removal of `serial` reports preserved uploads at `location`.
    void preserveOnRemove(const QString& serial, const QString& location);
    void failNextRegister();
    /// "/tmp/CloudStorage/Quorvelle-" followed by the serial: a location never touched, only compared.
    static QString url(const QString& serial);

    QStringList existingDomainIDs() override;
    /// Fails once after `failNextRegister` with "FakeDomainRegistrar" code 1, still recorded.
    [[nodiscard]] Expected<QString, SuiteError> registerDomain(const phonescore::DeviceIdentity& identity) override;
    std::optional<PreservedUploads> remove(const QString& serial) override;
    std::optional<bool> isUserEnabled(const QString& serial) override;

private:
    mutable std::mutex m_lock;
    std::map<QString, std::optional<phonescore::DeviceIdentity>> m_domains;
    std::vector<Call> m_calls;
    bool m_userEnabled = true;
    bool m_failRegister = false;
    std::map<QString, QString> m_preserved;
};

}  // namespace qv::phones
