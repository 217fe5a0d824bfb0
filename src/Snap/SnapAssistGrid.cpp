#include "Snap/SnapAssistGrid.h"

#include "QuorvelleUI/GridMetrics.h"

namespace qv::snap::SnapAssist {

qsizetype fittingCandidates(qsizetype count, const QSizeF& cellSize, double spacing, const QSizeF& available)
{
    if (count <= 0)
        return 0;
    if (count == 1)
        return 1;
    for (qsizetype n = count; n >= 2; --n) {
        const QSizeF content = ui::GridMetrics::compute(n, cellSize, spacing, available.width()).contentSize;
        if (content.width() <= available.width() && content.height() <= available.height())
            return n;
    }
    return 1;
}

QList<windowkit::WindowInfo> candidates(const QList<windowkit::WindowInfo>& all,
                                        const QSet<windowkit::WindowHandle>& excluding, qsizetype limit,
                                        const std::function<bool(const windowkit::WindowHandle&)>& isFullScreen)
{
    QList<windowkit::WindowInfo> taken;
    for (const windowkit::WindowInfo& window : all) {
        if (taken.size() >= limit)
            break;
        if (!window.isOnCurrentSpace || window.isMinimized || !window.handle.hasAXElement()
            || excluding.contains(window.handle) || (isFullScreen && isFullScreen(window.handle)))
            continue;
        taken.append(window);
    }
    return taken;
}

std::optional<Zone> nextEmptyZone(const Layout& layout, const QList<Zone>& filled)
{
    for (const Zone& zone : layout.zones)
        if (!filled.contains(zone))
            return zone;
    return std::nullopt;
}

bool dismissal(const AssistInput& input)
{
    return input.kind != AssistInput::Kind::pick;
}

}  // namespace qv::snap::SnapAssist
