#pragma once

#include <array>
#include <map>
#include <string_view>

#include <QJsonValue>
#include <QList>
#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Json.h"

namespace qv::explorer {

/// The columns of the details table; the raw values are also the sort keys.
enum class ListColumn { name, modified, kind, size };

/// "explorer.column." and the raw value.
QString titleKey(ListColumn column);

/// Which columns the details table shows, left to right, and how wide. Nothing is enforced on a stored layout
/// (repeats, gaps, any number); `normalized` makes sense of it. Stored as {"order": [raw value], "widths": {raw
/// value: number}}, read strictly: anything else fails as a whole.
struct ColumnLayout {
    QList<ListColumn> order;
    std::map<ListColumn, double> widths;

    static constexpr double minimumWidth = 40;
    static constexpr double nameMinimumWidth = 150;

    static double minimumWidthFor(ListColumn column);
    static double defaultWidthFor(ListColumn column);
    static ColumnLayout defaultLayout();

    /// The width of each distinct shown column for a table `totalWidth` wide: the name column (else the first)
    /// takes what the others leave; they shrink in proportion to their slack only when it would fall below its
    /// minimum. No width is rounded; when even the minimums do not fit, every column is at its minimum.
    std::map<ListColumn, double> normalized(double totalWidth) const;

    QJsonValue toJson() const;
    static json::Decoded<ColumnLayout> fromJson(const QJsonValue& value);
    bool operator==(const ColumnLayout&) const = default;
};

/// Sizing a column to what it shows.
class ColumnFit final {
public:
    ColumnFit() = delete;

    static constexpr qint64 extraRows = 200;

    struct Rows {
        qint64 from = 0;
        qint64 to = 0;
        bool operator==(const Rows&) const = default;
    };

    /// The widest of header and contents, within min ... max (a max below min gives min).
    static double width(double header, const QList<double>& contents, double min, double max);
    /// The visible rows and up to `extra` rows after them, within 0 ... count.
    static Rows rowsToMeasure(Rows visible, qint64 count, qint64 extra);
};

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::ListColumn> {
    using T = qv::explorer::ListColumn;
    static constexpr std::array<EnumEntry<T, std::string_view>, 4> entries{{
        {T::name, "name"},
        {T::modified, "modified"},
        {T::kind, "kind"},
        {T::size, "size"},
    }};
};
