#pragma once

#include <QHashFunctions>
#include <QJsonValue>

#include "QuorvelleCore/Foundation/Json.h"
#include "Snap/Cell.h"
#include "Snap/Zone.h"

namespace qv::snap {

/// The integer grid a layout is drawn on. Any values are accepted here; the editor limits custom grids. Stored as
/// {"columns", "rows"}, both required integers.
struct Grid {
    qint64 columns = 0;
    qint64 rows = 0;

    /// The zone covering the cell rectangle the two cells span, in either order. Cells outside the grid give
    /// fractions outside 0 ... 1; a grid without columns or rows gives fractions that are not finite.
    Zone zone(const Cell& from, const Cell& to) const;

    QJsonValue toJson() const;
    static json::Decoded<Grid> fromJson(const QJsonValue& value);

    bool operator==(const Grid&) const = default;
};

inline size_t qHash(const Grid& grid, size_t seed = 0)
{
    return qHashMulti(seed, grid.columns, grid.rows);
}

}  // namespace qv::snap
