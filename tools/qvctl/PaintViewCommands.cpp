// qvctl paint view: one frame of the canvas view over a document built by a `paint doc` script.

#include <cmath>

#include <QImage>
#include <QImageWriter>

#include "Commands.h"
#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintCore/Canvas.h"
#include "PaintDocCommands.h"
#include "PaintScriptArgs.h"
#include "PaintText/QtTextRenderer.h"

namespace qvctl {

using namespace qv::paint;

const char kPaintViewHelp[] = R"(usage: qvctl paint view SCRIPT.json --zoom PERMILLE [--scale B] [--grid automatic|pxN]
                       [--size WxH] [--fill RRGGBBAA] --out OUT.png
  Runs a `paint doc` script on a new document (default 100x100, opaque white), shows it in a canvas view at the
  zoom (100 ... 16000 permille) and backing scale (0.5 ... 4, default 1), with the grid shown when --grid is given,
  writes one frame of the whole view in device pixels and prints "points WxH" and "pixels WxH" of the view.
)";

int paintView(const QStringList& args)
{
    QStringList rest;
    std::optional<int> zoom;
    double scale = 1;
    std::optional<GridSpacing> grid;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--zoom" && hasValue) {
            bool ok = false;
            const int value = args[++i].toInt(&ok);
            if (!ok || value < ZoomLevel::minimumPermille || value > ZoomLevel::maximumPermille) {
                err(QStringLiteral("paint view: --zoom takes 100 ... 16000 permille"));
                return 2;
            }
            zoom = value;
        } else if (a == u"--scale" && hasValue) {
            const auto given = finiteNumber(args[++i], 0.5, 4);
            scale = given.value_or(0);
            if (!given) {
                err(QStringLiteral("paint view: --scale takes 0.5 ... 4"));
                return 2;
            }
        } else if (a == u"--grid" && hasValue) {
            grid = GridSpacing::fromRawValue(args[++i]);
            if (!grid) {
                err(QStringLiteral("paint view: --grid takes automatic or pxN (1 ... 500)"));
                return 2;
            }
        } else {
            rest << a;
        }
    }
    auto parsed = parsePaintScriptArgs(QStringLiteral("paint view"), rest);
    if (!parsed)
        return 2;
    if (parsed->scriptPath.isEmpty() || parsed->outPath.isEmpty() || !zoom) {
        err(QString::fromUtf8(kPaintViewHelp).trimmed());
        return 2;
    }
    const PixelSize size = parsed->size.value_or(PixelSize{100, 100});

    const qv::painttext::QtTextRenderer renderer;
    qv::paintapp::PaintDocument doc(Canvas(size.width, size.height, parsed->fill), 50, renderer);
    if (!runDocScript(doc, parsed->scriptPath, QStringLiteral("paint view")))
        return 1;
    qv::paintapp::CanvasView view(&doc);
    view.adoptBackingScale(scale);
    view.setZoom(ZoomLevel{*zoom});
    if (grid) {
        view.setGridSpacing(*grid);
        view.setShowsGridLines(true);
    }
    const QSize points = view.size();
    const QSize pixels(int(std::ceil(points.width() * scale)), int(std::ceil(points.height() * scale)));
    QImage frame(pixels, QImage::Format_ARGB32_Premultiplied);
    if (frame.isNull()) {
        err(QStringLiteral("paint view: a %1x%2 frame is too large").arg(pixels.width()).arg(pixels.height()));
        return 1;
    }
    frame.setDevicePixelRatio(scale);
    frame.fill(Qt::transparent);
    view.render(&frame);
    QImageWriter writer(parsed->outPath, "png");
    if (!writer.write(frame)) {
        err(QStringLiteral("paint view: cannot write %1: %2").arg(parsed->outPath, writer.errorString()));
        return 1;
    }
    out(QStringLiteral("points %1x%2").arg(points.width()).arg(points.height()));
    out(QStringLiteral("pixels %1x%2").arg(pixels.width()).arg(pixels.height()));
    return 0;
}

}  // namespace qvctl
