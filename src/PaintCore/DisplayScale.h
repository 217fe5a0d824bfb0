#pragma once

#include <optional>

#include <QPointF>

#include <QtGlobal>

namespace qv::paint {

struct CanvasScale;

/// Device-pixel arithmetic of drawing the image: snapping to device pixels and when, and how far, the scaled
/// image is smoothed.
class DisplayScale final {
public:
    DisplayScale() = delete;

    /// Each coordinate moved to the nearest device-pixel boundary; unchanged for a backing scale that is not a
    /// positive finite number.
    static QPointF aligned(QPointF point, double backingScale);
    /// Points per pixel times the context scale (or the backing scale when none is given); a context scale
    /// not above 0 counts as 0.
    static double devicePixelsPerImagePixel(const CanvasScale& scale, std::optional<double> contextScale = {});
    /// True while the image is shown smaller than 1:1 on the device (0 < d < 0.999999).
    static bool smoothsImage(const CanvasScale& scale, std::optional<double> contextScale = {});
    /// Image pixels by which a damaged rectangle must grow when the image is drawn smoothed; 0 otherwise.
    static qint64 smoothingMargin(const CanvasScale& scale, std::optional<double> contextScale = {});
};

}  // namespace qv::paint
