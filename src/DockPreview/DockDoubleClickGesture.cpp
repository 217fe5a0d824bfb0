#include "DockPreview/DockDoubleClickGesture.h"

namespace qv::dockpreview {

std::optional<QString> DockDoubleClickGesture::registerPress(const std::optional<QString>& iconBundleID, int clickCount,
                                                             const std::optional<QString>& frontmostBundleID)
{
    if (!iconBundleID || iconBundleID->isEmpty()) {
        m_armed.reset();
        return std::nullopt;
    }
    if (clickCount <= 1) {
        if (frontmostBundleID && *frontmostBundleID == *iconBundleID)
            m_armed = iconBundleID;
        else
            m_armed.reset();
        return std::nullopt;
    }
    if (clickCount == 2) {
        if (!m_armed)
            return std::nullopt;
        const bool same = *m_armed == *iconBundleID;
        m_armed.reset();
        return same ? iconBundleID : std::nullopt;
    }
    m_armed.reset();
    return std::nullopt;
}

}  // namespace qv::dockpreview
