#include "Snap/Zone.h"

#include <algorithm>

#include <QJsonObject>

#include "QuorvelleCore/Foundation/JsonOrder.h"

#include "WindowKit/Geometry.h"

namespace qv::snap {

namespace geometry = qv::windowkit::geometry;

QRectF Zone::rect(const QRectF& area, double margin) const
{
    const QRectF r = area.normalized();
    const QRectF base(r.x() + x * r.width(), r.y() + y * r.height(), width * r.width(), height * r.height());
    const QRectF standard = base.normalized();
    const double dx = std::min(standard.width() * 0.5, margin);
    const double dy = std::min(standard.height() * 0.5, margin);
    return geometry::inset(standard, dx, dy);
}

bool Zone::overlaps(const Zone& other) const
{
    return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height;
}

QJsonValue Zone::toJson() const
{
    return json::orderedObject({{QStringLiteral("x"), x},
                                {QStringLiteral("y"), y},
                                {QStringLiteral("width"), width},
                                {QStringLiteral("height"), height}});
}

json::Decoded<Zone> Zone::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    auto x = json::member<double>(o, u"x");
    if (!x)
        return Unexpected(x.error());
    auto y = json::member<double>(o, u"y");
    if (!y)
        return Unexpected(y.error());
    auto width = json::member<double>(o, u"width");
    if (!width)
        return Unexpected(width.error());
    auto height = json::member<double>(o, u"height");
    if (!height)
        return Unexpected(height.error());
    return Zone{*x, *y, *width, *height};
}

size_t qHash(const Zone& zone, size_t seed)
{
    return qHashMulti(seed, zone.x, zone.y, zone.width, zone.height);
}

std::optional<qsizetype> hitTest(std::span<const Zone> zones, const QPointF& point, const QRectF& area)
{
    for (size_t i = 0; i < zones.size(); ++i)
        if (geometry::containsPoint(zones[i].rect(area, 0), point))
            return qsizetype(i);
    return std::nullopt;
}

}  // namespace qv::snap
