#include "PaintCore/SelectionController.h"

#include <algorithm>
#include <cmath>

namespace qv::paint {

SelectionController::MaskFlags SelectionController::mask(const SelectionShape& shape, const PixelRect& rect)
{
    if (rect.isEmpty())
        return {};
    MaskFlags flags(size_t(rect.width * rect.height), false);
    if (shape.isFreeform()) {
        scanFreeform(shape.points(), rect, flags);
        return flags;
    }
    const PixelRect common = shape.rect().intersected(rect);
    if (common.isEmpty())
        return flags;
    for (qint64 y = common.y; y < common.maxY(); ++y) {
        const auto row = flags.begin() + (y - rect.y) * rect.width;
        std::fill(row + (common.x - rect.x), row + (common.maxX() - rect.x), true);
    }
    return flags;
}

void SelectionController::scanFreeform(const std::vector<PixelPoint>& points, const PixelRect& rect, MaskFlags& flags)
{
    const size_t n = points.size();
    if (n < 3 || rect.isEmpty())
        return;
    std::vector<double> crossings;
    crossings.reserve(n);
    for (qint64 r = 0; r < rect.height; ++r) {
        // Vertices have whole coordinates, so none lies on a scan line through pixel centres.
        const double y = double(rect.y + r) + 0.5;
        crossings.clear();
        for (size_t i = 0; i < n; ++i) {
            const size_t j = i == 0 ? n - 1 : i - 1;
            const double xi = double(points[i].x), yi = double(points[i].y);
            const double xj = double(points[j].x), yj = double(points[j].y);
            if ((y < yi) != (y < yj))
                crossings.push_back(xi + (y - yi) * (xj - xi) / (yj - yi));
        }
        if (crossings.size() < 2)
            continue;
        std::sort(crossings.begin(), crossings.end());
        const auto row = flags.begin() + r * rect.width;
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const qint64 c0 = column(crossings[k], rect);
            const qint64 c1 = column(crossings[k + 1], rect);
            if (c0 < c1)
                std::fill(row + c0, row + c1, true);
        }
    }
}

qint64 SelectionController::column(double x, const PixelRect& rect)
{
    const auto reaches = [&](qint64 c) { return x <= double(rect.x) + double(c) + 0.5; };
    const double estimate = std::ceil(x - double(rect.x) - 0.5);
    qint64 c = estimate <= 0 ? 0 : estimate >= double(rect.width) ? rect.width : qint64(estimate);
    // The comparison in floating point decides, not the rounding of the estimate.
    while (c > 0 && reaches(c - 1))
        --c;
    while (c < rect.width && !reaches(c))
        ++c;
    return c;
}

std::vector<SelectionController::MaskEdge> SelectionController::edges(const MaskFlags& flags, qint64 width,
                                                                      qint64 height)
{
    std::vector<MaskEdge> result;
    if (width <= 0 || height <= 0 || __int128(flags.size()) < __int128(width) * height)
        return result;
    const auto selected = [&](qint64 x, qint64 y) {
        return x >= 0 && y >= 0 && x < width && y < height && flags[size_t(y * width + x)];
    };
    // Kinds: 0 none, 1 selected pixel below / to the right, 2 above / to the left.
    const auto kindOf = [](bool after, bool before) { return after == before ? 0 : after ? 1 : 2; };

    for (qint64 y = 0; y <= height; ++y) {
        int current = 0;
        qint64 start = 0;
        const auto close = [&](qint64 end) {
            if (current == 1)
                result.push_back({{start, y}, {end, y}});
            else if (current == 2)
                result.push_back({{end, y}, {start, y}});
        };
        for (qint64 x = 0; x < width; ++x) {
            const int kind = kindOf(selected(x, y), selected(x, y - 1));
            if (kind != current) {
                close(x);
                current = kind;
                start = x;
            }
        }
        close(width);
    }
    for (qint64 x = 0; x <= width; ++x) {
        int current = 0;
        qint64 start = 0;
        const auto close = [&](qint64 end) {
            if (current == 1)
                result.push_back({{x, start}, {x, end}});
            else if (current == 2)
                result.push_back({{x, end}, {x, start}});
        };
        for (qint64 y = 0; y < height; ++y) {
            const int kind = kindOf(selected(x, y), selected(x - 1, y));
            if (kind != current) {
                close(y);
                current = kind;
                start = y;
            }
        }
        close(height);
    }
    return result;
}

}  // namespace qv::paint
