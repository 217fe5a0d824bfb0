#include "QuorvelleUI/WindowThumbnailGridAccessible.h"

#include <QWindow>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/WindowThumbnailGrid.h"

namespace qv::ui {

namespace {

QAccessibleInterface* gridFactory(const QString&, QObject* object)
{
    if (auto* grid = qobject_cast<WindowThumbnailGrid*>(object))
        return new WindowThumbnailGridAccessible(grid);
    return nullptr;
}

}  // namespace

WindowThumbnailGridAccessible::WindowThumbnailGridAccessible(WindowThumbnailGrid* grid)
    : QAccessibleWidget(grid, QAccessible::List)
{
}

WindowThumbnailGrid* WindowThumbnailGridAccessible::grid() const
{
    return static_cast<WindowThumbnailGrid*>(widget());
}

int WindowThumbnailGridAccessible::childCount() const
{
    return int(grid()->accessibilityChildren().size());
}

QAccessibleInterface* WindowThumbnailGridAccessible::child(int index) const
{
    const QList<QAccessibleInterface*> children = grid()->accessibilityChildren();
    return index >= 0 && index < children.size() ? children[index] : nullptr;
}

int WindowThumbnailGridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return int(grid()->accessibilityChildren().indexOf(const_cast<QAccessibleInterface*>(child)));
}

QAccessibleInterface* WindowThumbnailGridAccessible::childAt(int x, int y) const
{
    for (QAccessibleInterface* child : grid()->accessibilityChildren())
        if (child->rect().contains(x, y))
            return child;
    return nullptr;
}

QAccessibleInterface* WindowThumbnailGridAccessible::focusChild() const
{
    const std::optional<qsizetype> selected = grid()->selectedIndex();
    return selected ? child(int(*selected)) : nullptr;
}

void WindowThumbnailGridAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

WindowThumbnailTileAccessible::WindowThumbnailTileAccessible(WindowThumbnailGrid* grid, qsizetype index)
    : m_grid(grid), m_index(index)
{
}

bool WindowThumbnailTileAccessible::isValid() const
{
    return m_grid && m_index < m_grid->cells().size();
}

QWindow* WindowThumbnailTileAccessible::window() const
{
    return m_grid ? m_grid->window()->windowHandle() : nullptr;
}

QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
WindowThumbnailTileAccessible::relations(QAccessible::Relation) const
{
    return {};
}

QAccessibleInterface* WindowThumbnailTileAccessible::parent() const
{
    return m_grid ? QAccessible::queryAccessibleInterface(m_grid.data()) : nullptr;
}

QList<QAccessibleInterface*> WindowThumbnailTileAccessible::buttons() const
{
    return isValid() ? m_grid->accessibilityButtons(m_index) : QList<QAccessibleInterface*>();
}

QAccessibleInterface* WindowThumbnailTileAccessible::child(int index) const
{
    const QList<QAccessibleInterface*> children = buttons();
    return index >= 0 && index < children.size() ? children[index] : nullptr;
}

int WindowThumbnailTileAccessible::childCount() const
{
    return int(buttons().size());
}

int WindowThumbnailTileAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return int(buttons().indexOf(const_cast<QAccessibleInterface*>(child)));
}

QAccessibleInterface* WindowThumbnailTileAccessible::childAt(int x, int y) const
{
    for (QAccessibleInterface* child : buttons())
        if (child->rect().contains(x, y))
            return child;
    return nullptr;
}

QString WindowThumbnailTileAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !isValid())
        return {};
    const ThumbnailCell& cell = m_grid->cells()[m_index];
    // A window without a title, or one titled as its application, is named once.
    if (cell.title.isEmpty() || cell.appName.isEmpty() || cell.title == cell.appName)
        return cell.title.isEmpty() ? cell.appName : cell.title;
    return L::string(QStringLiteral("thumbnail.tile")).arg(cell.title, cell.appName);
}

QRect WindowThumbnailTileAccessible::rect() const
{
    if (!isValid() || !m_grid->isVisible())
        return {};
    const std::optional<QRectF> frame = m_grid->frameOfCell(m_index);
    if (!frame)
        return {};
    const QRect local = frame->toAlignedRect();
    return QRect(m_grid->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State WindowThumbnailTileAccessible::state() const
{
    QAccessible::State s;
    s.selectable = true;
    s.focusable = true;
    if (!isValid()) {
        s.invisible = true;
        return s;
    }
    s.invisible = !m_grid->isVisible();
    const bool selected = m_grid->selectedIndex() == m_index;
    s.selected = selected;
    s.focused = selected && m_grid->isVisible();
    return s;
}

void* WindowThumbnailTileAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList WindowThumbnailTileAccessible::actionNames() const
{
    return {pressAction()};
}

void WindowThumbnailTileAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction() && isValid())
        Q_EMIT m_grid->clicked(m_index);
}

}  // namespace qv::ui
