#pragma once

#include <variant>

#include <QPointF>

namespace qv::snap {

/// What the owner of the drag machine carries out after one input.
namespace dragoutput {
/// Apply the snap for the release point (the panel zone under it, if any).
struct ApplySnap {
    QPointF point;
    double at = 0;
    bool operator==(const ApplySnap& o) const
    {
        return point.x() == o.point.x() && point.y() == o.point.y() && at == o.at;
    }
};
/// Open the layout panel, opened by dwelling at the edge.
struct OpenPanel {
    bool operator==(const OpenPanel&) const = default;
};
/// Open the layout panel, opened by holding still or by a grab heading for it.
struct OpenPanelFromHold {
    bool operator==(const OpenPanelFromHold&) const = default;
};
/// End the panel after the release (edge snap or close), then report `panelDismissed()` at once.
struct LatchPanel {
    bool operator==(const LatchPanel&) const = default;
};
struct ClosePanel {
    bool operator==(const ClosePanel&) const = default;
};
/// Shrink the dragged window to a thumbnail under the pointer.
struct ShowThumbnail {
    bool operator==(const ShowThumbnail&) const = default;
};
struct NoAction {
    bool operator==(const NoAction&) const = default;
};
}  // namespace dragoutput

using DragOutput =
    std::variant<dragoutput::ApplySnap, dragoutput::OpenPanel, dragoutput::OpenPanelFromHold, dragoutput::LatchPanel,
                 dragoutput::ClosePanel, dragoutput::ShowThumbnail, dragoutput::NoAction>;

}  // namespace qv::snap
