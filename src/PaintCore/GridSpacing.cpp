#include "PaintCore/GridSpacing.h"

#include <algorithm>

namespace qv::paint {

GridSpacing GridSpacing::step(qint64 n)
{
    return GridSpacing(int(std::clamp<qint64>(n, fixedMin, fixedMax)));
}

const std::array<GridSpacing, 6>& GridSpacing::presets()
{
    static const std::array<GridSpacing, 6> list{automatic(), fixed(1), fixed(5), fixed(10), fixed(50), fixed(100)};
    return list;
}

QString GridSpacing::rawValue() const
{
    if (!m_fixed)
        return QStringLiteral("automatic");
    return QStringLiteral("px") + QString::number(*m_fixed);
}

std::optional<GridSpacing> GridSpacing::fromRawValue(QStringView raw)
{
    if (raw == u"automatic")
        return automatic();
    if (!raw.startsWith(u"px"))
        return std::nullopt;
    QStringView number = raw.sliced(2);
    if (!number.isEmpty() && (number.front() == u'+' || number.front() == u'-')) {
        if (number.front() == u'-')
            return std::nullopt;  // a negative count is never within range
        number = number.sliced(1);
    }
    if (number.isEmpty())
        return std::nullopt;
    int n = 0;
    for (QChar c : number) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = std::min(n * 10 + (c.unicode() - u'0'), fixedMax + 1);  // long digit strings saturate
    }
    if (n < fixedMin || n > fixedMax)
        return std::nullopt;
    return fixed(n);
}

json::Decoded<GridSpacing> GridSpacing::fromJson(const QJsonValue& value)
{
    if (!value.isString())
        return Unexpected(json::typeMismatch("texto", value));
    return fromRawValue(value.toString()).value_or(automatic());
}

}  // namespace qv::paint
