#include "PhonesCore/CapabilityGuard.h"

namespace qv::phonescore {

Expected<void, PhoneError> CapabilityGuard::check(PhoneOperation operation, PhoneCapabilities capabilities)
{
    if (capabilities.contains(required(operation)))
        return {};
    return Unexpected(PhoneError::unsupported);
}

}  // namespace qv::phonescore
