#include "QuorvelleCore/Keys/HotkeyServicing.h"

namespace qv {

HotkeyServicing::~HotkeyServicing() = default;

}  // namespace qv
