#include "PaintCore/RGBA.h"

#include <algorithm>

namespace qv::paint {

RGBA RGBA::composited(RGBA over, int coverage) const
{
    const std::uint32_t cov = std::uint32_t(std::clamp(coverage, 0, 255));
    const std::uint32_t sa = (std::uint32_t(a) * cov + 127) / 255;
    if (sa == 0)
        return over;
    if (sa == 255)
        return {r, g, b, 255};
    const std::uint32_t da = over.a;
    const std::uint32_t outA = sa + da - (sa * da + 127) / 255;
    const std::uint32_t denominator = 255 * outA;
    const auto channel = [&](std::uint32_t s, std::uint32_t d) -> std::uint8_t {
        const std::uint32_t q = (255 * sa * s + (255 - sa) * da * d + denominator / 2) / denominator;
        // A few inputs (white at low alpha over white of very low alpha) round up to 256.
        return std::uint8_t(std::min<std::uint32_t>(q, 255));
    };
    return {channel(r, over.r), channel(g, over.g), channel(b, over.b), std::uint8_t(outA)};
}

QJsonObject RGBA::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("r"), int(r));
    o.insert(QStringLiteral("g"), int(g));
    o.insert(QStringLiteral("b"), int(b));
    o.insert(QStringLiteral("a"), int(a));
    return o;
}

json::Decoded<RGBA> RGBA::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("cor", value));
    const QJsonObject o = value.toObject();
    auto r = json::member<std::uint8_t>(o, u"r");
    if (!r)
        return Unexpected(r.error());
    auto g = json::member<std::uint8_t>(o, u"g");
    if (!g)
        return Unexpected(g.error());
    auto b = json::member<std::uint8_t>(o, u"b");
    if (!b)
        return Unexpected(b.error());
    auto a = json::member<std::uint8_t>(o, u"a");
    if (!a)
        return Unexpected(a.error());
    return RGBA{*r, *g, *b, *a};
}

}  // namespace qv::paint
