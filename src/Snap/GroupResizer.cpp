#include "Snap/GroupResizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include "WindowKit/CoordinateSpace.h"

namespace qv::snap {

namespace {

constexpr double kStripThickness = 12;

double round9(double value)
{
    return std::round(value * 1e9) / 1e9;
}

double start(const Zone& zone, Axis axis)
{
    return axis == Axis::vertical ? zone.x : zone.y;
}

double end(const Zone& zone, Axis axis)
{
    return axis == Axis::vertical ? zone.x + zone.width : zone.y + zone.height;
}

// llround of a value outside the int64 range is undefined, so such edges get no key.
std::optional<std::int64_t> edgeKey(double edge)
{
    const double scaled = std::round(edge * 1e6);
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (!std::isfinite(scaled) || scaled >= limit || scaled < -limit)
        return std::nullopt;
    return static_cast<std::int64_t>(scaled);
}

std::vector<Divider> dividersAlong(std::span<const Zone> zones, Axis axis)
{
    std::vector<std::optional<std::int64_t>> endKeys, startKeys;
    std::map<std::int64_t, double> ends;
    for (const Zone& zone : zones) {
        const auto endKey = edgeKey(end(zone, axis));
        const auto startKey = edgeKey(start(zone, axis));
        const bool usable = endKey && startKey;
        endKeys.push_back(usable ? endKey : std::nullopt);
        startKeys.push_back(usable ? startKey : std::nullopt);
        if (usable)
            ends[*endKey] = round9(end(zone, axis));
    }
    std::vector<Divider> result;
    for (const auto& [key, value] : ends) {
        Divider divider{axis, value, {}, {}};
        for (qsizetype i = 0; i < qsizetype(zones.size()); ++i) {
            if (endKeys[i] == key)
                divider.leading.push_back(i);
            if (startKeys[i] == key)
                divider.trailing.push_back(i);
        }
        if (!divider.leading.empty() && !divider.trailing.empty())
            result.push_back(std::move(divider));
    }
    return result;
}

bool inRange(const std::vector<qsizetype>& indices, std::span<const Zone> zones)
{
    return std::ranges::all_of(indices, [&](qsizetype i) { return i >= 0 && i < qsizetype(zones.size()); });
}

}  // namespace

std::vector<Divider> GroupResizer::dividers(std::span<const Zone> zones)
{
    auto result = dividersAlong(zones, Axis::vertical);
    auto horizontal = dividersAlong(zones, Axis::horizontal);
    result.insert(result.end(), horizontal.begin(), horizontal.end());
    return result;
}

std::vector<Zone> GroupResizer::move(const Divider& divider, double position, std::span<const Zone> zones,
                                     double minimum)
{
    std::vector<Zone> result(zones.begin(), zones.end());
    if (!inRange(divider.leading, zones) || !inRange(divider.trailing, zones))
        return result;
    if (divider.leading.empty() || divider.trailing.empty())
        return result;
    const Axis axis = divider.axis;
    double low = -std::numeric_limits<double>::infinity();
    for (qsizetype i : divider.leading)
        low = std::max(low, start(zones[i], axis));
    double high = std::numeric_limits<double>::infinity();
    for (qsizetype i : divider.trailing)
        high = std::min(high, end(zones[i], axis));
    const double lower = low + minimum;
    const double upper = high - minimum;
    // Written so that a NaN anywhere refuses the move.
    if (!(lower <= upper))
        return result;
    const double p = round9(std::min(std::max(position, lower), upper));
    if (std::isnan(p))
        return result;
    for (qsizetype i : divider.leading) {
        Zone& zone = result[i];
        if (axis == Axis::vertical)
            zone.width = round9(p - zone.x);
        else
            zone.height = round9(p - zone.y);
    }
    for (qsizetype i : divider.trailing) {
        Zone& zone = result[i];
        if (axis == Axis::vertical) {
            zone.width = round9(zone.x + zone.width - p);
            zone.x = p;
        } else {
            zone.height = round9(zone.y + zone.height - p);
            zone.y = p;
        }
    }
    return result;
}

QRectF stripFrame(const Divider& divider, std::span<const Zone> zones, const QRectF& groupRect, const QRectF& panelRect,
                  double margin, qreal primaryHeight)
{
    std::vector<const Zone*> named;
    for (const auto* indices : {&divider.leading, &divider.trailing})
        for (qsizetype i : *indices)
            if (i >= 0 && i < qsizetype(zones.size()))
                named.push_back(&zones[i]);

    const bool horizontal = divider.axis == Axis::horizontal;
    double lo = 0;
    double hi = 1;
    if (!named.empty()) {
        lo = std::numeric_limits<double>::infinity();
        hi = -std::numeric_limits<double>::infinity();
        for (const Zone* zone : named) {
            lo = std::min(lo, horizontal ? zone->x : zone->y);
            hi = std::max(hi, horizontal ? zone->x + zone->width : zone->y + zone->height);
        }
    }
    const Zone line = horizontal ? Zone{lo, divider.position, hi - lo, 0} : Zone{divider.position, lo, 0, hi - lo};
    QRectF rect = line.rect(groupRect, 0);

    const double length = horizontal ? rect.width() : rect.height();
    const double cut = std::min(margin, length / 2);
    if (horizontal) {
        rect.setX(rect.x() + cut);
        rect.setWidth(length - 2 * cut);
        rect.setY(rect.y() - kStripThickness / 2);
        rect.setHeight(kStripThickness);
    } else {
        rect.setY(rect.y() + cut);
        rect.setHeight(length - 2 * cut);
        rect.setX(rect.x() - kStripThickness / 2);
        rect.setWidth(kStripThickness);
    }
    return windowkit::CoordinateSpace::toAppKit(rect, primaryHeight).translated(-panelRect.topLeft());
}

std::optional<Axis> stripAxis(const QSizeF& size)
{
    if (std::abs(size.width() - kStripThickness) <= 1 && size.height() > 13)
        return Axis::vertical;
    if (size.width() > 13 && std::abs(size.height() - kStripThickness) <= 1)
        return Axis::horizontal;
    return std::nullopt;
}

}  // namespace qv::snap
