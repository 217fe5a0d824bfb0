#pragma once

#include <QCoro/QCoroTask>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "Satellites/DefaultHandlerError.h"

namespace qv::satellites {

/// Makes a document application the default for the MIME types its descriptor lists, and gives those types
/// back. Main thread only; a satellite module runs one call at a time.
class DefaultHandlerRegistering {
public:
    using Result = Expected<void, DefaultHandlerError>;

    DefaultHandlerRegistering() = default;
    virtual ~DefaultHandlerRegistering();
    DefaultHandlerRegistering(const DefaultHandlerRegistering&) = delete;
    DefaultHandlerRegistering& operator=(const DefaultHandlerRegistering&) = delete;

    virtual QCoro::Task<Result> makeDefault(SatelliteDescriptor descriptor) = 0;
    virtual QCoro::Task<Result> restorePreviousDefault(SatelliteDescriptor descriptor) = 0;
};

}  // namespace qv::satellites
