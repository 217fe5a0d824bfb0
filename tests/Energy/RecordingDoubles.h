#pragma once

#include <QStringList>

#include "Energy/PowerHelperClienting.h"
#include "Energy/PowerHelperRegistration.h"

namespace qv::energy::test {

/// A registrar whose status and answers the test sets; it records each call.
class RecordingRegistrar final : public PowerHelperRegistering {
    Q_OBJECT
public:
    PowerHelperRegistrationStatus statusValue = PowerHelperRegistrationStatus::notRegistered;
    /// The status after a successful registration; none keeps the status.
    std::optional<PowerHelperRegistrationStatus> afterRegister = PowerHelperRegistrationStatus::enabled;
    /// Errors of the coming registrations, in order; an empty list means success.
    QStringList registerErrors;
    std::optional<QString> unregisterError;
    QStringList calls;

    /// False: systemd has not answered yet.
    bool known = true;
    int refreshes = 0;

    PowerHelperRegistrationStatus status() override { return statusValue; }
    bool isStatusKnown() const override { return known; }
    void refreshStatus() override { ++refreshes; }
    /// systemd's answer arrives.
    void answer(PowerHelperRegistrationStatus status)
    {
        statusValue = status;
        known = true;
        Q_EMIT statusChanged();
    }
    Expected<void, QString> registerHelper() override
    {
        calls << QStringLiteral("register");
        if (!registerErrors.isEmpty())
            return Unexpected(registerErrors.takeFirst());
        if (afterRegister)
            statusValue = *afterRegister;
        return {};
    }
    Expected<void, QString> unregisterHelper() override
    {
        calls << QStringLiteral("unregister");
        if (unregisterError)
            return Unexpected(*unregisterError);
        if (PowerHelperRegistration::isRegistered(statusValue))
            statusValue = PowerHelperRegistrationStatus::notRegistered;
        return {};
    }
    void openSettings() override { calls << QStringLiteral("openSettings"); }
    void finishApproval() { Q_EMIT approvalFinished(QString()); }
};

/// A client that records what it is asked and sends the events the test gives it.
class RecordingClient final : public PowerHelperClienting {
    Q_OBJECT
public:
    std::optional<powerhelper::KeepAwakeRequest> held;
    QStringList calls;

    bool isHolding() const override { return held.has_value(); }
    void hold(const powerhelper::KeepAwakeRequest& request) override
    {
        calls << QStringLiteral("hold %1 %2 %3")
                     .arg(request.allowBattery() ? QStringLiteral("battery") : QStringLiteral("ac"))
                     .arg(request.batteryFloorPercent())
                     .arg(request.leaseSeconds());
        held = request;
    }
    void release() override
    {
        calls << QStringLiteral("release");
        held.reset();
    }
    void send(const PowerHelperClientEvent& event) { Q_EMIT eventOccurred(event); }
};

}  // namespace qv::energy::test
