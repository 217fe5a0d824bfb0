#include "ImageFormats/ImageProperties.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace qv::image {

namespace {

constexpr double kCentimetersPerInch = 2.54;
// 2^63: the first double beyond the signed 64-bit range.
constexpr double kBeyondInt64 = 9223372036854775808.0;

double toPixels(double value, paint::LengthUnit unit, int dpi)
{
    switch (unit) {
    case paint::LengthUnit::pixels:
        return value;
    case paint::LengthUnit::inches:
        return value * dpi;
    case paint::LengthUnit::centimeters:
        return (value / kCentimetersPerInch) * dpi;
    }
    return value;
}

std::optional<double> parseC(const QString& text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty() || !cLocale)
        return std::nullopt;
    const char* begin = bytes.constData();
    char* end = nullptr;
    const double v = strtod_l(begin, &end, cLocale);
    if (end != begin + bytes.size())
        return std::nullopt;
    return v;
}

}  // namespace

QString ImageProperties::titleKey(paint::LengthUnit unit)
{
    return QStringLiteral("paint.properties.unit.") + rawString(unit);
}

int ImageProperties::fractionDigits(paint::LengthUnit unit)
{
    return unit == paint::LengthUnit::pixels ? 0 : 2;
}

int ImageProperties::clampedDPI(qint64 dpi)
{
    return int(std::clamp<qint64>(dpi, minimumDPI, maximumDPI));
}

double ImageProperties::value(qint64 pixels, paint::LengthUnit unit, qint64 dpi)
{
    const double p = double(pixels);
    const double d = clampedDPI(dpi);
    switch (unit) {
    case paint::LengthUnit::pixels:
        return p;
    case paint::LengthUnit::inches:
        return p / d;
    case paint::LengthUnit::centimeters:
        return (p / d) * kCentimetersPerInch;
    }
    return p;
}

qint64 ImageProperties::pixels(double value, paint::LengthUnit unit, qint64 dpi)
{
    return pixelCount(value, unit, dpi);
}

std::optional<double> ImageProperties::parseLength(const QString& text, const QLocale& locale)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    const QString trimmed = text.mid(start, end - start);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.count(u'.') + trimmed.count(u',') >= 2)
        return std::nullopt;
    QLocale ungrouped = locale;
    ungrouped.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = ungrouped.toDouble(trimmed, &ok);
    if (ok)
        return v;
    QString dotted = trimmed;
    dotted.replace(u',', u'.');
    return parseC(dotted);
}

std::optional<qint64> ImageProperties::pixels(const QString& typed, const QString& shown, qint64 stored,
                                              paint::LengthUnit unit, qint64 dpi, const QLocale& locale)
{
    if (typed == shown)
        return stored;
    const auto v = parseLength(typed, locale);
    if (!v)
        return std::nullopt;
    if (unit == paint::LengthUnit::pixels && *v != std::floor(*v))
        return std::nullopt;
    const double p = toPixels(*v, unit, clampedDPI(dpi));
    if (std::isinf(p) || std::round(p) >= kBeyondInt64)
        return std::nullopt;
    return pixels(*v, unit, dpi);
}

}  // namespace qv::image
