#include "WindowKitX11/BruteForceWindowDiscovery.h"

namespace qv::windowkit {

BruteForceWindowDiscovery::Probe BruteForceWindowDiscovery::windowsByBruteForce(qint32)
{
    return Probe{};
}

}  // namespace qv::windowkit
