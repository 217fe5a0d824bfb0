#include "QuorvelleCore/SystemSettingControlling.h"

namespace qv {

SystemSettingControlling::~SystemSettingControlling() = default;

} // namespace qv
