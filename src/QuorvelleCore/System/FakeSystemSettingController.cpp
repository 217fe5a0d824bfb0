#include "QuorvelleCore/System/FakeSystemSettingController.h"

namespace qv {

SystemSettingControlling::Result FakeSystemSettingController::apply(const SystemSetting& setting)
{
    if (applyError)
        return Unexpected(*applyError);
    appliedIDs.append(setting.id);
    if (!isApplied(setting))
        appliedSettings.append(setting);
    return {};
}

SystemSettingControlling::Result FakeSystemSettingController::restore(const SystemSetting& setting)
{
    if (restoreError)
        return Unexpected(*restoreError);
    if (isApplied(setting)) {
        appliedSettings.removeIf([&](const SystemSetting& s) { return s.id == setting.id; });
        restoredIDs.append(setting.id);
    }
    return {};
}

SystemSettingControlling::Result FakeSystemSettingController::restoreAll()
{
    const auto all = appliedSettings;
    for (const auto& s : all) {
        if (auto r = restore(s); !r)
            return r;
    }
    return {};
}

bool FakeSystemSettingController::isApplied(const SystemSetting& setting) const
{
    for (const auto& s : appliedSettings) {
        if (s.id == setting.id)
            return true;
    }
    return false;
}

}  // namespace qv
