#include "WindowKit/WindowObserving.h"

namespace qv::windowkit {

WindowObserving::~WindowObserving() = default;

}  // namespace qv::windowkit
