#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QObject>
#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::energy {

/// Whether this user uses the power helper and whether the machine allows it. Stored nowhere; logged by raw value.
enum class PowerHelperRegistrationStatus { notRegistered, enabled, requiresApproval, notFound };

namespace PowerHelperRegistration {

/// True for `enabled` and `requiresApproval`.
bool isRegistered(PowerHelperRegistrationStatus status);
/// The status of a text that is exactly one of the four raw values.
std::optional<PowerHelperRegistrationStatus> fromRaw(const QString& text);
/// A registration attempt's error counts only when the helper is neither enabled nor awaiting approval afterwards.
std::optional<QString> failure(const std::optional<QString>& thrown, PowerHelperRegistrationStatus statusAfter);

}  // namespace PowerHelperRegistration

/// The keep-awake module's view of the helper's registration. Main thread only.
class PowerHelperRegistering : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PowerHelperRegistering() override;

    /// Never waits: answers from what the system said last (and the mark, read afresh).
    virtual PowerHelperRegistrationStatus status() = 0;
    /// Whether the system has answered at all; until then `status()` answers from nothing.
    virtual bool isStatusKnown() const { return true; }
    /// Asks the system again without waiting; `statusChanged` follows an answer that made the status known or
    /// changed it.
    virtual void refreshStatus() {}
    /// Succeeds when the helper is registered or awaiting approval afterwards, whatever the attempt raised.
    [[nodiscard]] virtual Expected<void, QString> registerHelper() = 0;
    /// Does nothing unless registered.
    [[nodiscard]] virtual Expected<void, QString> unregisterHelper() = 0;
    /// Opens the place where the helper is allowed.
    virtual void openSettings() = 0;

Q_SIGNALS:
    /// An approval asked from `openSettings()` ended; `error` is empty when it went through.
    void approvalFinished(const QString& error);
    /// The system's answer made the status known or changed it.
    void statusChanged();
};

}  // namespace qv::energy

template <>
struct qv::EnumTraits<qv::energy::PowerHelperRegistrationStatus> {
    using S = qv::energy::PowerHelperRegistrationStatus;
    static constexpr std::array<EnumEntry<S, std::string_view>, 4> entries{{
        {S::notRegistered, "notRegistered"},
        {S::enabled, "enabled"},
        {S::requiresApproval, "requiresApproval"},
        {S::notFound, "notFound"},
    }};
};
