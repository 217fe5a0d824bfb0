#include "QuorvelleCore/System/SystemSettingControlling.h"

namespace qv {

SystemSettingControlling::~SystemSettingControlling() = default;

bool SystemSettingControlling::canApply(const SystemSetting& setting) const
{
    (void)setting;
    return canChange();
}

}  // namespace qv
