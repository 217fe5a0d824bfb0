#include "QuorvelleCore/Bus/NotificationCenter.h"

namespace qv {

NotificationCenter::~NotificationCenter() = default;

}  // namespace qv
