#include "QuorvelleCore/Satellites/UpdateInstallBlocker.h"

namespace qv {

std::optional<QString> UpdateInstallBlocker::satelliteBundleID() const
{
    if (const auto* work = std::get_if<SatelliteUnsavedWork>(&m_case))
        return work->bundleID;
    return std::nullopt;
}

}  // namespace qv
