#pragma once

#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QVariantList>

#include "Snap/MissionControlSensing.h"

namespace qv::snap {

/// Recognises the system overview from the on-screen window list: at least two display-covering windows of the
/// "Dock" process that were not there when the drag began.
///
/// Stand-in: no X11 desktop shows its overview as full-display windows of one process, and no window list of that
/// kind can be read here, so the instance reads nothing, keeps no baseline (it would always be empty) and answers
/// false. The decision itself is kept in the static functions, ready for a desktop that offers such a list.
class MissionControlDetector final : public MissionControlSensing {
public:
    /// One entry of the window list.
    struct WindowSnapshot {
        quint32 id = 0;
        QString ownerName;
        qint64 layer = 0;
        /// Top-left global coordinates.
        QRectF bounds;
        bool operator==(const WindowSnapshot& other) const;
    };

    /// The entries of a window list of string-keyed maps ("kCGWindowNumber", "kCGWindowOwnerName",
    /// "kCGWindowLayer", "kCGWindowBounds" with "X", "Y", "Width", "Height"), in list order. An entry without an
    /// integer number within 32 bits, a string owner or a rectangle is skipped; a missing or non-integer layer is 0.
    static QList<WindowSnapshot> snapshots(const QVariantList& windowList);
    /// Screen frames in bottom-left coordinates, turned top-left, in order.
    static QList<QRectF> displayBounds(const QList<QRectF>& screenFrames, qreal primaryHeight);
    /// Some display's minX, minY, width and height each lie within 1 pt of the bounds'.
    static bool coversDisplay(const QRectF& bounds, const QList<QRectF>& displays);
    /// The display-covering "Dock" windows, whatever their layer.
    static QSet<quint32> baseline(const QList<WindowSnapshot>& windows, const QList<QRectF>& displays);
    /// At least two display-covering "Dock" windows at layer 0 or above that are not in `base`: one alone may be
    /// an ordinary full-screen window of that process.
    static bool isOpen(const QSet<quint32>& base, const QList<WindowSnapshot>& current, const QList<QRectF>& displays);

    void dragBegan() override {}
    bool isOpen() override { return false; }
};

}  // namespace qv::snap
