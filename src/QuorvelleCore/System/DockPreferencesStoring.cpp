#include "QuorvelleCore/System/DockPreferencesStoring.h"

namespace qv {

DockPreferencesStoring::~DockPreferencesStoring() = default;

}  // namespace qv
