#include "PaintCore/ZoomLevel.h"

#include <algorithm>
#include <cmath>

#include "PaintCore/GridSpacing.h"

namespace qv::paint {

namespace {

int clampPermille(double value)
{
    if (!(value >= ZoomLevel::minimumPermille))  // NaN included
        return ZoomLevel::minimumPermille;
    return int(std::min(value, double(ZoomLevel::maximumPermille)));
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmedBy(QStringView text, bool (*drop)(QChar))
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && drop(text[begin]))
        ++begin;
    while (end > begin && drop(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

double roundHalfAway(double v)
{
    return std::round(v);
}

}  // namespace

ZoomLevel ZoomLevel::next() const
{
    for (int level : levels)
        if (level > permille)
            return {level};
    return {levels.back()};
}

ZoomLevel ZoomLevel::previous() const
{
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
        if (*it < permille)
            return {*it};
    return {levels.front()};
}

ZoomLevel ZoomLevel::fitting(PixelSize canvas, QSizeF view, double backingScale)
{
    if (canvas.width < 1 || canvas.height < 1 || !(view.width() > 0) || !(view.height() > 0)
        || !std::isfinite(backingScale) || !(backingScale > 0))
        return normal();
    const double ratio = std::min(view.width() / double(canvas.width), view.height() / double(canvas.height));
    return {clampPermille(std::floor(backingScale * ratio * 1000))};
}

std::optional<ZoomLevel> ZoomLevel::parsing(const QString& text, const QLocale& locale)
{
    QStringView rest = trimmedBy(text, [](QChar c) { return isBlank(c) || isLineBreak(c); });
    if (rest.endsWith(u'%'))
        rest = trimmedBy(rest.chopped(1), isBlank);
    if (rest.isEmpty())
        return std::nullopt;
    bool ok = false;
    double number = locale.toDouble(rest, &ok);
    if (!ok)
        number = QLocale::c().toDouble(rest, &ok);
    if (!ok)
        return std::nullopt;
    if (!(number > 0))
        return std::nullopt;
    const double scaled = roundHalfAway(number * 10);
    if (!std::isfinite(scaled) || scaled >= double(maximumPermille))
        return ZoomLevel{maximumPermille};
    return ZoomLevel{std::clamp(int(scaled), minimumPermille, maximumPermille)};
}

QString ZoomLevel::formattedPercent(const QLocale& locale) const
{
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    QString digits = plain.toString(permille / 10.0, 'f', QLocale::FloatingPointShortest);
    if (digits.isEmpty())
        digits = QString::number(permille / 10);
    return digits + QStringLiteral(" %");
}

double ZoomLevel::sliderFraction() const
{
    if (permille <= minimumPermille)
        return 0;
    return std::log(std::min(permille, maximumPermille) / 100.0) / std::log(160.0);
}

ZoomLevel ZoomLevel::fromSliderFraction(double fraction)
{
    // A fraction that is no number has no position on the slider; it reads as the slider's start.
    const double x = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    for (int level : levels)
        if (std::abs(ZoomLevel{level}.sliderFraction() - x) <= sliderSnap)
            return {level};
    const double permille = roundHalfAway(100 * std::pow(160.0, x) / 10) * 10;
    return {std::clamp(int(permille), minimumPermille, maximumPermille)};
}

int ZoomLevel::gridStep() const
{
    for (int step : gridSteps)
        if (factor() * step >= minimumGridSpacing)
            return step;
    return 1000;
}

int ZoomLevel::gridStep(const GridSpacing& spacing) const
{
    if (const auto fixed = spacing.fixedStep())
        return *fixed;
    return gridStep();
}

bool ZoomLevel::drawsGrid(int step) const
{
    return factor() * step >= minimumFixedGridSpacing;
}

}  // namespace qv::paint
