#include "Snap/EdgeLayout.h"

#include <algorithm>

namespace qv::snap::EdgeLayout {

namespace {

const QList<Layout>& candidates()
{
    static const QList<Layout> list = [] {
        QList<Layout> out;
        for (const char* id : {"half-h", "quadrants", "half-left-two-right", "half-right-two-left"}) {
            const auto& catalog = Layout::factoryCatalog();
            const auto it = std::find_if(catalog.begin(), catalog.end(),
                                         [id](const Layout& l) { return l.id == QLatin1String(id); });
            if (it != catalog.end())
                out.append(*it);
        }
        return out;
    }();
    return list;
}

}  // namespace

std::optional<Layout> layout(std::span<const Zone> zones)
{
    for (const Layout& candidate : candidates()) {
        const bool holdsAll =
            std::all_of(zones.begin(), zones.end(), [&](const Zone& z) { return candidate.zones.contains(z); });
        if (holdsAll)
            return candidate;
    }
    return std::nullopt;
}

bool isEdgeLayout(const Layout& layout)
{
    const auto& list = candidates();
    return std::any_of(list.begin(), list.end(), [&](const Layout& c) { return c.id == layout.id; });
}

}  // namespace qv::snap::EdgeLayout
