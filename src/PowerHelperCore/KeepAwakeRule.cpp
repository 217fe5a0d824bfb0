#include "PowerHelperCore/KeepAwakeRule.h"

namespace qv::powerhelper::KeepAwakeRule {

bool shouldHold(PowerSource source, std::optional<qint64> batteryPercent, const BatteryKeepAwake& battery)
{
    switch (source) {
    case PowerSource::ac:
        return true;
    case PowerSource::internalBattery:
        return battery.enabled() && batteryPercent && battery.floorPercent() < *batteryPercent;
    case PowerSource::ups:
    case PowerSource::unknown:
        return false;
    }
    return false;
}

bool shouldHold(PowerSource source, std::optional<qint64> batteryPercent, const KeepAwakeRequest& request)
{
    return shouldHold(source, batteryPercent, request.battery());
}

HelperReason reason(PowerSource source, std::optional<qint64> batteryPercent, const BatteryKeepAwake& battery)
{
    using K = HelperReason::Kind;
    switch (source) {
    case PowerSource::ups:
        return HelperReason::of(K::onUPS);
    case PowerSource::unknown:
        return HelperReason::of(K::unknownSource);
    case PowerSource::ac:
        return HelperReason::of(K::onAC);
    case PowerSource::internalBattery:
        if (!battery.enabled())
            return HelperReason::of(K::batteryNotAllowed);
        if (batteryPercent && battery.floorPercent() < *batteryPercent)
            return HelperReason::of(K::batteryAboveFloor);
        return HelperReason::of(K::batteryAtFloor);
    }
    return HelperReason::of(K::unknownSource);
}

}  // namespace qv::powerhelper::KeepAwakeRule
