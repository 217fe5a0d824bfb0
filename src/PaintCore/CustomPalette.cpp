#include "PaintCore/CustomPalette.h"

namespace qv::paint {

void CustomPalette::add(RGBA color)
{
    m_colors.removeAll(color);
    m_colors.prepend(color);
    if (m_colors.size() > capacity)
        m_colors.resize(capacity);
}

CustomPalette CustomPalette::forStorage(bool persisting) const
{
    return persisting ? *this : CustomPalette();
}

QJsonObject CustomPalette::toJson() const
{
    return QJsonObject{{QStringLiteral("colors"), json::encode(m_colors)}};
}

json::Decoded<CustomPalette> CustomPalette::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonValue stored = value.toObject().value(u"colors");
    CustomPalette palette;
    if (stored.isNull() || stored.isUndefined())
        return palette;
    auto colors = json::decode<QList<RGBA>>(stored);
    if (!colors)
        return Unexpected(json::DecodeError{QStringLiteral("'colors': %1").arg(colors.error().description)});
    for (auto it = colors->crbegin(); it != colors->crend(); ++it)
        palette.add(*it);
    return palette;
}

}  // namespace qv::paint
