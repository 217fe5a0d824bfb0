#include "PaintCore/ColorEditorModel.h"

#include <algorithm>
#include <cmath>

namespace qv::paint {

namespace {

std::uint8_t byte(qint64 v)
{
    return std::uint8_t(std::clamp<qint64>(v, 0, 255));
}

bool usableLength(double v)
{
    return v > 0 && std::isfinite(v);
}

/// Into 0...upper; NaN counts as 0 so stray pointer input never reaches an integer conversion.
double clampedCoordinate(double v, double upper)
{
    if (!(v > 0))
        return 0;
    return std::min(v, upper);
}

}  // namespace

const std::array<RGBA, 20>& ColorEditorModel::basicColors()
{
    static const std::array<RGBA, 20> colors{{
        {0, 0, 0, 255},       {128, 128, 128, 255}, {128, 0, 0, 255},   {128, 128, 0, 255},   {0, 128, 0, 255},
        {0, 128, 128, 255},   {0, 0, 128, 255},     {128, 0, 128, 255}, {128, 128, 64, 255},  {0, 64, 64, 255},
        {255, 255, 255, 255}, {192, 192, 192, 255}, {255, 0, 0, 255},   {255, 255, 0, 255},   {0, 255, 0, 255},
        {0, 255, 255, 255},   {0, 0, 255, 255},     {255, 0, 255, 255}, {255, 255, 128, 255}, {0, 128, 255, 255},
    }};
    return colors;
}

ColorEditorModel::ColorEditorModel(RGBA color)
{
    setColor(color);
}

void ColorEditorModel::setColor(RGBA color)
{
    m_color = color;
    m_color.a = 255;
    m_hsl = HSLColor(m_color);
}

void ColorEditorModel::setHSLColor(HSLColor hsl)
{
    m_hsl = hsl;
    m_color = m_hsl.rgba();
}

void ColorEditorModel::setRGB(qint64 red, qint64 green, qint64 blue)
{
    setColor({byte(red), byte(green), byte(blue), 255});
}

void ColorEditorModel::setRed(qint64 value)
{
    setRGB(value, m_color.g, m_color.b);
}

void ColorEditorModel::setGreen(qint64 value)
{
    setRGB(m_color.r, value, m_color.b);
}

void ColorEditorModel::setBlue(qint64 value)
{
    setRGB(m_color.r, m_color.g, value);
}

void ColorEditorModel::setHSL(qint64 hue, qint64 saturation, qint64 luminance)
{
    setHSLColor(HSLColor(hue, saturation, luminance));
}

void ColorEditorModel::setHue(qint64 value)
{
    setHSL(value, m_hsl.saturation, m_hsl.luminance);
}

void ColorEditorModel::setSaturation(qint64 value)
{
    setHSL(m_hsl.hue, value, m_hsl.luminance);
}

void ColorEditorModel::setLuminance(qint64 value)
{
    setHSL(m_hsl.hue, m_hsl.saturation, value);
}

qint64 ColorEditorModel::value(Field field) const
{
    switch (field) {
    case Field::hue:
        return m_hsl.hue;
    case Field::saturation:
        return m_hsl.saturation;
    case Field::luminance:
        return m_hsl.luminance;
    case Field::red:
        return m_color.r;
    case Field::green:
        return m_color.g;
    case Field::blue:
        return m_color.b;
    }
    return 0;
}

ColorEditorModel::Range ColorEditorModel::range(Field field)
{
    switch (field) {
    case Field::hue:
        return {0, HSLColor::hueMax};
    case Field::saturation:
        return {0, HSLColor::saturationMax};
    case Field::luminance:
        return {0, HSLColor::luminanceMax};
    default:
        return {0, 255};
    }
}

bool ColorEditorModel::set(Field field, qint64 value)
{
    const Range r = range(field);
    const qint64 v = std::clamp(value, r.lower, r.upper);
    if (v == this->value(field))
        return false;
    switch (field) {
    case Field::hue:
        setHue(v);
        break;
    case Field::saturation:
        setSaturation(v);
        break;
    case Field::luminance:
        setLuminance(v);
        break;
    case Field::red:
        setRed(v);
        break;
    case Field::green:
        setGreen(v);
        break;
    case Field::blue:
        setBlue(v);
        break;
    }
    return true;
}

void ColorEditorModel::pickInMatrix(QPointF point, QSizeF size)
{
    const double w = size.width(), h = size.height();
    if (!usableLength(w) || !usableLength(h))
        return;
    const double x = clampedCoordinate(point.x(), w);
    const double y = clampedCoordinate(point.y(), h);
    const qint64 hue = std::clamp<qint64>(qint64(std::floor((x / w) * 240)), 0, HSLColor::hueMax);
    const qint64 saturation = std::clamp<qint64>(qint64(std::round((1 - y / h) * 240)), 0, HSLColor::saturationMax);
    setHSL(hue, saturation, m_hsl.luminance);
}

QPointF ColorEditorModel::matrixPoint(HSLColor color, QSizeF size)
{
    return {(color.hue / 240.0) * size.width(), (1 - color.saturation / 240.0) * size.height()};
}

void ColorEditorModel::pickInLuminanceBar(double y, double height)
{
    if (!usableLength(height))
        return;
    const double clamped = clampedCoordinate(y, height);
    const qint64 luminance =
        std::clamp<qint64>(qint64(std::round((1 - clamped / height) * 240)), 0, HSLColor::luminanceMax);
    setHSL(m_hsl.hue, m_hsl.saturation, luminance);
}

double ColorEditorModel::luminanceY(double height) const
{
    return height * (1 - m_hsl.luminance / 240.0);
}

}  // namespace qv::paint
