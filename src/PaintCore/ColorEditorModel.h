#pragma once

#include <array>

#include <QPointF>
#include <QSizeF>

#include "PaintCore/HSLColor.h"
#include "PaintCore/RGBA.h"

namespace qv::paint {

/// The colour editor's state: one opaque colour held both as RGBA and as HSL. Every setter recomputes the
/// side that was not edited, so the two always describe the same colour.
/// Matrix: hue grows left to right, saturation from 240 at y = 0 to 0 at y = height. Luminance bar: 240 at
/// y = 0 to 0 at y = height. The view measures y from the edge where those are greatest.
class ColorEditorModel final {
public:
    enum class Field { hue, saturation, luminance, red, green, blue };
    static constexpr std::array<Field, 6> allFields{Field::hue, Field::saturation, Field::luminance,
                                                    Field::red, Field::green,      Field::blue};
    struct Range {
        qint64 lower = 0;
        qint64 upper = 0;
        bool operator==(const Range&) const = default;
    };

    /// The 20 basic colours, also the two upper rows of the ribbon's palette.
    static const std::array<RGBA, 20>& basicColors();

    /// Alpha is set to 255.
    explicit ColorEditorModel(RGBA color = RGBA::black);

    RGBA color() const { return m_color; }
    HSLColor hsl() const { return m_hsl; }

    /// Channels clamped into 0...255.
    void setRGB(qint64 red, qint64 green, qint64 blue);
    void setRed(qint64 value);
    void setGreen(qint64 value);
    void setBlue(qint64 value);
    /// Numbers clamped into their ranges.
    void setHSL(qint64 hue, qint64 saturation, qint64 luminance);
    void setHue(qint64 value);
    void setSaturation(qint64 value);
    void setLuminance(qint64 value);

    qint64 value(Field field) const;
    static Range range(Field field);
    /// Clamps into the field's range; false (and nothing changed) when that is the current value.
    bool set(Field field, qint64 value);

    /// Sets hue and saturation from a point of a matrix of that size; an empty matrix changes nothing.
    void pickInMatrix(QPointF point, QSizeF size);
    QPointF matrixPoint(QSizeF size) const { return matrixPoint(m_hsl, size); }
    static QPointF matrixPoint(HSLColor color, QSizeF size);
    /// Sets the luminance from a height of a bar; a bar of no height changes nothing.
    void pickInLuminanceBar(double y, double height);
    double luminanceY(double height) const;

    bool operator==(const ColorEditorModel&) const = default;

private:
    void setColor(RGBA color);
    void setHSLColor(HSLColor hsl);

    RGBA m_color = RGBA::black;
    HSLColor m_hsl;
};

}  // namespace qv::paint
