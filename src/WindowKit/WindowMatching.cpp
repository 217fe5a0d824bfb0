#include "WindowKit/WindowMatching.h"

#include <QHash>
#include <QSet>

#include "WindowKit/Geometry.h"

namespace qv::windowkit {

bool operator==(const WindowMatching::AXWindowDescriptor& a, const WindowMatching::AXWindowDescriptor& b)
{
    return a.index == b.index && a.id == b.id && geometry::sameRect(a.frame, b.frame);
}

bool operator==(const WindowMatching::CGWindowDescriptor& a, const WindowMatching::CGWindowDescriptor& b)
{
    return a.id == b.id && geometry::sameRect(a.bounds, b.bounds);
}

QList<WindowMatching::WindowMatch> WindowMatching::match(const QList<AXWindowDescriptor>& axWindows,
                                                         const QList<CGWindowDescriptor>& cgEntries)
{
    QSet<quint32> entryIDs;
    for (const auto& entry : cgEntries)
        entryIDs.insert(entry.id);

    QHash<quint32, qsizetype> assignment;
    QList<AXWindowDescriptor> unresolved;
    for (const auto& window : axWindows) {
        if (!window.id)
            unresolved.append(window);
        else if (entryIDs.contains(*window.id))
            assignment.insert(*window.id, window.index);
        // A number that is not in the list names a window we cannot see: dropped.
    }

    // Every exact pairing is made before any tolerant one, so a tolerant pair never takes an entry
    // that another element matches exactly.
    QList<bool> paired(unresolved.size(), false);
    const auto framePass = [&](auto&& matches) {
        if (cgEntries.isEmpty())
            return;
        for (qsizetype i = 0; i < unresolved.size(); ++i) {
            if (paired[i] || !unresolved[i].frame)
                continue;
            for (const auto& entry : cgEntries) {
                if (assignment.contains(entry.id))
                    continue;
                if (matches(*unresolved[i].frame, entry.bounds)) {
                    assignment.insert(entry.id, unresolved[i].index);
                    paired[i] = true;
                    break;
                }
            }
        }
    };
    framePass([](const QRectF& a, const QRectF& b) { return geometry::sameRect(a, b); });
    framePass([](const QRectF& a, const QRectF& b) { return geometry::edgesWithin(a, b, frameTolerance); });

    QList<WindowMatch> rows;
    rows.reserve(cgEntries.size() + unresolved.size());
    QSet<qsizetype> assignedIndexes;
    for (auto it = assignment.cbegin(); it != assignment.cend(); ++it)
        assignedIndexes.insert(it.value());
    for (const auto& entry : cgEntries) {
        const auto found = assignment.constFind(entry.id);
        rows.append({found == assignment.cend() ? std::nullopt : std::optional(found.value()), entry.id});
    }
    for (const auto& window : unresolved)
        if (!assignedIndexes.contains(window.index))
            rows.append({window.index, std::nullopt});
    return rows;
}

bool WindowMatching::looksLikeDocumentWindow(const QString& title, const QRectF& frame)
{
    if (!title.trimmed().isEmpty())
        return true;
    const QRectF r = frame.normalized();
    return r.width() >= 100.0 && r.height() >= 100.0;
}

}  // namespace qv::windowkit
