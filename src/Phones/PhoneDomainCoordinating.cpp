#include "Phones/PhoneDomainCoordinating.h"

namespace qv::phones {

PhoneDomainCoordinating::~PhoneDomainCoordinating() = default;

}  // namespace qv::phones
