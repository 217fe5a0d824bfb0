#pragma once

#include <QPointF>
#include <QtGlobal>

namespace qv::paint {

struct CanvasScale;

/// A pointer movement in whole canvas pixels.
struct PixelDelta {
    qint64 dx = 0;
    qint64 dy = 0;
    bool operator==(const PixelDelta&) const = default;
};

/// Shared arithmetic of the resize handles of the image, the selection and other frames.
class HandleMetrics final {
public:
    HandleMetrics() = delete;

    /// Side of a handle square, in view points at every zoom.
    static constexpr double size = 6;
    /// The hit area is the square grown by this on every side (14 × 14 points).
    static constexpr double hitSlop = 4;

    /// The whole movement since the press in pixels, each axis rounded with halves away from zero.
    static PixelDelta pixelDelta(QPointF from, QPointF to, const CanvasScale& scale);
    /// The handle square centred on `centre`.
    static QRectF square(QPointF centre);
    /// Inside the hit area around `centre`, minimum edges in, maximum edges out.
    static bool hits(QPointF point, QPointF centre);
};

}  // namespace qv::paint
