// qvctl paint print: prints an image file through the paint window's print view into a PDF, without a dialog.

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include "Commands.h"
#include "ImageIO/PaintFile.h"
#include "PaintApp/CanvasView.h"
#include "PaintApp/PrintImageView.h"
#include "PaintCore/Canvas.h"
#include "PaintDocCommands.h"

namespace qvctl {

const char kPaintPrintHelp[] = R"(
usage: qvctl paint print IMAGE --pdf OUT.pdf [--page WxH] [--margins PT]
  Decodes IMAGE and prints it on one page of OUT.pdf as the paint program does: scaled down to fit the printable
  area (never enlarged, one pixel to one point at most) and centred. The page is W×H points (default 595x842,
  A4), the margins PT points on every side (default 36). Prints "printed OUT.pdf" once written.
)";

namespace {

std::optional<double> points(const QString& text, double low, double high)
{
    return finiteNumber(text, low, high);
}

}  // namespace

int paintPrint(const QStringList& args)
{
    const QString usage = QStringLiteral("usage: qvctl paint print IMAGE --pdf OUT.pdf [--page WxH] [--margins PT]");
    if (args.isEmpty()) {
        err(usage);
        return 2;
    }
    QString pdf;
    QSizeF page(595, 842);
    double margins = 36;
    for (qsizetype i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            err(usage);
            return 2;
        }
        const QString& value = args[i + 1];
        if (args[i] == u"--pdf") {
            pdf = value;
        } else if (args[i] == u"--page") {
            const QStringList parts = value.split(QLatin1Char('x'));
            const auto w = parts.size() == 2 ? points(parts[0], 1, 14400) : std::nullopt;
            const auto h = parts.size() == 2 ? points(parts[1], 1, 14400) : std::nullopt;
            if (!w || !h) {
                err(QStringLiteral("paint print: --page wants WxH points within 1 ... 14400"));
                return 2;
            }
            page = QSizeF(*w, *h);
        } else if (args[i] == u"--margins") {
            const auto m = points(value, 0, 7200);
            if (!m) {
                err(QStringLiteral("paint print: --margins wants points within 0 ... 7200"));
                return 2;
            }
            margins = *m;
        } else {
            err(usage);
            return 2;
        }
    }
    if (pdf.isEmpty()) {
        err(usage);
        return 2;
    }
    if (2 * margins >= std::min(page.width(), page.height())) {
        err(QStringLiteral("paint print: the margins leave no printable area"));
        return 2;
    }
    auto canvas = qv::image::PaintFile::read(args[0]);
    if (!canvas) {
        err(QStringLiteral("paint print: cannot decode %1").arg(args[0]));
        return 1;
    }
    const std::optional<QImage> image = qv::paintapp::CanvasView::image(*canvas, canvas->bounds());
    if (!image) {
        err(QStringLiteral("paint print: %1 has no pixels").arg(args[0]));
        return 1;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const QPageLayout layout(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                             QMarginsF(margins, margins, margins, margins), QPageLayout::Point);
    if (!printer.setPageLayout(layout)) {
        err(QStringLiteral("paint print: the page layout was refused"));
        return 2;
    }
    const qv::paintapp::PrintImageView view(*image, {canvas->width(), canvas->height()});
    if (!view.print(printer)) {
        err(QStringLiteral("paint print: cannot write %1").arg(pdf));
        return 1;
    }
    out(QStringLiteral("printed %1").arg(pdf));
    return 0;
}

}  // namespace qvctl
