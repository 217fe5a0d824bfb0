#include "PaintCore/RulerTicks.h"

#include <array>
#include <cmath>

#include "PaintCore/Saturating.h"

namespace qv::paint {

namespace {

constexpr std::array<double, 18> candidateSteps{0.01, 0.02, 0.05, 0.1, 0.125, 0.2, 0.25, 0.5, 1,
                                                2,    5,    10,   20,  50,    100, 200,  500, 1000};

bool isWhole(double v)
{
    return std::abs(v - std::round(v)) <= 1e-9;
}

/// The first multiple of step at or above value (step > 0).
qint64 firstMultipleFrom(qint64 value, qint64 step)
{
    qint64 q = value / step;
    if (q * step < value)
        ++q;
    return q * step;
}

QString unitLabel(double value, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = plain.toString(value, 'f', 3);
    const QString point = plain.decimalPoint();
    if (!point.isEmpty() && text.contains(point)) {
        while (text.endsWith(plain.zeroDigit()))
            text.chop(plain.zeroDigit().size());
        if (text.endsWith(point))
            text.chop(point.size());
    }
    if (text.isEmpty())
        return QString::number(value, 'g', 15);
    return text;
}

}  // namespace

RulerTicks::Steps RulerTicks::steps(const CanvasScale& scale)
{
    const qint64 z = roundedInt(scale.pointsPerPixel() * 1000);
    if (z < 100)
        return {100, 1000};
    if (z < 250)
        return {100, 500};
    if (z < 500)
        return {50, 500};
    if (z < 2000)
        return {10, 100};
    if (z < 8000)
        return {5, 50};
    return {1, 10};
}

QList<RulerTicks::Mark> RulerTicks::marks(qint64 lower, qint64 upper, const CanvasScale& scale)
{
    const Steps st = steps(scale);
    const qint64 half = st.major / 2;
    const bool middles = half % st.minor == 0 && st.major >= 2;
    QList<Mark> out;
    for (qint64 p = firstMultipleFrom(lower, st.minor); p <= upper; p += st.minor) {
        if (p % st.major == 0)
            out.append({p, majorHeight, QString::number(p)});
        else if (middles && p % half == 0)
            out.append({p, midHeight, std::nullopt});
        else
            out.append({p, minorHeight, std::nullopt});
    }
    return out;
}

QList<RulerTicks::Mark> RulerTicks::marks(qint64 lower, qint64 upper, const CanvasScale& scale, LengthUnit unit,
                                          qint64 dpi, const QLocale& locale)
{
    if (unit == LengthUnit::pixels)
        return marks(lower, upper, scale);
    const double g = double(pixelCount(1000, unit, dpi)) / 1000;
    if (!(g > 0))
        return marks(lower, upper, scale);
    const double s = scale.pointsPerPixel();

    double h = candidateSteps.back();
    for (std::size_t i = 0; i + 1 < candidateSteps.size(); ++i) {
        if (s * std::floor(g * candidateSteps[i]) >= minimumMinorSpacing) {
            h = candidateSteps[i];
            break;
        }
    }
    // Like the minor step, the major step is judged by the whole pixels it spans: tick positions are rounded
    // to pixels, so at high zoom a step of 2.8 pixels would put labels 2 pixels (32 points at 1600 %) apart.
    double l = 10 * h;
    for (double c : candidateSteps) {
        if (c > h && s * std::floor(g * c) >= minimumMajorSpacing && isWhole(c / h)) {
            l = c;
            break;
        }
    }
    const double labelStep = (l < 1 && isWhole(1 / h) && s * g <= 160) ? 1 : l;
    const qint64 n = std::max<qint64>(roundedInt(labelStep / h), 1);
    const bool middles = n % 2 == 0 && n > 2;

    const double pixelStep = g * h;
    QList<Mark> out;
    for (qint64 j = qint64(std::ceil(double(lower) / pixelStep)) - 1;; ++j) {
        const qint64 p = roundedInt(pixelStep * double(j));
        if (p > upper)
            break;
        if (p < lower)
            continue;
        if (j % n == 0)
            out.append({p, majorHeight, unitLabel(h * double(j), locale)});
        else if (middles && j % (n / 2) == 0)
            out.append({p, midHeight, std::nullopt});
        else
            out.append({p, minorHeight, std::nullopt});
    }
    return out;
}

bool RulerTicks::spacingIsSane(const QList<Mark>& marks, const CanvasScale& scale)
{
    const double s = scale.pointsPerPixel();
    const Mark* lastLabelled = nullptr;
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (i > 0 && double(marks[i].pixel - marks[i - 1].pixel) * s < minimumMinorSpacing - 0.5)
            return false;
        if (marks[i].label) {
            if (lastLabelled && double(marks[i].pixel - lastLabelled->pixel) * s < minimumMajorSpacing - 0.5)
                return false;
            lastLabelled = &marks[i];
        }
    }
    return true;
}

}  // namespace qv::paint
