#pragma once

#include <optional>

#include <QList>

#include "QuorvelleCore/Satellites/SatelliteInstalling.h"

namespace qv {

/// Records what the satellite modules ask of their installer, for their tests. A configured error is
/// returned without recording anything.
class FakeSatelliteInstaller final : public SatelliteInstalling {
    Q_OBJECT

public:
    using SatelliteInstalling::SatelliteInstalling;

    QList<SatelliteDescriptor> installed;
    QList<SatelliteDescriptor> opened;
    QList<SatelliteDescriptor> disabled;
    bool processIsRunning = false;
    std::optional<SatelliteInstallError> installError;
    std::optional<SatelliteInstallError> openError;
    std::optional<SatelliteInstallError> disableError;

    QCoro::Task<Result> ensureInstalled(SatelliteDescriptor descriptor) override;
    QCoro::Task<Result> open(SatelliteDescriptor descriptor) override;
    QCoro::Task<Result> disable(SatelliteDescriptor descriptor) override;
    bool isProcessRunning(const SatelliteDescriptor&) override { return processIsRunning; }
};

}  // namespace qv
