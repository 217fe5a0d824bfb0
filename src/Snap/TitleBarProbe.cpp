#include "Snap/TitleBarProbe.h"

#include "Snap/TitleBarClassifier.h"
#include "WindowKit/WindowService.h"

namespace qv::snap {

TitleBarProbe::TitleBarProbe(windowkit::WindowService& windows) : m_windows(windows) {}

bool TitleBarProbe::isTitleBar(const QPointF& point)
{
    if (!m_windows.isTrusted())
        return false;
    const std::optional<windowkit::WindowInfo> hit = m_windows.windowAt(point);
    if (!hit)
        return false;
    // The window is its own element: the hit's role is the window's.
    return TitleBarClassifier::accepts(QStringLiteral("AXWindow"), hit->frame, point);
}

}  // namespace qv::snap
