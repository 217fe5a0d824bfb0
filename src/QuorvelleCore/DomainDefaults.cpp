#include "QuorvelleCore/DomainDefaults.h"

namespace qv {

DomainDefaults::~DomainDefaults() = default;

} // namespace qv
