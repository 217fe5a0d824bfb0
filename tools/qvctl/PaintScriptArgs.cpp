#include "PaintScriptArgs.h"

#include <cstdint>

#include "Commands.h"
#include "PaintCore/Transforms.h"

namespace qvctl {

using namespace qv::paint;

std::optional<RGBA> parseColor(const QString& text)
{
    if (text.size() != 8)
        return std::nullopt;
    bool ok = false;
    const quint32 v = text.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return RGBA{std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

std::optional<PixelSize> parseSize(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    bool okW = false, okH = false;
    const PixelSize size{parts[0].toLongLong(&okW), parts[1].toLongLong(&okH)};
    if (!okW || !okH || !Transforms::isAcceptableSize(size))
        return std::nullopt;
    return size;
}

std::optional<PaintScriptArgs> parsePaintScriptArgs(const QString& verb, const QStringList& args)
{
    PaintScriptArgs parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--size" && hasValue) {
            parsed.size = parseSize(args[++i]);
            if (!parsed.size) {
                err(QStringLiteral("%1: --size must be WxH within 1 ... 20000 a side and 100000000 pixels").arg(verb));
                return std::nullopt;
            }
        } else if (a == u"--fill" && hasValue) {
            const auto c = parseColor(args[++i]);
            if (!c) {
                err(QStringLiteral("%1: --fill must be a colour RRGGBBAA").arg(verb));
                return std::nullopt;
            }
            parsed.fill = *c;
        } else if (a == u"--out" && hasValue) {
            parsed.outPath = args[++i];
        } else if (!a.startsWith(u"--") && parsed.scriptPath.isEmpty()) {
            parsed.scriptPath = a;
        } else {
            err(QStringLiteral("%1: unexpected argument '%2'").arg(verb, a));
            return std::nullopt;
        }
    }
    return parsed;
}

}  // namespace qvctl
