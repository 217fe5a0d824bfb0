#include "QuorvelleCore/DockPreferencesStoring.h"

namespace qv {

DockPreferencesStoring::~DockPreferencesStoring() = default;

} // namespace qv
