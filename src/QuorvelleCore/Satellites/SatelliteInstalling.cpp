#include "QuorvelleCore/Satellites/SatelliteInstalling.h"

#include <QPointer>

namespace qv {

SatelliteInstalling::~SatelliteInstalling() = default;

QCoro::Task<SatelliteInstalling::Result> SatelliteInstalling::enable(SatelliteDescriptor descriptor)
{
    QPointer<SatelliteInstalling> self(this);
    auto installed = co_await ensureInstalled(descriptor);
    if (!installed || !descriptor.launchesOnEnable)
        co_return installed;
    if (!self)
        co_return Unexpected(SatelliteInstallError{SatelliteInstallError::Kind::launchFailed, descriptor.embeddedName});
    co_return co_await self->open(descriptor);
}

}  // namespace qv

#include "moc_SatelliteInstalling.cpp"
