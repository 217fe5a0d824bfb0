// qvctl explorer menu-keys and menu-layout: the key equivalents of the command menus and the context menus' layout.
//
//   qvctl explorer menu-keys COMMAND [--primary control|command] [--twins RULE]
//        the key sequences a menu item of the command shows and answers, one per line in Qt's portable form, the
//        shown one first; "none" when there is none. Default: the policy of the default suite preferences.
//   qvctl explorer menu-layout --commands ID,... [--submenus ID,...] [--disabled ID,...] [--hidden ID,...]
//        the laid-out context menu, one line per item: "-" for a separator, a command's id, submenu items indented
//        by two spaces, a supplied submenu standing for itself with the one item "(supplied)", the key a menu shows
//        in brackets and "(disabled)" after a disabled item; "no menu" when nothing is left to show.
// Bad arguments: a message and exit 2.

#include <QAction>
#include <QMenu>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerApp/CommandMenuKeys.h"
#include "ExplorerApp/ExplorerContextMenu.h"
#include "ExplorerVerbs.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using qv::explorer::CommandID;
using qv::explorerapp::CommandMenuKeys;

QList<CommandID> commandList(const QString& text)
{
    QList<CommandID> ids;
    for (const QString& name : text.split(u',', Qt::SkipEmptyParts)) {
        const auto id = qv::enumFromString<CommandID>(name);
        if (!id)
            bad(QStringLiteral("unknown command %1").arg(name));
        ids << *id;
    }
    return ids;
}

int explorerMenuKeys(const QStringList& given)
{
    QStringList args = given;
    CommandMenuKeys keys = CommandMenuKeys::defaultKeys();
    if (const auto primary = takeOptionValue(args, "--primary")) {
        if (*primary == u"command")
            keys.policy.primary = qv::ModifierCombo::command;
        else if (*primary == u"control")
            keys.policy.primary = qv::ModifierCombo::control;
        else
            bad(QStringLiteral("unknown primary modifier %1").arg(*primary));
    }
    if (const auto twins = takeOptionValue(args, "--twins")) {
        const auto rule = qv::enumFromString<qv::TwinRule>(*twins);
        if (!rule)
            bad(QStringLiteral("unknown twin rule %1").arg(*twins));
        keys.policy.twins = *rule;
    }
    if (args.size() != 1)
        return wrongLine();
    const auto id = qv::enumFromString<CommandID>(args[0]);
    if (!id)
        bad(QStringLiteral("unknown command %1").arg(args[0]));
    const QList<QKeySequence> sequences = keys.keySequences(*id);
    if (sequences.isEmpty())
        out(QStringLiteral("none"));
    for (const QKeySequence& sequence : sequences)
        out(sequence.toString(QKeySequence::PortableText));
    return 0;
}

}  // namespace

void printMenu(const QMenu* menu, const QString& indent)
{
    for (const QAction* item : menu->actions()) {
        if (item->isSeparator()) {
            out(indent + u'-');
            continue;
        }
        QString line = indent + (item->objectName().isEmpty() ? item->text() : item->objectName());
        if (const qsizetype tab = item->text().indexOf(u'\t'); tab >= 0)
            line += QStringLiteral(" [%1]").arg(item->text().mid(tab + 1));
        if (!item->isEnabled())
            line += QStringLiteral(" (disabled)");
        out(line);
        if (item->menu())
            printMenu(item->menu(), indent + QStringLiteral("  "));
    }
}

namespace {

int explorerMenuLayout(const QStringList& given)
{
    QStringList args = given;
    const auto commands = takeOptionValue(args, "--commands");
    const auto submenus = takeOptionValue(args, "--submenus");
    const auto disabled = takeOptionValue(args, "--disabled");
    const auto hidden = takeOptionValue(args, "--hidden");
    if (!commands || !args.isEmpty())
        return wrongLine();
    qv::explorerapp::ExplorerContextMenu::Request request;
    request.commands = commandList(*commands);
    for (const CommandID id : commandList(submenus.value_or(QString()))) {
        auto* stand = new QMenu;
        stand->addAction(QStringLiteral("(supplied)"));
        request.submenus.insert(id, stand);
    }
    for (const CommandID id : commandList(disabled.value_or(QString())))
        request.disabled.insert(id);
    for (const CommandID id : commandList(hidden.value_or(QString())))
        request.hidden.insert(id);
    const std::unique_ptr<QMenu> menu = qv::explorerapp::ExplorerContextMenu::build(request, {});
    if (!menu) {
        out(QStringLiteral("no menu"));
        return 0;
    }
    printMenu(menu.get(), {});
    return 0;
}

const Verb kExplorerCommandMenuVerbs[] = {
    {"menu-keys", "COMMAND [--primary control|command] [--twins RULE]   the menu item's key sequences, shown first",
     explorerMenuKeys},
    {"menu-layout",
     "--commands ID,... [--submenus ID,...] [--disabled ID,...] [--hidden ID,...]   the laid-out context menu",
     explorerMenuLayout},
};

}  // namespace

VerbTable explorerCommandMenuVerbs()
{
    return kExplorerCommandMenuVerbs;
}

}  // namespace qvctl
