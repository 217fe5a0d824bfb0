#include "NotesCore/NotesWindowLayout.h"

#include <QHash>
#include <QUrl>

namespace qv::notes::NotesWindowLayout {

SatelliteWindowSession session(const QList<Tab>& tabs, WallClock::time_point savedAt)
{
    struct WindowInfo {
        qint64 group = 0;
        QRectF frame;
        bool frameFromSelected = false;
    };
    QHash<qint64, WindowInfo> windows;
    for (const Tab& tab : tabs) {
        auto it = windows.find(tab.windowKey);
        if (it == windows.end()) {
            windows.insert(tab.windowKey, {qint64(windows.size()), tab.frame, tab.isSelected});
        } else if (tab.isSelected && !it->frameFromSelected) {
            it->frame = tab.frame;
            it->frameFromSelected = true;
        }
    }
    SatelliteWindowSession result;
    result.savedAt = savedAt;
    for (const Tab& tab : tabs) {
        const WindowInfo& w = windows[tab.windowKey];
        SatelliteWindowSession::Window entry;
        if (tab.fileURL)
            entry.url = QUrl::fromLocalFile(*tab.fileURL);
        entry.frame = w.frame;
        entry.group = w.group;
        entry.isSelected = tab.isSelected;
        entry.id = tab.draftID;
        result.windows.append(entry);
    }
    return result;
}

Placement placement(const QList<QUuid>& group, const std::optional<SatelliteWindowSession>& session)
{
    if (!session)
        return {};
    QHash<QUuid, const SatelliteWindowSession::Window*> byID;
    for (const auto& entry : session->windows) {
        if (entry.id && !byID.contains(*entry.id))
            byID.insert(*entry.id, &entry);
    }
    QList<const SatelliteWindowSession::Window*> found;
    for (const QUuid& id : group) {
        if (const auto* entry = byID.value(id, nullptr))
            found.append(entry);
    }
    Placement result;
    for (const auto* entry : found) {
        if (entry->isSelected && entry->frame) {
            result.frame = entry->frame;
            break;
        }
    }
    if (!result.frame) {
        for (const auto* entry : found) {
            if (entry->frame) {
                result.frame = entry->frame;
                break;
            }
        }
    }
    for (const auto* entry : found) {
        if (entry->isSelected) {
            result.selectedDraftID = entry->id;
            break;
        }
    }
    return result;
}

}  // namespace qv::notes::NotesWindowLayout
