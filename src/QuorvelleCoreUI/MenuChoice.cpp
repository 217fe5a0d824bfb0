#include "QuorvelleCoreUI/MenuChoice.h"

#include <QMenu>

#include "QuorvelleCoreUI/MenuActionItem.h"

namespace qv::detail {

QAction* makeChoiceItem(const QString& title, const QList<QString>& titles, qsizetype current,
                        std::function<void(qsizetype)> choose, QObject* parent)
{
    auto* item = new QAction(title, parent);
    // A menu cannot be a child of an action: it lives exactly as long as the item.
    auto* menu = new QMenu(title);
    QObject::connect(item, &QObject::destroyed, menu, [menu] { delete menu; });
    item->setMenu(menu);
    auto shared = std::make_shared<std::function<void(qsizetype)>>(std::move(choose));
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const bool isCurrent = i == current;
        menu->addAction(new MenuActionItem(
            titles[i], isCurrent,
            [shared, i, isCurrent] {
                if (!isCurrent)
                    (*shared)(i);
            },
            menu));
    }
    return item;
}

}  // namespace qv::detail
