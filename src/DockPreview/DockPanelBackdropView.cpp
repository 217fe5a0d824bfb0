#include "DockPreview/DockPanelBackdropView.h"

#include <QPainter>
#include <QPainterPath>

#include "QuorvelleUI/SystemPalette.h"

namespace qv::dockpreview {

DockPanelBackdropView::DockPanelBackdropView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dockPreviewBackdrop"));
    setAccessibleName(QStringLiteral("dockPreviewBackdrop"));
}

void DockPanelBackdropView::setTranslucent(bool translucent)
{
    if (m_translucent == translucent)
        return;
    m_translucent = translucent;
    update();
}

void DockPanelBackdropView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    QColor fill = ui::SystemPalette::color(ui::SystemColor::windowBackground);
    fill.setAlphaF(m_translucent ? float(fillAlpha) : 1.0f);
    painter.fillPath(path, fill);
    painter.strokePath(path, QPen(ui::SystemPalette::color(ui::SystemColor::separator), 1));
}

}  // namespace qv::dockpreview
