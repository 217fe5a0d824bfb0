#pragma once

#include "PhonesCore/PhoneCapabilities.h"
#include "PhonesCore/PhoneError.h"
#include "PhonesCore/PhoneOperation.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phonescore {

/// The test of an operation against what a phone allows, made before anything reaches the device.
class CapabilityGuard final {
public:
    CapabilityGuard() = delete;

    /// Nothing when `capabilities` holds the operation's required member, else `unsupported`.
    static Expected<void, PhoneError> check(PhoneOperation operation, PhoneCapabilities capabilities);
};

}  // namespace qv::phonescore
