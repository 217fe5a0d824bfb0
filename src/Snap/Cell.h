#pragma once

#include <QHashFunctions>
#include <QtGlobal>

namespace qv::snap {

/// A grid cell, counted from 0 at the left column and the top row. Never stored.
struct Cell {
    qint64 column = 0;
    qint64 row = 0;

    bool operator==(const Cell&) const = default;
};

inline size_t qHash(const Cell& cell, size_t seed = 0)
{
    return qHashMulti(seed, cell.column, cell.row);
}

}  // namespace qv::snap
