#include "PaintApp/ZoomSliderAccessible.h"

#include <algorithm>
#include <cmath>

#include <QSlider>

#include "PaintApp/PaintStatusBar.h"
#include "PaintCore/ZoomLevel.h"

namespace qv::paintapp {

using paint::ZoomLevel;

namespace {

QAccessibleInterface* zoomSliderFactory(const QString&, QObject* object)
{
    auto* slider = qobject_cast<QSlider*>(object);
    auto* bar = slider ? qobject_cast<PaintStatusBar*>(slider->parentWidget()) : nullptr;
    return bar ? new ZoomSliderAccessible(slider) : nullptr;
}

}  // namespace

ZoomSliderAccessible::ZoomSliderAccessible(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

QSlider* ZoomSliderAccessible::slider() const
{
    return static_cast<QSlider*>(widget());
}

PaintStatusBar* ZoomSliderAccessible::bar() const
{
    return qobject_cast<PaintStatusBar*>(slider()->parentWidget());
}

QString ZoomSliderAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return bar() ? bar()->zoomText() : QString();
    return QAccessibleWidget::text(t);
}

void* ZoomSliderAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QVariant ZoomSliderAccessible::currentValue() const
{
    return bar() ? bar()->zoom().permille / 10.0 : 0.0;
}

void ZoomSliderAccessible::setCurrentValue(const QVariant& value)
{
    bool ok = false;
    const double percent = value.toDouble(&ok);
    if (!ok || !std::isfinite(percent) || !bar())
        return;
    // Bounded before the cast: a client may send any double.
    const double permille =
        std::clamp(percent * 10.0, double(ZoomLevel::minimumPermille), double(ZoomLevel::maximumPermille));
    const ZoomLevel wanted{int(std::lround(permille))};
    slider()->setValue(int(std::lround(wanted.sliderFraction() * PaintStatusBar::sliderSteps)));
}

QVariant ZoomSliderAccessible::maximumValue() const
{
    return ZoomLevel::maximumPermille / 10.0;
}

QVariant ZoomSliderAccessible::minimumValue() const
{
    return ZoomLevel::minimumPermille / 10.0;
}

QVariant ZoomSliderAccessible::minimumStepSize() const
{
    return 1.0;
}

void ZoomSliderAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(zoomSliderFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace qv::paintapp
