#include "QuorvelleCoreUI/MenuActionItem.h"

namespace qv {

MenuActionItem::MenuActionItem(const QString& title, bool isOn, Handler handler, QObject* parent)
    : MenuActionItem(title, std::move(handler), parent)
{
    // Checkable so that the state shows as a mark; choosing the item never flips it by itself.
    setCheckable(true);
    setChecked(isOn);
}

MenuActionItem::MenuActionItem(const QString& title, Handler handler, QObject* parent)
    : QAction(title, parent), handler(std::move(handler))
{
    connect(this, &QAction::triggered, this, &MenuActionItem::run);
}

void MenuActionItem::run()
{
    if (isCheckable())
        setChecked(!isChecked());  // undo the automatic toggle: the owner rebuilds the menu from its state
    if (handler)
        handler();
}

}  // namespace qv

#include "moc_MenuActionItem.cpp"
