#pragma once

#include <optional>

#include <QList>
#include <QLocale>
#include <QString>

#include "PaintCore/CanvasScale.h"
#include "PaintCore/LengthUnit.h"

namespace qv::paint {

/// The tick marks of the canvas rulers for the visible pixels lower...upper (both included). Lengths of
/// ticks and spacings are in points.
class RulerTicks final {
public:
    struct Mark {
        /// Position along the ruler in image pixels.
        qint64 pixel = 0;
        /// minorHeight, midHeight or majorHeight.
        double height = 0;
        /// The number beside a major tick.
        std::optional<QString> label;
        bool operator==(const Mark&) const = default;
    };
    struct Steps {
        qint64 minor = 0;
        qint64 major = 0;
        bool operator==(const Steps&) const = default;
    };

    static constexpr double thickness = 18;
    static constexpr double minorHeight = 4;
    static constexpr double midHeight = 7;
    static constexpr double majorHeight = 11;
    static constexpr double minimumMinorSpacing = 5;
    static constexpr double minimumMajorSpacing = 40;

    RulerTicks() = delete;

    /// The pixel ruler's minor and major steps for the zoom.
    static Steps steps(const CanvasScale& scale);
    /// A pixel ruler; labels are plain decimal digits.
    static QList<Mark> marks(qint64 lower, qint64 upper, const CanvasScale& scale);
    /// A ruler in the unit at the image's resolution; labels in the locale's digits without grouping.
    static QList<Mark> marks(qint64 lower, qint64 upper, const CanvasScale& scale, LengthUnit unit, qint64 dpi,
                             const QLocale& locale);
    /// Neighbouring marks at least 4.5 points apart, neighbouring labelled marks at least 39.5.
    static bool spacingIsSane(const QList<Mark>& marks, const CanvasScale& scale);
};

}  // namespace qv::paint
