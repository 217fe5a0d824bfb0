#include "QuorvelleUI/WindowThumbnailGridAccessible.h"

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
    : QAccessibleWidget(grid, QAccessible::Grouping)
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

void WindowThumbnailGridAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace qv::ui
