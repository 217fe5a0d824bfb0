// qvctl paint glyph: one paint glyph or menu sample rendered as its alpha mask.

#include <QImage>

#include "Commands.h"
#include "PaintApp/PaintGlyph.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qvctl {

using namespace qv::paint;
using qv::paintapp::Glyph;
using qv::paintapp::PaintGlyph;

namespace {

constexpr const char* kPaintGlyphUsage =
    "usage: qvctl paint glyph command|tool|shape|thickness|brush|tip|texture NAME --size PT [--width W] "
    "[--scale B] [--no-symbols] --out OUT.png";

// A number given on the command line, refused outside [low, high] before anything uses it.
std::optional<double> boundedNumber(const QString& text, double low, double high)
{
    return finiteNumber(text, low, high);
}

template <typename E>
std::optional<E> named(const QString& name)
{
    return qv::enumFromString<E>(name);
}

}  // namespace

int paintGlyph(const QStringList& args)
{
    if (args.size() < 2) {
        err(QString::fromUtf8(kPaintGlyphUsage));
        return 2;
    }
    const QString kind = args[0];
    const QString name = args[1];
    std::optional<double> size;
    double width = 64;
    double scale = 1;
    bool symbols = true;
    QString outPath;
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        std::optional<double> value;
        if (a == u"--size" && hasValue) {
            if (!(size = boundedNumber(args[++i], 1, 256))) {
                err(QStringLiteral("paint glyph: --size must be 1 ... 256 points"));
                return 2;
            }
        } else if (a == u"--width" && hasValue) {
            if (!(value = boundedNumber(args[++i], 1, 1024))) {
                err(QStringLiteral("paint glyph: --width must be 1 ... 1024 points"));
                return 2;
            }
            width = *value;
        } else if (a == u"--scale" && hasValue) {
            if (!(value = boundedNumber(args[++i], 0.25, 8))) {
                err(QStringLiteral("paint glyph: --scale must be 0.25 ... 8"));
                return 2;
            }
            scale = *value;
        } else if (a == u"--no-symbols") {
            symbols = false;
        } else if (a == u"--out" && hasValue) {
            outPath = args[++i];
        } else {
            err(QStringLiteral("paint glyph: unexpected argument '%1'").arg(a));
            return 2;
        }
    }
    if (outPath.isEmpty()) {
        err(QString::fromUtf8(kPaintGlyphUsage));
        return 2;
    }
    const PaintGlyph::SymbolLookup lookup = symbols ? PaintGlyph::systemSymbols() : PaintGlyph::noSymbols();
    const bool sized = kind == u"command" || kind == u"tool" || kind == u"shape";
    if (sized && !size) {
        err(QStringLiteral("paint glyph: %1 needs --size").arg(kind));
        return 2;
    }

    std::optional<Glyph> glyph;
    if (kind == u"command") {
        if (const auto c = named<PaintCommand>(name))
            glyph = PaintGlyph::image(*c, *size, lookup);
    } else if (kind == u"tool") {
        if (const auto t = named<PaintToolKind>(name))
            glyph = PaintGlyph::image(*t, *size, lookup);
    } else if (kind == u"shape") {
        if (const auto s = named<ShapeKind>(name))
            glyph = PaintGlyph::image(*s, *size);
    } else if (kind == u"thickness") {
        if (const auto t = boundedNumber(name, 1, 100); t && *t == double(int(*t)))
            glyph = PaintGlyph::thicknessSample(int(*t), width);
    } else if (kind == u"brush") {
        if (const auto b = named<BrushKind>(name))
            glyph = PaintGlyph::brushSample(*b, width);
    } else if (kind == u"tip") {
        if (const auto t = named<BrushTip>(name))
            glyph = PaintGlyph::tipSample(*t);
    } else if (kind == u"texture") {
        if (const auto t = named<ShapeTexture>(name))
            glyph = PaintGlyph::textureSample(*t);
    } else {
        err(QString::fromUtf8(kPaintGlyphUsage));
        return 2;
    }
    if (!glyph) {
        err(QStringLiteral("paint glyph: no %1 named '%2'").arg(kind, name));
        return 2;
    }

    const QImage mask = glyph->mask(scale);
    if (mask.isNull() || !mask.save(outPath, "PNG")) {
        err(QStringLiteral("paint glyph: cannot write %1").arg(outPath));
        return 1;
    }
    int inked = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            inked += qAlpha(mask.pixel(x, y)) > 0 ? 1 : 0;
    out(QStringLiteral("size %1x%2").arg(mask.width()).arg(mask.height()));
    if (const auto shown = glyph->symbolPointSize())
        out(QStringLiteral("symbol %1").arg(*shown));
    else
        out(QStringLiteral("drawn %1").arg(glyph->drawing()->marks.size()));
    out(QStringLiteral("inked %1").arg(inked));
    return 0;
}

}  // namespace qvctl
