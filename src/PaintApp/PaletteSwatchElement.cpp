#include "PaintApp/PaletteSwatchElement.h"

#include <QWidget>
#include <QWindow>

namespace qv::paintapp {

PaletteSwatchElement::PaletteSwatchElement(QWidget* palette, QString label, QString value,
                                           std::function<bool()> enabled, std::function<void()> press,
                                           std::function<QRect()> screenFrame)
    : m_palette(palette), m_label(std::move(label)), m_value(std::move(value)), m_enabled(std::move(enabled)),
      m_press(std::move(press)), m_screenFrame(std::move(screenFrame))
{
}

QWindow* PaletteSwatchElement::window() const
{
    return m_palette ? m_palette->window()->windowHandle() : nullptr;
}

QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
PaletteSwatchElement::relations(QAccessible::Relation) const
{
    return {};
}

QAccessibleInterface* PaletteSwatchElement::parent() const
{
    return m_palette ? QAccessible::queryAccessibleInterface(m_palette.data()) : nullptr;
}

QString PaletteSwatchElement::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return m_label;
    case QAccessible::Value:
        return m_value;
    default:
        return {};
    }
}

QRect PaletteSwatchElement::rect() const
{
    return m_palette && m_screenFrame ? m_screenFrame() : QRect();
}

QAccessible::State PaletteSwatchElement::state() const
{
    QAccessible::State s;
    s.disabled = !(m_palette && m_enabled && m_enabled());
    return s;
}

void* PaletteSwatchElement::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList PaletteSwatchElement::actionNames() const
{
    return {pressAction()};
}

void PaletteSwatchElement::doAction(const QString& actionName)
{
    if (actionName == pressAction())
        performPress();
}

bool PaletteSwatchElement::performPress()
{
    if (state().disabled)
        return false;
    if (m_press)
        m_press();
    return true;
}

}  // namespace qv::paintapp
