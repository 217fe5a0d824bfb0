#pragma once

#include <variant>

#include <QList>

namespace qv::explorer {

/// How a grid lays its items out: rows of `columns` items, or columns of `rows` items, each section (a group)
/// starting a new row or column. `sectionSizes` are the groups' entry counts in order.
struct GridFlow {
    struct Horizontal {
        qsizetype columns = 1;
        QList<qsizetype> sectionSizes;
        bool operator==(const Horizontal&) const = default;
    };
    struct Vertical {
        qsizetype rows = 1;
        QList<qsizetype> sectionSizes;
        bool operator==(const Vertical&) const = default;
    };

    std::variant<Horizontal, Vertical> value;
    bool operator==(const GridFlow&) const = default;
};

}  // namespace qv::explorer
