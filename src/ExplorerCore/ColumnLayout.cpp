#include "ExplorerCore/ColumnLayout.h"

#include <algorithm>
#include <cmath>

#include <QJsonArray>
#include <QJsonObject>

namespace qv::explorer {

namespace {

// Each listed column gives up width in proportion to its slack until they add up to `target`.
void shrink(std::map<ListColumn, double>& widths, const QList<ListColumn>& columns, double target)
{
    if (columns.isEmpty())
        return;
    double sum = 0;
    double slack = 0;
    for (const ListColumn c : columns) {
        sum += widths[c];
        slack += widths[c] - ColumnLayout::minimumWidthFor(c);
    }
    const double excess = sum - target;
    if (!(excess > 0) || !(slack > 0))
        return;
    for (const ListColumn c : columns) {
        const double minimum = ColumnLayout::minimumWidthFor(c);
        widths[c] = slack <= excess ? minimum : widths[c] - excess / slack * (widths[c] - minimum);
    }
}

}  // namespace

QString titleKey(ListColumn column)
{
    return QStringLiteral("explorer.column.") + rawString(column);
}

double ColumnLayout::minimumWidthFor(ListColumn column)
{
    return column == ListColumn::name ? nameMinimumWidth : minimumWidth;
}

double ColumnLayout::defaultWidthFor(ListColumn column)
{
    switch (column) {
    case ListColumn::name:
        return 280;
    case ListColumn::modified:
        return 180;
    case ListColumn::kind:
        return 120;
    case ListColumn::size:
        break;
    }
    return 100;
}

ColumnLayout ColumnLayout::defaultLayout()
{
    ColumnLayout layout;
    for (const auto& entry : EnumTraits<ListColumn>::entries) {
        layout.order.append(entry.value);
        layout.widths[entry.value] = defaultWidthFor(entry.value);
    }
    return layout;
}

std::map<ListColumn, double> ColumnLayout::normalized(double totalWidth) const
{
    std::map<ListColumn, double> result;
    QList<ListColumn> distinct;
    for (const ListColumn c : order)
        if (!distinct.contains(c))
            distinct.append(c);
    if (distinct.isEmpty())
        return result;
    for (const ListColumn c : distinct) {
        const auto stored = widths.find(c);
        const double width = stored == widths.end() ? defaultWidthFor(c) : stored->second;
        // A width that is not a number fails the comparison and becomes the minimum too.
        result[c] = width >= minimumWidthFor(c) ? width : minimumWidthFor(c);
    }
    const ListColumn fill = distinct.contains(ListColumn::name) ? ListColumn::name : distinct.first();
    const double fillMinimum = minimumWidthFor(fill);
    QList<ListColumn> others = distinct;
    others.removeAll(fill);
    const auto sumOfOthers = [&] {
        double sum = 0;
        for (const ListColumn c : others)
            sum += result[c];
        return sum;
    };
    double others_ = sumOfOthers();
    if (!others.isEmpty() && totalWidth - fillMinimum < others_) {
        shrink(result, others, totalWidth - fillMinimum);
        others_ = sumOfOthers();
    }
    result[fill] = std::max(fillMinimum, totalWidth - others_);
    return result;
}

QJsonValue ColumnLayout::toJson() const
{
    QJsonArray columns;
    for (const ListColumn c : order)
        columns.append(rawString(c));
    QJsonObject sizes;
    for (const auto& [c, w] : widths)
        sizes.insert(rawString(c), w);
    return QJsonObject{{QStringLiteral("order"), columns}, {QStringLiteral("widths"), sizes}};
}

json::Decoded<ColumnLayout> ColumnLayout::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject object = value.toObject();
    auto columns = json::member<QList<ListColumn>>(object, u"order");
    if (!columns)
        return Unexpected(columns.error());
    const auto sizes = object.constFind(u"widths");
    if (sizes == object.constEnd())
        return Unexpected(json::missingKey(u"widths"));
    if (!sizes->isObject())
        return Unexpected(json::typeMismatch("objeto", *sizes));
    ColumnLayout layout;
    layout.order = *columns;
    const QJsonObject widths = sizes->toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it) {
        const auto column = enumFromString<ListColumn>(it.key());
        if (!column)
            return Unexpected(json::DecodeError{QStringLiteral("coluna desconhecida '%1'").arg(it.key())});
        if (!it.value().isDouble())
            return Unexpected(json::typeMismatch("número", it.value()));
        layout.widths[*column] = it.value().toDouble();
    }
    return layout;
}

double ColumnFit::width(double header, const QList<double>& contents, double min, double max)
{
    const double widest = contents.isEmpty() ? 0 : *std::max_element(contents.begin(), contents.end());
    const double needed = std::max(header, widest);
    const double upper = max < min ? min : max;
    return std::min(std::max(needed, min), upper);
}

ColumnFit::Rows ColumnFit::rowsToMeasure(Rows visible, qint64 count, qint64 extra)
{
    if (count <= 0)
        return {};
    const qint64 low = std::clamp<qint64>(visible.from, 0, count);
    const qint64 reach = std::max(visible.to, low);
    // Saturating: a reach near the top of the range plus the extra rows must not wrap.
    const qint64 high =
        extra > 0 && reach > count - extra ? count : std::min(reach + std::max<qint64>(extra, 0), count);
    return {low, high};
}

}  // namespace qv::explorer
