#include "QuorvelleCore/PreferencesProviding.h"

namespace qv {

PreferencesProviding::~PreferencesProviding() = default;

} // namespace qv
