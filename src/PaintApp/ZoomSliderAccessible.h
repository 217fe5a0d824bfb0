#pragma once

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class QSlider;

namespace qv::paintapp {

class PaintStatusBar;

/// The status bar's zoom slider as assistive tools read it: its value is the zoom in percent, as the zoom field
/// shows it, never the slider's position, and its description and value text are the field's text in the window's
/// language ("12,5 %"). Setting a value asks for that zoom, as moving the slider there does.
class ZoomSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ZoomSliderAccessible(QSlider* slider);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    /// Installs the factory that gives the status bar's slider this interface; idempotent.
    static void installFactory();

private:
    QSlider* slider() const;
    PaintStatusBar* bar() const;
};

}  // namespace qv::paintapp
