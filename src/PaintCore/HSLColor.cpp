#include "PaintCore/HSLColor.h"

#include <algorithm>
#include <cmath>

namespace qv::paint {

namespace {

qint64 hslRoundHalfAway(double v)
{
    return qint64(std::round(v));
}

std::uint8_t channelByte(double v)
{
    const double scaled = std::round(v * 255);
    if (!(scaled > 0))
        return 0;
    if (scaled >= 255)
        return 255;
    return std::uint8_t(scaled);
}

double channel(double t, double p, double q)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6.0)
        return p + ((q - p) * 6) * t;
    if (t < 1.0 / 2.0)
        return q;
    if (t < 2.0 / 3.0)
        return p + ((q - p) * (2.0 / 3.0 - t)) * 6;
    return p;
}

}  // namespace

HSLColor::HSLColor(qint64 h, qint64 s, qint64 l)
    : hue(std::clamp<qint64>(h, 0, hueMax)), saturation(std::clamp<qint64>(s, 0, saturationMax)),
      luminance(std::clamp<qint64>(l, 0, luminanceMax))
{
}

HSLColor::HSLColor(RGBA color)
{
    const double r = color.r / 255.0, g = color.g / 255.0, b = color.b / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double d = mx - mn;
    const double l = (mx + mn) * 0.5;
    qint64 h = 160;
    double s = 0;
    if (d > 0) {
        const double denominator = l > 0.5 ? (2 - mx) - mn : mx + mn;
        double t;
        if (mx == r)
            t = (g - b) / d;
        else if (mx == g)
            t = (b - r) / d + 2;
        else
            t = (r - g) / d + 4;
        double degrees = t * 60;
        if (degrees < 0)
            degrees += 360;
        h = hslRoundHalfAway(degrees * 240 / 360) % 240;
        s = (d / denominator) * 240;
    }
    hue = std::max<qint64>(h, 0);
    saturation = std::clamp<qint64>(hslRoundHalfAway(s), 0, saturationMax);
    luminance = std::clamp<qint64>(hslRoundHalfAway(l * 240), 0, luminanceMax);
}

RGBA HSLColor::rgba() const
{
    const double s = saturation / 240.0, l = luminance / 240.0;
    if (s <= 0) {
        const std::uint8_t v = channelByte(l);
        return {v, v, v, 255};
    }
    const double q = l < 0.5 ? l * (s + 1) : (s + l) - s * l;
    const double p = (l + l) - q;
    const double h = hue / 240.0;
    return {channelByte(channel(h + 1.0 / 3.0, p, q)), channelByte(channel(h, p, q)),
            channelByte(channel(h - 1.0 / 3.0, p, q)), 255};
}

}  // namespace qv::paint
