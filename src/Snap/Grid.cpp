#include "Snap/Grid.h"

#include <algorithm>

#include <QJsonObject>

#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qv::snap {

namespace {

// The span of two cells can exceed 64 bits; it is counted exactly and rounded once, like a smaller one.
double span(qint64 first, qint64 last)
{
    return double(__int128(last) - __int128(first) + 1);
}

}  // namespace

Zone Grid::zone(const Cell& from, const Cell& to) const
{
    const qint64 c0 = std::min(from.column, to.column);
    const qint64 c1 = std::max(from.column, to.column);
    const qint64 r0 = std::min(from.row, to.row);
    const qint64 r1 = std::max(from.row, to.row);
    const double c = double(columns);
    const double r = double(rows);
    return Zone{double(c0) / c, double(r0) / r, span(c0, c1) / c, span(r0, r1) / r};
}

QJsonValue Grid::toJson() const
{
    return json::orderedObject(
        {{QStringLiteral("columns"), json::encode(columns)}, {QStringLiteral("rows"), json::encode(rows)}});
}

json::Decoded<Grid> Grid::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    auto columns = json::member<qint64>(o, u"columns");
    if (!columns)
        return Unexpected(columns.error());
    auto rows = json::member<qint64>(o, u"rows");
    if (!rows)
        return Unexpected(rows.error());
    return Grid{*columns, *rows};
}

}  // namespace qv::snap
