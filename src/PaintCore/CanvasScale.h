#pragma once

#include <QPointF>
#include <QRectF>

#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/ZoomLevel.h"

namespace qv::paint {

/// Converts between view points (y downwards) and canvas pixels at a zoom on a display of a backing scale.
/// `origin` is the view point where pixel (0, 0) begins.
struct CanvasScale {
    ZoomLevel zoom = ZoomLevel::normal();
    /// Device pixels per point; always positive and finite.
    double backingScale = 1;

    CanvasScale() = default;
    /// A backing scale that is not a positive finite number becomes 1.
    CanvasScale(ZoomLevel zoom, double backingScale);

    static CanvasScale normal() { return {}; }

    /// Image pixels are this many points wide: zoom ÷ 1000 ÷ backingScale.
    double pointsPerPixel() const;
    double pointsPerDevicePixel() const { return 1 / backingScale; }

    QRectF viewRect(const PixelRect& rect, QPointF origin) const;
    /// The top-left corner of the pixel.
    QPointF viewPoint(PixelPoint point, QPointF origin) const;
    /// The pixel containing the point; points left of or above the image give negative coordinates.
    PixelPoint canvasPoint(QPointF point, QPointF origin) const;
    /// The smallest pixel rectangle covering the view rectangle.
    PixelRect pixelRect(const QRectF& rect, QPointF origin) const;
    /// The visible origin to use at this (new) scale so the pixel under the pointer stays where it was.
    QPointF anchoredOrigin(const CanvasScale& from, QPointF visibleOrigin, QPointF pointer) const;

    bool operator==(const CanvasScale&) const = default;
};

}  // namespace qv::paint
