#pragma once

#include <optional>

#include <QList>

#include "Satellites/DefaultHandlerRegistering.h"

namespace qv::satellites {

/// Records what the satellite modules ask of their registrar, for their tests. A configured error is returned
/// without recording anything.
class FakeDefaultHandlerRegistrar final : public DefaultHandlerRegistering {
public:
    QList<SatelliteDescriptor> registered;
    QList<SatelliteDescriptor> restored;
    std::optional<DefaultHandlerError> registerError;
    std::optional<DefaultHandlerError> restoreError;

    QCoro::Task<Result> makeDefault(SatelliteDescriptor descriptor) override;
    QCoro::Task<Result> restorePreviousDefault(SatelliteDescriptor descriptor) override;
};

}  // namespace qv::satellites
