#include "QuorvelleCore/System/DockPinning.h"

namespace qv {

DockPinning::~DockPinning() = default;

}  // namespace qv
