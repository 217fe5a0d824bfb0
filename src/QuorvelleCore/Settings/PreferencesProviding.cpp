#include "QuorvelleCore/Settings/PreferencesProviding.h"

namespace qv {

PreferencesProviding::~PreferencesProviding() = default;

}  // namespace qv
