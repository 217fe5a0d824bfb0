#pragma once

#include <ostream>

#include <QRectF>

#include "Snap/Cell.h"
#include "Snap/Layout.h"
#include "Snap/Zone.h"

namespace qv::snap {

inline void PrintTo(const Zone& z, std::ostream* os)
{
    *os << "Zone(" << z.x << ", " << z.y << ", " << z.width << ", " << z.height << ")";
}

inline void PrintTo(const Cell& c, std::ostream* os)
{
    *os << "Cell(" << c.column << ", " << c.row << ")";
}

inline void PrintTo(const Layout& l, std::ostream* os)
{
    *os << "Layout(" << l.id.toStdString() << ", " << l.zones.size() << " zones)";
}

}  // namespace qv::snap

/// Exact rectangle comparison with a readable failure.
inline testing::AssertionResult sameRect(const QRectF& actual, const QRectF& expected)
{
    if (actual.x() == expected.x() && actual.y() == expected.y() && actual.width() == expected.width()
        && actual.height() == expected.height())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x() << ", " << actual.y() << ", " << actual.width() << ", "
                                       << actual.height() << ") is not (" << expected.x() << ", " << expected.y()
                                       << ", " << expected.width() << ", " << expected.height() << ")";
}
