#pragma once

#include <optional>

#include <QList>
#include <QRectF>
#include <QString>
#include <QUuid>

#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"

// Between the editor's tabs and the suite's saved window session: one session entry per tab, the entries
// of one window sharing a group number and a frame.
namespace qv::notes::NotesWindowLayout {

/// One open tab as saved at quit.
struct Tab {
    QUuid draftID;
    /// Absolute path; none for an untitled document.
    std::optional<QString> fileURL;
    /// The window's frame in screen coordinates.
    QRectF frame;
    /// Equal for the tabs of one window; only equality matters.
    qint64 windowKey = 0;
    bool isSelected = false;
    bool operator==(const Tab&) const = default;
};

/// How to place one restored window; parts the session does not know are absent.
struct Placement {
    std::optional<QRectF> frame;
    std::optional<QUuid> selectedDraftID;
    bool operator==(const Placement&) const = default;
};

/// Groups are numbered 0, 1, ... by first appearance of each window; every entry of a window carries the
/// frame of its first selected tab, else of its first tab.
SatelliteWindowSession session(const QList<Tab>& tabs, WallClock::time_point savedAt);

/// For the tabs reopened together in one window (their draft identities, in tab order): the frame of the
/// first selected entry that has one, else of the first entry that has one, and the first selected tab.
/// Entries are found by identity, the first of duplicates counting.
Placement placement(const QList<QUuid>& group, const std::optional<SatelliteWindowSession>& session);

}  // namespace qv::notes::NotesWindowLayout
