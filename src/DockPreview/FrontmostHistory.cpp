#include "DockPreview/FrontmostHistory.h"

namespace qv::dockpreview {

FrontmostHistory::FrontmostHistory(std::optional<QString> current, double at)
{
    m_entries.reserve(capacity + 1);
    m_entries.append({std::move(current), at});
}

void FrontmostHistory::activated(std::optional<QString> bundleID, double at)
{
    m_entries.append({std::move(bundleID), at});
    if (m_entries.size() > capacity)
        m_entries.remove(0, m_entries.size() - capacity);
}

std::optional<QString> FrontmostHistory::frontmost(double at) const
{
    if (m_entries.isEmpty())
        return std::nullopt;
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->since <= at) {
            if (it->bundleID)
                return it->bundleID;
            break;
        }
    }
    return m_entries.first().bundleID;
}

}  // namespace qv::dockpreview
