#pragma once

#include <optional>

#include <QList>
#include <QRectF>
#include <QString>
#include <QUrl>

#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"

namespace qv::explorer {

/// Converts the explorer's browse windows to and from the suite's window session. Frames are outer frames in Qt
/// logical pixels; the tabs of one window share a window key.
class ExplorerWindowLayout final {
public:
    ExplorerWindowLayout() = delete;

    struct Tab {
        QString path;  ///< the tab's folder, absolute
        QRectF frame;
        QString windowKey;
        bool isSelected = false;
        bool operator==(const Tab&) const = default;
    };

    /// One window to open again: its tabs' folders in order, the selected one and the frame.
    struct Placement {
        QList<QUrl> urls;
        std::optional<QRectF> frame;
        std::optional<qsizetype> selectedIndex;
        bool operator==(const Placement&) const = default;
    };

    /// One session entry per tab in order; windows numbered by first appearance of their key; every entry of a
    /// window carries the frame of its first selected tab, or of its first tab when none is selected.
    static SatelliteWindowSession session(const QList<Tab>& tabs, WallClock::time_point savedAt);
    /// One placement per window that has a URL.
    static QList<Placement> placements(const SatelliteWindowSession& session);
};

}  // namespace qv::explorer
