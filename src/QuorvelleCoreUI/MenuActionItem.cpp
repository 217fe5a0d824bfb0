#include "QuorvelleCoreUI/MenuActionItem.h"

namespace qv {

MenuActionItem::MenuActionItem(const QString& title, bool isOn, Handler handler, QObject* parent)
    : QAction(title, parent), handler(std::move(handler))
{
    // Checkable so that the state shows as a mark; choosing the item never flips it by itself.
    setCheckable(true);
    setChecked(isOn);
    connect(this, &QAction::triggered, this, &MenuActionItem::run);
}

void MenuActionItem::run()
{
    setChecked(!isChecked());  // undo the automatic toggle: the owner rebuilds the menu from its state
    if (handler)
        handler();
}

}  // namespace qv

#include "moc_MenuActionItem.cpp"
