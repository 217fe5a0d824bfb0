#include "PaintApp/RibbonThicknessSlider.h"

#include <algorithm>

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::paintapp {

RibbonThicknessSlider::RibbonThicknessSlider(int value, int minimum, int maximum, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ribbon.size.thickness"));
    setAccessibleName(L::string(QStringLiteral("paint.ribbon.thicknessSlider")));
    const int lower = std::min(minimum, maximum);
    const int upper = std::max(minimum, maximum);
    const int start = std::clamp(value, lower, upper);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("ribbon.size.slider"));
    m_slider->setAccessibleName(L::string(QStringLiteral("paint.ribbon.thicknessSlider")));
    m_slider->setRange(lower, upper);
    m_slider->setValue(start);
    m_slider->setTracking(true);
    m_slider->setFixedWidth(120);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("ribbon.size.thicknessLabel"));
    m_label->setAccessibleName(L::string(QStringLiteral("paint.ribbon.thicknessSlider")));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(11);
    m_label->setFont(font);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setMinimumWidth(44);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, ui::SystemPalette::color(ui::SystemColor::secondaryLabel));
    m_label->setPalette(palette);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 0, 14, 0);
    layout->setSpacing(8);
    layout->addWidget(m_slider, 0, Qt::AlignVCenter);
    layout->addWidget(m_label, 1, Qt::AlignVCenter);
    setFixedSize(200, 28);
    showValue(start);

    connect(m_slider, &QSlider::valueChanged, this, &RibbonThicknessSlider::moved);
}

void RibbonThicknessSlider::moved(int value)
{
    showValue(value);
    Q_EMIT changed(value);
}

void RibbonThicknessSlider::showValue(int value)
{
    m_label->setText(L::string(QStringLiteral("paint.ribbon.thickness")).arg(value));
}

}  // namespace qv::paintapp

#include "moc_RibbonThicknessSlider.cpp"
