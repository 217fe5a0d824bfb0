#include "QuorvelleCore/DockPinning.h"

namespace qv {

DockPinning::~DockPinning() = default;

} // namespace qv
