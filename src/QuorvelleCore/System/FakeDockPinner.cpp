#include "QuorvelleCore/System/FakeDockPinner.h"

#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"

namespace qv {

void FakeDockPinner::pin(const SatelliteDescriptor& descriptor)
{
    calls.append({Call::Kind::pin, descriptor.bundleID});
}

void FakeDockPinner::unpin(const SatelliteDescriptor& descriptor)
{
    calls.append({Call::Kind::unpin, descriptor.bundleID});
}

}  // namespace qv
