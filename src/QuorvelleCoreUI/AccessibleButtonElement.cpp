#include "QuorvelleCoreUI/AccessibleButtonElement.h"

#include <QWidget>
#include <QWindow>

namespace qv {

AccessibleButtonElement::AccessibleButtonElement(QWidget* owner, Texts texts, std::function<bool()> enabled,
                                                 std::function<void()> press, std::function<QRect()> screenFrame)
    : m_owner(owner), m_texts(std::move(texts)), m_enabled(std::move(enabled)), m_press(std::move(press)),
      m_screenFrame(std::move(screenFrame))
{
}

QWindow* AccessibleButtonElement::window() const
{
    return m_owner ? m_owner->window()->windowHandle() : nullptr;
}

QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
AccessibleButtonElement::relations(QAccessible::Relation) const
{
    return {};
}

QAccessibleInterface* AccessibleButtonElement::parent() const
{
    if (m_parentElement != 0) {
        if (QAccessibleInterface* element = QAccessible::accessibleInterface(m_parentElement))
            return element;
    }
    return m_owner ? QAccessible::queryAccessibleInterface(m_owner.data()) : nullptr;
}

QString AccessibleButtonElement::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return m_texts.name;
    case QAccessible::Value:
        return m_texts.value;
    case QAccessible::Description:
    case QAccessible::Help:
        return m_texts.help;
    default:
        return {};
    }
}

QRect AccessibleButtonElement::rect() const
{
    return m_owner && m_screenFrame ? m_screenFrame() : QRect();
}

QAccessible::State AccessibleButtonElement::state() const
{
    QAccessible::State s = m_owner && m_states ? m_states() : QAccessible::State();
    s.disabled = !(m_owner && m_enabled && m_enabled());
    return s;
}

void* AccessibleButtonElement::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList AccessibleButtonElement::actionNames() const
{
    return {pressAction()};
}

void AccessibleButtonElement::doAction(const QString& actionName)
{
    if (actionName == pressAction())
        performPress();
}

bool AccessibleButtonElement::performPress()
{
    if (state().disabled)
        return false;
    if (m_press)
        m_press();
    return true;
}

}  // namespace qv
