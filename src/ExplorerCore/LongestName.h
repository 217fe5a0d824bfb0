#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace qv::explorer {

/// The width of the widest name, for sizing a column or a grid cell to its content. Measuring text is the
/// expensive part, so the walk stops once the ceiling is reached, and with a widest glyph given it skips names
/// too short to beat the widest so far.
class LongestName final {
public:
    LongestName() = delete;

    using Measure = std::function<double(const QString&)>;

    /// The widest finite measured width, from 0; a name whose UTF-8 byte count times `maxGlyphWidth` is not above
    /// the widest so far is not measured when `maxGlyphWidth` is above 0.
    static double width(const QStringList& names, double ceiling, double maxGlyphWidth, const Measure& measure);
    /// The UTF-8 length without encoding: a lone surrogate counts as one replacement character of three bytes.
    static qint64 utf8Size(const QString& text);
};

}  // namespace qv::explorer
