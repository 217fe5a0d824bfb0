#include "QuorvelleCore/Satellites/FakeSatelliteInstaller.h"

namespace qv {

QCoro::Task<SatelliteInstalling::Result> FakeSatelliteInstaller::ensureInstalled(SatelliteDescriptor descriptor)
{
    if (installError)
        co_return Unexpected(*installError);
    installed.append(descriptor);
    co_return Result{};
}

QCoro::Task<SatelliteInstalling::Result> FakeSatelliteInstaller::open(SatelliteDescriptor descriptor)
{
    if (openError)
        co_return Unexpected(*openError);
    opened.append(descriptor);
    processIsRunning = true;
    co_return Result{};
}

QCoro::Task<SatelliteInstalling::Result> FakeSatelliteInstaller::disable(SatelliteDescriptor descriptor)
{
    if (disableError)
        co_return Unexpected(*disableError);
    disabled.append(descriptor);
    processIsRunning = false;
    co_return Result{};
}

}  // namespace qv

#include "moc_FakeSatelliteInstaller.cpp"
