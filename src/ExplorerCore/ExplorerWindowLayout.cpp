#include "ExplorerCore/ExplorerWindowLayout.h"

#include <QHash>

#include "Platform/DesktopEntry.h"
#include "Platform/FileNameCodec.h"

namespace qv::explorer {

SatelliteWindowSession ExplorerWindowLayout::session(const QList<Tab>& tabs, WallClock::time_point savedAt)
{
    QHash<QString, qint64> groups;
    QList<QRectF> frames;  // per group: the frame its entries carry
    QList<bool> hasSelected;
    for (const Tab& tab : tabs) {
        auto it = groups.constFind(tab.windowKey);
        if (it == groups.constEnd()) {
            it = groups.insert(tab.windowKey, frames.size());
            frames.append(tab.frame);
            hasSelected.append(false);
        }
        if (tab.isSelected && !hasSelected[*it]) {
            hasSelected[*it] = true;
            frames[*it] = tab.frame;
        }
    }
    SatelliteWindowSession session;
    session.savedAt = savedAt;
    for (const Tab& tab : tabs) {
        const qint64 group = groups.value(tab.windowKey);
        SatelliteWindowSession::Window window;
        // From the path's bytes: a folder whose name is not UTF-8 must not come back as U+FFFD.
        window.url = QUrl::fromEncoded(platform::DesktopEntry::fileUri(FileNameCodec::encode(tab.path)));
        window.frame = frames[group];
        window.group = group;
        window.isSelected = tab.isSelected;
        session.windows.append(window);
    }
    return session;
}

QList<ExplorerWindowLayout::Placement> ExplorerWindowLayout::placements(const SatelliteWindowSession& session)
{
    QList<Placement> result;
    for (const auto& group : session.groups()) {
        Placement placement;
        std::optional<QRectF> firstFrame;
        for (const auto& window : group) {
            if (!firstFrame && window.frame)
                firstFrame = window.frame;
            if (window.isSelected && window.frame && !placement.frame)
                placement.frame = window.frame;
            if (!window.url)
                continue;
            if (window.isSelected && !placement.selectedIndex)
                placement.selectedIndex = placement.urls.size();
            placement.urls.append(*window.url);
        }
        if (placement.urls.isEmpty())
            continue;
        if (!placement.frame)
            placement.frame = firstFrame;
        result.append(placement);
    }
    return result;
}

}  // namespace qv::explorer
