#include "ExplorerApp/CommandMenus.h"

#include <QAction>
#include <QFont>
#include <QMenu>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerCore/CommandCatalog.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::explorerapp::CommandMenus {

using explorer::CommandCatalog;
using explorer::CommandID;
using explorer::CommandNode;
using ui::SystemColor;
using ui::SystemPalette;

namespace {

QString title(CommandID id)
{
    return L::string(CommandCatalog::descriptor(id).titleKey);
}

QMenu* emptyMenu(const QString& text, CommandID id, QWidget* parent, const AboutToShow& aboutToShow)
{
    auto* menu = new QMenu(text, parent);
    menu->setObjectName(QStringLiteral("menu.") + rawString(id));
    menu->menuAction()->setData(QVariant::fromValue(id));
    if (aboutToShow)
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, aboutToShow] { aboutToShow(menu); });
    return menu;
}

std::optional<CommandID> commandOf(const QAction* action)
{
    const QVariant data = action->data();
    if (data.metaType() != QMetaType::fromType<CommandID>())
        return std::nullopt;
    return data.value<CommandID>();
}

}  // namespace

QMenu* make(const QList<CommandNode>& nodes, const CommandActions& actions, QWidget* parent,
            const AboutToShow& aboutToShow)
{
    auto* menu = new QMenu(parent);
    if (aboutToShow)
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, aboutToShow] { aboutToShow(menu); });
    for (const CommandNode& node : nodes) {
        if (node.isSeparator()) {
            menu->addSeparator();
        } else if (node.isCommand() && CommandCatalog::dynamicHeads().contains(node.id)) {
            menu->addMenu(emptyMenu(title(node.id), node.id, menu, aboutToShow));
        } else if (node.isCommand()) {
            menu->addAction(actions.action(node.id));
        } else {
            QMenu* sub = make(node.children, actions, menu, aboutToShow);
            sub->setTitle(title(node.id));
            sub->setObjectName(QStringLiteral("menu.") + rawString(node.id));
            sub->menuAction()->setData(QVariant::fromValue(node.id));
            menu->addMenu(sub);
        }
    }
    return menu;
}

void refresh(QMenu* menu, const explorer::CommandContext& context)
{
    for (QAction* item : menu->actions()) {
        const std::optional<CommandID> id = commandOf(item);
        if (!id)
            continue;
        const bool enabled = CommandCatalog::isEnabled(*id, context);
        if (item->isEnabled() != enabled)
            item->setEnabled(enabled);
        if (item->isCheckable()) {
            const bool on = CommandCatalog::state(*id, context) == explorer::CommandState::on;
            if (item->isChecked() != on)
                item->setChecked(on);
        }
    }
}

std::optional<CommandID> dynamicHead(const QMenu* menu)
{
    for (QObject* owner : menu->menuAction()->associatedObjects()) {
        const auto* super = qobject_cast<const QMenu*>(owner);
        if (!super)
            continue;
        for (const QAction* item : super->actions()) {
            if (item->menu() != menu)
                continue;
            const std::optional<CommandID> id = commandOf(item);
            if (id && CommandCatalog::dynamicHeads().contains(*id))
                return id;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void fill(QMenu* target, QMenu* source)
{
    target->clear();
    const QList<QAction*> items = source ? source->actions() : QList<QAction*>{};
    if (items.isEmpty()) {
        QAction* empty = target->addAction(L::string(QStringLiteral("explorer.menu.emptySubmenu")));
        empty->setObjectName(QStringLiteral("emptySubmenu"));
        empty->setEnabled(false);
        return;
    }
    for (QAction* item : items) {
        source->removeAction(item);
        // An item the source owned would go with it.
        if (item->parent() == source)
            item->setParent(target);
        if (QMenu* sub = item->menu(); sub && sub->parent() == source)
            sub->setParent(target, sub->windowFlags());
        target->addAction(item);
    }
}

HeadTitle headTitle(const QString& text, const QFont& font, bool enabled)
{
    const QColor disabled = SystemPalette::color(SystemColor::disabledControlText);
    return {text + u' ', enabled ? SystemPalette::color(SystemColor::label) : disabled,
            enabled ? SystemPalette::color(SystemColor::secondaryLabel) : disabled, 0.7 * font.pointSizeF()};
}

}  // namespace qv::explorerapp::CommandMenus
