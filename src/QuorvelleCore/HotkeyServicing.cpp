#include "QuorvelleCore/HotkeyServicing.h"

namespace qv {

HotkeyServicing::~HotkeyServicing() = default;

} // namespace qv
