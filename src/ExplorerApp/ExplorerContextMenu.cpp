#include "ExplorerApp/ExplorerContextMenu.h"

#include <QAccessible>
#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "ExplorerCore/CommandCatalog.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp::ExplorerContextMenu {

using explorer::CommandCatalog;
using explorer::CommandID;
using C = explorer::CommandID;

const QSet<CommandID>& heads()
{
    static const QSet<CommandID> ids{C::optimizeFolder, C::view, C::sort, C::groupBy, C::quickActions, C::services};
    return ids;
}

const QList<CommandID>& systemOptions()
{
    static const QList<CommandID> ids{C::quickActions, C::services, C::quickLook};
    return ids;
}

const QList<QList<CommandID>>& groups()
{
    static const QList<QList<CommandID>> table{
        {C::restoreFromTrash},
        {C::view, C::sort, C::groupBy, C::refresh},
        {C::open, C::openWith, C::play, C::rotateLeft, C::rotateRight, C::setAsWallpaper, C::openNewTab,
         C::openNewWindow, C::openInTerminal},
        {C::eject},
        {C::cut, C::copy, C::paste},
        {C::createShortcut, C::delete_, C::rename},
        {C::new_},
        {C::compress, C::copyPath, C::copyContents, C::share, C::addFavorite, C::removeFavorite},
        systemOptions(),
        {C::emptyTrash},
        {C::optimizeFolder},
        {C::properties},
    };
    return table;
}

namespace {

// Marks the items this layout made: those of supplied submenus answer for themselves.
constexpr char kOwnItem[] = "explorer.contextItem";

QString title(CommandID id)
{
    return L::string(CommandCatalog::descriptor(id).titleKey);
}

QMenu* newSubmenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (const CommandID id : explorer::CommandNode::commandIDs(CommandCatalog::newMenu())) {
        QAction* item = menu->addAction(title(id));
        item->setObjectName(rawString(id));
        item->setData(QVariant::fromValue(id));
        item->setProperty(kOwnItem, true);
    }
    return menu;
}

}  // namespace

std::unique_ptr<QMenu> build(Request request, std::function<void(CommandID)> choose, QWidget* parent)
{
    QSet<CommandID> visible(request.commands.cbegin(), request.commands.cend());
    visible -= request.hidden;
    for (const CommandID head : heads())
        if (!request.submenus.value(head))
            visible.remove(head);

    auto menu = std::make_unique<QMenu>(parent);
    menu->setObjectName(QStringLiteral("explorerContextMenu"));
    // Supplied menus belong to the built one from here on, used or not.
    for (QMenu* sub : std::as_const(request.submenus))
        if (sub)
            sub->setParent(menu.get(), sub->windowFlags());
    if (visible.isEmpty())
        return nullptr;
    if (visible.contains(C::new_) && !request.submenus.value(C::new_))
        request.submenus.insert(C::new_, newSubmenu(menu.get()));

    const auto addItem = [&](QMenu* into, CommandID id) {
        QAction* item = nullptr;
        if (QMenu* sub = request.submenus.value(id)) {
            sub->setTitle(title(id));
            item = into->addMenu(sub);
        } else {
            QString text = title(id);
            if (id == C::delete_)
                text += u'\t' + QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText);
            item = into->addAction(text);
            item->setProperty(kOwnItem, true);
        }
        item->setEnabled(!request.disabled.contains(id));
        item->setObjectName(rawString(id));
        item->setData(QVariant::fromValue(id));
    };

    for (const QList<CommandID>& group : groups()) {
        QList<CommandID> shown;
        for (const CommandID id : group)
            if (visible.contains(id))
                shown << id;
        if (shown.isEmpty())
            continue;
        if (!menu->actions().isEmpty())
            menu->addSeparator();
        if (group == systemOptions()) {
            auto* options = new QMenu(L::string(QStringLiteral("explorer.menu.macOSOptions")), menu.get());
            options->setObjectName(QStringLiteral("macOSOptions"));
            for (const CommandID id : shown)
                addItem(options, id);
            menu->addMenu(options)->setObjectName(QStringLiteral("macOSOptions"));
        } else {
            for (const CommandID id : shown)
                addItem(menu.get(), id);
        }
    }
    if (menu->actions().isEmpty())
        return nullptr;

    QObject::connect(menu.get(), &QMenu::triggered, menu.get(), [choose = std::move(choose)](QAction* item) {
        if (choose && item->property(kOwnItem).toBool())
            choose(item->data().value<CommandID>());
    });
    return menu;
}

QAction* addLater(QMenu& menu, CommandID id)
{
    const QList<QList<CommandID>>& table = groups();
    const auto groupOf = [&](const QAction* item) -> qsizetype {
        if (item->objectName() == QStringLiteral("macOSOptions"))
            return table.indexOf(systemOptions());
        if (item->data().metaType() != QMetaType::fromType<CommandID>())
            return -1;
        const CommandID command = item->data().value<CommandID>();
        for (qsizetype g = 0; g < table.size(); ++g)
            if (table[g].contains(command))
                return g;
        return -1;
    };
    qsizetype group = -1;
    for (qsizetype g = 0; g < table.size() && group < 0; ++g)
        if (table[g].contains(id))
            group = g;
    if (group < 0)
        return nullptr;
    const QList<QAction*> items = menu.actions();
    QAction* next = nullptr;
    for (QAction* item : items) {
        if (item->isSeparator())
            continue;
        if (item->data().metaType() == QMetaType::fromType<CommandID>() && item->data().value<CommandID>() == id)
            return nullptr;
        if (!next && groupOf(item) > group)
            next = item;
    }
    auto* added = new QAction(title(id), &menu);
    added->setObjectName(rawString(id));
    added->setData(QVariant::fromValue(id));
    added->setProperty(kOwnItem, true);
    const qsizetype at = next ? items.indexOf(next) : items.size();
    auto* separator = new QAction(&menu);
    separator->setSeparator(true);
    if (at == 0) {
        // First of all: the separator goes between it and the group that was first.
        menu.insertAction(next, added);
        menu.insertAction(next, separator);
    } else if (next) {
        // The separator before the later group stays before it; another opens this one.
        QAction* before = items.at(at - 1)->isSeparator() ? items.at(at - 1) : next;
        menu.insertAction(before, separator);
        menu.insertAction(before, added);
    } else {
        menu.addAction(separator);
        menu.addAction(added);
    }
    return added;
}

void announceAdded(QMenu& menu, QAction* item)
{
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&menu))
        if (QAccessibleInterface* added = list->child(int(menu.actions().indexOf(item)))) {
            QAccessibleEvent created(added, QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&created);
        }
}

}  // namespace qv::explorerapp::ExplorerContextMenu
