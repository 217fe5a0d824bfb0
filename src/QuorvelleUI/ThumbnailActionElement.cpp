#include "QuorvelleUI/ThumbnailActionElement.h"

#include <QWidget>
#include <QWindow>

namespace qv::ui {

ThumbnailActionElement::ThumbnailActionElement(QWidget* parent, Description description, std::function<void()> press,
                                               std::function<QRect()> screenFrame)
    : m_parent(parent), m_description(std::move(description)), m_press(std::move(press)),
      m_screenFrame(std::move(screenFrame))
{
}

QWindow* ThumbnailActionElement::window() const
{
    return m_parent ? m_parent->window()->windowHandle() : nullptr;
}

QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
ThumbnailActionElement::relations(QAccessible::Relation) const
{
    return {};
}

QAccessibleInterface* ThumbnailActionElement::parent() const
{
    return m_parent ? QAccessible::queryAccessibleInterface(m_parent.data()) : nullptr;
}

QString ThumbnailActionElement::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return m_description.label;
    case QAccessible::Description:
    case QAccessible::Help:
        return m_description.help;
    default:
        return {};
    }
}

QRect ThumbnailActionElement::rect() const
{
    return m_screenFrame ? m_screenFrame() : QRect();
}

QAccessible::State ThumbnailActionElement::state() const
{
    QAccessible::State s;
    s.disabled = !m_description.enabled;
    return s;
}

void* ThumbnailActionElement::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList ThumbnailActionElement::actionNames() const
{
    return {pressAction()};
}

void ThumbnailActionElement::doAction(const QString& actionName)
{
    if (actionName == pressAction())
        performPress();
}

bool ThumbnailActionElement::performPress()
{
    if (!m_description.enabled)
        return false;
    if (m_press)
        m_press();
    return true;
}

}  // namespace qv::ui
