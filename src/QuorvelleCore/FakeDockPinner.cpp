#include "QuorvelleCore/FakeDockPinner.h"

#include "QuorvelleCore/SatelliteDescriptor.h"

namespace qv {

void FakeDockPinner::pin(const SatelliteDescriptor& descriptor)
{
    calls.append({Call::Kind::pin, descriptor.bundleID});
}

void FakeDockPinner::unpin(const SatelliteDescriptor& descriptor)
{
    calls.append({Call::Kind::unpin, descriptor.bundleID});
}

} // namespace qv
