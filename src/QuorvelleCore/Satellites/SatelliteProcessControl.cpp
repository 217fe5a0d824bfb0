#include "QuorvelleCore/Satellites/SatelliteProcessControl.h"

namespace qv {

SatelliteProcessControl::~SatelliteProcessControl() = default;

}  // namespace qv
