// qvctl onboarding header W H [--sample X,Y]... [--out FILE.png]
// Renders the onboarding header at W x H pixels on a transparent image, offscreen, and prints one line per sample
// in the order given: "X,Y RRGGBBAA" (not premultiplied). --out writes the image as PNG. A malformed command line
// or a sample outside the image exits 2; an image that cannot be written exits 1.
#include <QImage>
#include <QPoint>

#include "Agent/MigrationHeader.h"
#include "Commands.h"

namespace qvctl {

namespace {


std::optional<int> onboardingSide(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > 8192)
        return std::nullopt;
    return value;
}

std::optional<QPoint> onboardingSample(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    bool okX = false;
    bool okY = false;
    const int x = parts[0].toInt(&okX);
    const int y = parts[1].toInt(&okY);
    if (!okX || !okY)
        return std::nullopt;
    return QPoint(x, y);
}

int onboardingHeader(const QStringList& args)
{
    if (args.size() < 3) {
        return wrongLine();
    }
    const auto width = onboardingSide(args[1]);
    const auto height = onboardingSide(args[2]);
    if (!width || !height) {
        return wrongLine();
    }
    QList<QPoint> samples;
    std::optional<QString> outPath;
    for (qsizetype i = 3; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            return wrongLine();
        }
        if (args[i] == QLatin1String("--sample")) {
            const auto point = onboardingSample(args[i + 1]);
            if (!point || point->x() < 0 || point->y() < 0 || point->x() >= *width || point->y() >= *height) {
                err(QStringLiteral("qvctl onboarding header: sample %1 is not a point of the image").arg(args[i + 1]));
                return 2;
            }
            samples.append(*point);
        } else if (args[i] == QLatin1String("--out") && !outPath) {
            outPath = args[i + 1];
        } else {
            return wrongLine();
        }
    }
    const QImage image = qv::agent::MigrationHeader::render(QSize(*width, *height));
    for (const QPoint& p : samples) {
        const QColor c = image.pixelColor(p);
        out(QStringLiteral("%1,%2 %3%4%5%6")
                .arg(p.x())
                .arg(p.y())
                .arg(c.red(), 2, 16, QLatin1Char('0'))
                .arg(c.green(), 2, 16, QLatin1Char('0'))
                .arg(c.blue(), 2, 16, QLatin1Char('0'))
                .arg(c.alpha(), 2, 16, QLatin1Char('0'))
                .toUpper());
    }
    if (outPath && (image.isNull() || !image.save(*outPath, "PNG"))) {
        err(QStringLiteral("qvctl onboarding header: could not write %1").arg(*outPath));
        return 1;
    }
    return 0;
}

}  // namespace

namespace {

// The verbs read their arguments with the verb's name first.
const Verb kOnboardingVerbs[] = {
    {"header", "W H [--sample X,Y]... [--out FILE.png]   the onboarding header drawn offscreen, one \"X,Y RRGGBBAA\" "
     "line per sample",
     [](const QStringList& args) { return onboardingHeader(QStringList{QStringLiteral("header")} + args); }},
};

}  // namespace

Subcommand onboardingSubcommand()
{
    return {"onboarding", "the onboarding window's drawn header", {kOnboardingVerbs}};
}

}  // namespace qvctl
