#include "Energy/PowerHelperRegistration.h"

namespace qv::energy {

PowerHelperRegistering::~PowerHelperRegistering() = default;

bool PowerHelperRegistration::isRegistered(PowerHelperRegistrationStatus status)
{
    return status == PowerHelperRegistrationStatus::enabled || status == PowerHelperRegistrationStatus::requiresApproval;
}

std::optional<PowerHelperRegistrationStatus> PowerHelperRegistration::fromRaw(const QString& text)
{
    return enumFromString<PowerHelperRegistrationStatus>(text);
}

std::optional<QString> PowerHelperRegistration::failure(const std::optional<QString>& thrown,
                                                        PowerHelperRegistrationStatus statusAfter)
{
    if (!thrown || isRegistered(statusAfter))
        return std::nullopt;
    return thrown;
}

}  // namespace qv::energy

#include "moc_PowerHelperRegistration.cpp"
