#include "QuorvelleUI/PanelBackdropView.h"

#include <QPainter>
#include <QPainterPath>

#include "QuorvelleUI/SpokenName.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::ui {

PanelBackdropView::PanelBackdropView(const QString& name, const QString& spokenKey, qreal cornerRadius,
                                     bool translucent, QWidget* parent)
    : QWidget(parent), m_cornerRadius(cornerRadius), m_translucent(translucent)
{
    setObjectName(name);
    nameInSuiteLanguage(*this, spokenKey);
}

void PanelBackdropView::setTranslucent(bool translucent)
{
    if (m_translucent == translucent)
        return;
    m_translucent = translucent;
    update();
}

void PanelBackdropView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    QColor fill = SystemPalette::color(SystemColor::windowBackground);
    fill.setAlphaF(m_translucent ? float(fillAlpha) : 1.0f);
    painter.fillPath(path, fill);
    painter.strokePath(path, QPen(SystemPalette::color(SystemColor::separator), 1));
}

}  // namespace qv::ui

#include "moc_PanelBackdropView.cpp"
