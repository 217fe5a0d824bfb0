#include "PaintCore/BrushStamp.h"

#include <algorithm>
#include <cmath>

namespace qv::paint {

std::vector<PixelRect> BrushStamp::rows(qint64 x, qint64 y, qint64 size, BrushTip tip)
{
    if (size <= 1)
        return {{x, y, 1, 1}};
    const qint64 s = size;
    const qint64 e = s - 1;
    const qint64 left = x - e / 2;
    const qint64 top = y - e / 2;
    const double h = double(s) / 2;

    std::vector<PixelRect> out;
    switch (tip) {
    case BrushTip::square:
        out.reserve(size_t(s));
        for (qint64 i = 0; i < s; ++i)
            out.push_back({left, top + i, s, 1});
        return out;
    case BrushTip::horizontalLine:
        return {{left, y, s, 1}};
    case BrushTip::verticalLine:
        out.reserve(size_t(s));
        for (qint64 i = 0; i < s; ++i)
            out.push_back({x, top + i, 1, 1});
        return out;
    case BrushTip::slash:
        out.reserve(size_t(s));
        for (qint64 i = 0; i < s; ++i)
            out.push_back({left + s - 1 - i, top + i, 1, 1});
        return out;
    case BrushTip::backslash:
        out.reserve(size_t(s));
        for (qint64 i = 0; i < s; ++i)
            out.push_back({left + i, top + i, 1, 1});
        return out;
    case BrushTip::round:
    case BrushTip::diamond:
    case BrushTip::triangle:
    case BrushTip::hexagon:
        break;
    }

    out.reserve(size_t(s));
    for (qint64 i = 0; i < s; ++i) {
        const double m = double(i) + 0.5;
        double w = 0;
        switch (tip) {
        case BrushTip::round: {
            const double d = h * h - (m - h) * (m - h);
            if (d < 0)
                continue;
            w = std::sqrt(d);
            break;
        }
        case BrushTip::diamond:
            w = h - std::abs(m - h);
            break;
        case BrushTip::triangle:
            w = m * 0.5;
            break;
        case BrushTip::hexagon:
            w = double(s) * 0.25 + std::min(double(s) - m, m) * 0.5;
            break;
        default:
            break;
        }
        const qint64 first = std::max<qint64>(0, qint64(std::ceil(h - w - 0.5)));
        const qint64 last = std::min<qint64>(e, qint64(std::floor(h + w - 0.5)));
        if (last >= first)
            out.push_back({left + first, top + i, last - first + 1, 1});
    }
    return out;
}

PixelRect BrushStamp::reach(const PixelRect& bounds, qint64 size)
{
    const qint64 margin = std::clamp<qint64>(size, 1, qint64(1) << 32) + 2;
    return bounds.insetBy(-margin, -margin);
}

}  // namespace qv::paint
