#pragma once

#include <optional>

#include "PowerHelperCore/HelperStatus.h"
#include "PowerHelperCore/KeepAwakeRequest.h"
#include "PowerHelperCore/PowerReading.h"

/// Whether one battery setting or request keeps the machine awake on a source, and why.
namespace qv::powerhelper::KeepAwakeRule {

bool shouldHold(PowerSource source, std::optional<qint64> batteryPercent, const BatteryKeepAwake& battery);
bool shouldHold(PowerSource source, std::optional<qint64> batteryPercent, const KeepAwakeRequest& request);
HelperReason reason(PowerSource source, std::optional<qint64> batteryPercent, const BatteryKeepAwake& battery);

}  // namespace qv::powerhelper::KeepAwakeRule
