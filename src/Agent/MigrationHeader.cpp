#include "Agent/MigrationHeader.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "QuorvelleUI/SystemPalette.h"

namespace qv::agent {

namespace {

QColor headerRgb(double r, double g, double b, double opacity = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(opacity));
}

// The standard grey of the design, a fixed colour.
QColor headerGrey(double opacity)
{
    return headerRgb(0.557, 0.557, 0.576, opacity);
}

QPainterPath capsulePath(const QRectF& r)
{
    QPainterPath path;
    const double radius = std::min(r.width(), r.height()) / 2.0;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// A rectangle with only its top corners rounded.
QPainterPath titleBarPath(const QRectF& r, double radius)
{
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180.0, -90.0);
    path.lineTo(r.right() - radius, r.top());
    path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90.0, -90.0);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

// Points right: top-left, middle of the right side, bottom-left.
QPainterPath trianglePath(const QRectF& r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right(), r.center().y());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    return path;
}

QLinearGradient diagonal(const QRectF& r, const QColor& from, const QColor& to)
{
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    gradient.setColorAt(0.0, from);
    gradient.setColorAt(1.0, to);
    return gradient;
}

void drawDesign(QPainter& p, const QColor& accent)
{
    p.setPen(Qt::NoPen);

    // Tiles, as one group at 0.92: they do not overlap, so each at 0.92 is the same.
    constexpr std::array<QPointF, 4> tileOffsets{QPointF(0, 0), QPointF(44, 0), QPointF(0, 44), QPointF(44, 44)};
    p.setOpacity(0.92);
    for (const QPointF& offset : tileOffsets) {
        const QRectF tile(offset + QPointF(40, 33), QSizeF(38, 38));
        p.setBrush(diagonal(tile, headerRgb(0.43, 0.48, 0.54), headerRgb(0.29, 0.33, 0.39)));
        p.drawRoundedRect(tile, 5, 5);
    }
    p.setOpacity(1.0);

    const QRectF shaft(148, 72, 244, 3);
    QLinearGradient shaftFill(shaft.topLeft(), shaft.topRight());
    shaftFill.setColorAt(0.0, headerGrey(0.15));
    QColor trailing = accent;
    trailing.setAlphaF(0.9f);
    shaftFill.setColorAt(1.0, trailing);
    p.setBrush(shaftFill);
    p.drawPath(capsulePath(shaft));

    p.setBrush(headerRgb(0.15, 0.39, 0.92));
    p.drawPath(trianglePath(QRectF(384, 65, 16, 18)));

    constexpr std::array<double, 4> dotCentres{196, 238, 280, 322};
    for (std::size_t i = 0; i < dotCentres.size(); ++i) {
        p.setBrush(i < 2 ? headerGrey(0.6) : headerRgb(0.23, 0.51, 0.96));
        p.drawEllipse(QRectF(dotCentres[i] - 3, 71, 6, 6));
    }

    // The window, its parts placed inside it.
    const QPointF window(420, 26);
    const QRectF body(window, QSizeF(104, 96));
    p.setBrush(diagonal(body, headerRgb(0.23, 0.51, 0.96), headerRgb(0.15, 0.39, 0.92)));
    p.drawRoundedRect(body, 12, 12);
    p.setBrush(headerRgb(0.11, 0.31, 0.85));
    p.drawPath(titleBarPath(QRectF(window, QSizeF(104, 24)), 12));

    // Three circles share a 32 × 8 row with 6 between them: each 20/3 wide, centred in the row's height.
    const std::array<QColor, 3> buttons{headerRgb(1.0, 0.38, 0.35), headerRgb(1.0, 0.74, 0.18),
                                        headerRgb(0.16, 0.78, 0.25)};
    const double diameter = (32.0 - 2 * 6.0) / 3.0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        p.setBrush(buttons[i]);
        const double x = window.x() + 12 + double(i) * (diameter + 6);
        const double y = window.y() + 8 + (8 - diameter) / 2;
        p.drawEllipse(QRectF(x, y, diameter, diameter));
    }

    struct Line {
        double width;
        double opacity;
    };
    constexpr std::array<Line, 3> lines{Line{60, 0.85}, Line{76, 0.55}, Line{44, 0.35}};
    double y = window.y() + 40;
    for (const Line& line : lines) {
        p.setBrush(QColor::fromRgbF(1, 1, 1, float(line.opacity)));
        p.drawPath(capsulePath(QRectF(window.x() + 14, y, line.width, 6)));
        y += 6 + 9;
    }
}

}  // namespace

MigrationHeader::MigrationHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("onboarding.header"));
}

double MigrationHeader::scale(QSizeF offered)
{
    if (!(offered.width() > 0) || !(offered.height() > 0))
        return 0.0;
    return std::min(offered.height() / canvas.height(), offered.width() / canvas.width());
}

void MigrationHeader::paint(QPainter& painter, QSizeF offered, const QColor& accent)
{
    const double s = scale(offered);
    if (!(s > 0) || !std::isfinite(s))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate((offered.width() - canvas.width() * s) / 2.0, (offered.height() - canvas.height() * s) / 2.0);
    painter.scale(s, s);
    drawDesign(painter, accent);
    painter.restore();
}

QImage MigrationHeader::render(QSize size)
{
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QSizeF(size), ui::SystemPalette::color(ui::SystemColor::controlAccent));
    return image;
}

QSize MigrationHeader::sizeHint() const
{
    return QSize(580, 84);
}

void MigrationHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QSizeF(size()), ui::SystemPalette::color(ui::SystemColor::controlAccent));
}

}  // namespace qv::agent

#include "moc_MigrationHeader.cpp"
