#include "PaintApp/TextBoxFrameView.h"

#include <QPainter>

#include "PaintCore/SelectionHandle.h"
#include "PaintCore/TextBoxFrame.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::paintapp {

using namespace qv::paint;

TextBoxFrameView::TextBoxFrameView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paint.canvas.textFrame"));
    setAccessibleName(L::string(QStringLiteral("paint.text.frame")));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TextBoxFrameView::setBox(const PixelRect& rect, const CanvasScale& scale)
{
    m_rect = rect;
    m_scale = scale;
}

void TextBoxFrameView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const double band = TextBoxFrame::borderBand;
    const QRectF box = QRectF(rect()).adjusted(band, band, -band, -band);
    QPen pen(ui::SystemPalette::color(ui::SystemColor::label), 1);
    pen.setDashPattern({4, 4});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(-0.5, -0.5, 0.5, 0.5));
    // Squares of the box at this view's own origin: the box's corner lands at (band, band).
    const QPointF origin = QPointF(band, band) - m_scale.viewPoint({m_rect.x, m_rect.y}, {});
    for (SelectionHandle h : allSelectionHandles) {
        const QRectF square = handleRect(h, m_rect, m_scale, origin);
        painter.fillRect(square, Qt::white);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(square.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

}  // namespace qv::paintapp

#include "moc_TextBoxFrameView.cpp"
