#pragma once

#include <optional>

#include <QLocale>
#include <QString>
#include <QtGlobal>

#include "PaintCore/LengthUnit.h"

namespace qv::image {

/// Conversions between pixel counts and lengths in a unit at a resolution, and the reading of typed lengths.
/// Every conversion clamps the resolution into dpiRange first.
struct ImageProperties {
    static constexpr int defaultDPI = 96;
    /// "paint.properties.unit." followed by the raw value.
    static QString titleKey(paint::LengthUnit unit);
    /// The most digits after the decimal separator a length in the unit is shown with: 0, 2, 2.
    static int fractionDigits(paint::LengthUnit unit);

    static constexpr int minimumDPI = 1;
    static constexpr int maximumDPI = 10000;

    static int clampedDPI(qint64 dpi);
    /// The length of `pixels` in the unit.
    static double value(qint64 pixels, paint::LengthUnit unit, qint64 dpi);
    /// The nearest pixel count (halves away from zero), at least 1 for a positive length, 0 for zero, a negative
    /// length or NaN. A count beyond the 64-bit range (infinity included) saturates at its maximum.
    static qint64 pixels(double value, paint::LengthUnit unit, qint64 dpi);
    /// A typed length: spaces and tabs trimmed, at most one "." or "," in all, read in the locale without
    /// grouping, else with "," taken as "." in the C locale (the whole text consumed).
    static std::optional<double> parseLength(const QString& text, const QLocale& locale = QLocale());
    /// The pixel count of what the user typed: the stored count when the text was not changed; nothing for text
    /// that is no length, for a fraction of a pixel in pixels, and for an infinite length or one whose count
    /// leaves the 64-bit range.
    static std::optional<qint64> pixels(const QString& typed, const QString& shown, qint64 stored,
                                        paint::LengthUnit unit, qint64 dpi, const QLocale& locale = QLocale());
};

}  // namespace qv::image
