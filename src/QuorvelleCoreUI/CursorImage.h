#pragma once

#include <optional>

#include <QPoint>
#include <QSize>

namespace qv {

/// The pointer's current cursor image as the X server shows it (XFixes), in logical pixels.
struct CursorImage {
    QPoint position;  ///< the pointer
    QPoint hotSpot;   ///< inside the image
    QSize size;

    bool operator==(const CursorImage&) const = default;

    /// None off X11, without the XFixes extension or when the server does not answer within the reply bound.
    static std::optional<CursorImage> current();
};

}  // namespace qv
