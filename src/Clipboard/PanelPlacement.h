#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where the history panel opens and how it stays on a screen. Bottom-left global coordinates, y upwards: a
// panel's top-left corner is (minimum x, maximum y) of its frame, and a QRectF's y is its bottom edge here.
namespace qv::clipboard::PanelPlacement {

struct Screen {
    QRectF frame;
    /// Without the panels of the desktop.
    QRectF visibleFrame;
    bool operator==(const Screen& other) const;
};

struct Anchor {
    QPointF topLeft;
    std::optional<QRectF> area;
    bool operator==(const Anchor& other) const;
};

/// The frame origin that puts the panel's top-left corner at `topLeft`, moved the least that keeps it inside
/// `area`; a panel larger than the area sits on its left and bottom edges.
QPointF origin(QPointF topLeft, QSizeF panelSize, const std::optional<QRectF>& area);

/// A remembered corner whose panel still overlaps a screen keeps that screen's visible frame; otherwise `near`
/// with the visible frame of the screen holding it, else of the first screen.
Anchor anchor(QPointF near, const std::optional<QPointF>& remembered, QSizeF panelSize, const QList<Screen>& screens);

/// The panel's content size for `count` listed items: 420 wide, 36 per row (one row's room when none) under the
/// title bar and the query field, the kind filter's status line (22) when one is set, at most 600 high.
QSizeF contentSize(qsizetype count, bool kindFiltered);

}  // namespace qv::clipboard::PanelPlacement
