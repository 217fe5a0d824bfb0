#include "WindowKit/DelayScheduler.h"

namespace qv::windowkit {

DelayScheduler::~DelayScheduler() = default;

}  // namespace qv::windowkit
