#include "QuorvelleCore/Foundation/ByteCount.h"

#include <array>
#include <cmath>

#include "QuorvelleCore/Foundation/L.h"

namespace qv {

namespace {

struct Unit {
    ByteUnits flag;
    double scale;
    const char* name;
};

constexpr std::array<Unit, 5> kUnits{{
    {ByteUnits::bytes, 1, "bytes"},
    {ByteUnits::kilobytes, 1e3, "KB"},
    {ByteUnits::megabytes, 1e6, "MB"},
    {ByteUnits::gigabytes, 1e9, "GB"},
    {ByteUnits::terabytes, 1e12, "TB"},
}};

int decimalsFor(size_t unit, double value)
{
    if (unit <= 1)
        return 0;
    return std::abs(value) < 100 ? 1 : 0;
}

double rounded(double value, int decimals)
{
    const double factor = decimals == 0 ? 1 : 10;
    return std::round(value * factor) / factor;  // std::round: halves away from zero
}

}  // namespace

QString formatByteCount(qint64 bytes, ByteUnits allowed, const QLocale& locale)
{
    if (allowed
            .intersected(ByteUnits{ByteUnits::bytes, ByteUnits::kilobytes, ByteUnits::megabytes, ByteUnits::gigabytes,
                                   ByteUnits::terabytes})
            .isEmpty())
        allowed = ByteUnits{ByteUnits::bytes, ByteUnits::kilobytes, ByteUnits::megabytes, ByteUnits::gigabytes,
                            ByteUnits::terabytes};
    const double magnitude = std::abs(double(bytes));

    // The largest allowed unit holding at least one, else the smallest allowed one.
    size_t chosen = kUnits.size();
    for (size_t i = 0; i < kUnits.size(); ++i) {
        if (!allowed.contains(kUnits[i].flag))
            continue;
        if (chosen == kUnits.size() || magnitude >= kUnits[i].scale)
            chosen = i;
    }
    double value =
        rounded(double(bytes) / kUnits[chosen].scale, decimalsFor(chosen, double(bytes) / kUnits[chosen].scale));
    // 999 999 bytes round to 1000 KB: show 1 MB instead when megabytes are allowed.
    for (size_t next = chosen + 1; next < kUnits.size() && std::abs(value) * kUnits[chosen].scale >= kUnits[next].scale;
         ++next) {
        if (!allowed.contains(kUnits[next].flag))
            continue;
        chosen = next;
        const double raw = double(bytes) / kUnits[chosen].scale;
        value = rounded(raw, decimalsFor(chosen, raw));
    }
    const int decimals = decimalsFor(chosen, value);
    QString number = locale.toString(value, 'f', decimals);
    if (chosen == 0 && std::abs(value) == 1)
        return number + QStringLiteral(" byte");
    return number + QLatin1Char(' ') + QLatin1String(kUnits[chosen].name);
}

QString fileSizeText(qint64 bytes, const QLocale& locale)
{
    if (bytes == 0)
        return L::string(QStringLiteral("common.bytes.zero"));
    return formatByteCount(bytes, ByteUnits{}, locale);
}

}  // namespace qv
