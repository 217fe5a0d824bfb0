#include "QuorvelleCore/SatelliteProcessControl.h"

namespace qv {

SatelliteProcessControl::~SatelliteProcessControl() = default;

} // namespace qv
