#include "ExplorerCore/LongestName.h"

#include <cmath>

namespace qv::explorer {

qint64 LongestName::utf8Size(const QString& text)
{
    qint64 bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

double LongestName::width(const QStringList& names, double ceiling, double maxGlyphWidth, const Measure& measure)
{
    double widest = 0;
    const bool bounded = std::isfinite(maxGlyphWidth) && maxGlyphWidth > 0;
    for (const QString& name : names) {
        if (widest >= ceiling)
            return widest;
        // A UTF-8 byte is never narrower than a glyph's share of it, so this bounds the name from above.
        if (bounded && double(utf8Size(name)) * maxGlyphWidth <= widest)
            continue;
        const double measured = measure(name);
        if (std::isfinite(measured) && measured > widest)
            widest = measured;
    }
    return widest;
}

}  // namespace qv::explorer
