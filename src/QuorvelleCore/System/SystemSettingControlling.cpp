#include "QuorvelleCore/System/SystemSettingControlling.h"

namespace qv {

SystemSettingControlling::~SystemSettingControlling() = default;

}  // namespace qv
