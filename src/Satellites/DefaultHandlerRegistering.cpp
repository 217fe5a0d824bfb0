#include "Satellites/DefaultHandlerRegistering.h"

namespace qv::satellites {

DefaultHandlerRegistering::~DefaultHandlerRegistering() = default;

}  // namespace qv::satellites
