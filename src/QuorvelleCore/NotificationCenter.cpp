#include "QuorvelleCore/NotificationCenter.h"

namespace qv {

NotificationCenter::~NotificationCenter() = default;

} // namespace qv
