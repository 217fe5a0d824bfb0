#include "QuorvelleCore/System/DomainDefaults.h"

namespace qv {

DomainDefaults::~DomainDefaults() = default;

}  // namespace qv
