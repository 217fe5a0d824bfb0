#include "PhonesUI/SettingsPageOpening.h"

namespace qv::phones {

SettingsPageOpening::~SettingsPageOpening() = default;

}  // namespace qv::phones
