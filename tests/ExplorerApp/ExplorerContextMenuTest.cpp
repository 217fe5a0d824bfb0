#include <QAction>
#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

#include "ExplorerApp/ExplorerContextMenu.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"

namespace {

using qv::explorer::CommandID;
namespace ExplorerContextMenu = qv::explorerapp::ExplorerContextMenu;
using Request = ExplorerContextMenu::Request;

// One line per item: "-", the command's id (children indented), "[key]" and "(disabled)".
QStringList lines(const QMenu* menu, const QString& indent = {})
{
    QStringList out;
    for (const QAction* item : menu->actions()) {
        if (item->isSeparator()) {
            out << indent + u'-';
            continue;
        }
        QString line = indent + item->objectName();
        if (const qsizetype tab = item->text().indexOf(u'\t'); tab >= 0)
            line += QStringLiteral(" [%1]").arg(item->text().mid(tab + 1));
        if (!item->isEnabled())
            line += QStringLiteral(" (disabled)");
        out << line;
        if (item->menu())
            out << lines(item->menu(), indent + QStringLiteral("  "));
    }
    return out;
}

QMenu* supplied(const QString& item)
{
    auto* menu = new QMenu;
    menu->addAction(item)->setObjectName(item);
    return menu;
}

struct LayoutCase {
    const char* name;
    QList<CommandID> commands;
    QList<CommandID> submenus;
    QSet<CommandID> hidden;
    QSet<CommandID> disabled;
    QStringList expected;
};

TEST(ExplorerContextMenuTest, groupsOrderSeparatorsAndHeads)
{
    const QString del = QStringLiteral("delete [%1]").arg(QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText));
    const LayoutCase cases[] = {
        {"any order in, the fixed order out",
         {CommandID::paste, CommandID::open, CommandID::view},
         {CommandID::view},
         {},
         {},
         {"view", "  supplied", "-", "open", "-", "paste"}},
        {"a head without its submenu is dropped",
         {CommandID::paste, CommandID::open, CommandID::view},
         {},
         {},
         {},
         {"open", "-", "paste"}},
        {"only the empty trash, disabled", {CommandID::emptyTrash}, {}, {}, {CommandID::emptyTrash},
         {"emptyTrash (disabled)"}},
        {"the system options' submenu after group 8 and before the empty trash",
         {CommandID::emptyTrash, CommandID::quickLook, CommandID::services, CommandID::quickActions,
          CommandID::copyPath},
         {CommandID::quickActions},
         {},
         {},
         {"copyPath", "-", "macOSOptions", "  quickActions", "    supplied", "  quickLook", "-", "emptyTrash"}},
        {"new without a supplied submenu gets the New submenu",
         {CommandID::new_, CommandID::delete_, CommandID::rename, CommandID::properties},
         {},
         {},
         {},
         {"rename", "-", "new", "  newFolder", "  newShortcut", "  newTextDocument", "  newImage", "-",
          "properties"}},
        {"hidden commands and commands outside the layout never show",
         {CommandID::cut, CommandID::copy, CommandID::selectAll, CommandID::zoomIn},
         {},
         {CommandID::cut},
         {},
         {"copy"}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Request request{c.commands, c.hidden, {}, c.disabled};
        for (const CommandID id : c.submenus)
            request.submenus.insert(id, supplied(QStringLiteral("supplied")));
        const std::unique_ptr<QMenu> menu = ExplorerContextMenu::build(request, {});
        ASSERT_NE(menu, nullptr);
        QStringList expected = c.expected;
        if (c.commands.contains(CommandID::delete_) && !c.hidden.contains(CommandID::delete_))
            expected.insert(expected.indexOf(QStringLiteral("rename")), del);
        EXPECT_EQ(lines(menu.get()), expected);
    }
}

TEST(ExplorerContextMenuTest, aSuppliedNewSubmenuStaysAndOnlyDeleteShowsAKey)
{
    Request request;
    request.commands = {CommandID::new_, CommandID::cut, CommandID::copy, CommandID::delete_, CommandID::refresh};
    request.submenus.insert(CommandID::new_, supplied(QStringLiteral("mine")));
    const std::unique_ptr<QMenu> menu = ExplorerContextMenu::build(request, {});
    ASSERT_NE(menu, nullptr);
    const QStringList shown = lines(menu.get());
    EXPECT_TRUE(shown.contains(QStringLiteral("  mine")));
    EXPECT_FALSE(shown.contains(QStringLiteral("  newFolder")));
    for (const QAction* item : menu->actions()) {
        EXPECT_TRUE(item->shortcut().isEmpty()) << item->objectName().toStdString();
        EXPECT_EQ(item->text().contains(u'\t'), item->objectName() == QStringLiteral("delete"))
            << item->objectName().toStdString();
    }
}

TEST(ExplorerContextMenuTest, everythingHiddenGivesNoMenuAndFreesTheSuppliedOnes)
{
    Request request;
    request.commands = {CommandID::open, CommandID::view};
    request.hidden = {CommandID::open, CommandID::view};
    QPointer<QMenu> view = supplied(QStringLiteral("x"));
    request.submenus.insert(CommandID::view, view);
    EXPECT_EQ(ExplorerContextMenu::build(request, {}), nullptr);
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(ExplorerContextMenu::build({}, {}), nullptr);
}

TEST(ExplorerContextMenuTest, aChosenItemReportsItsCommandButASuppliedItemDoesNot)
{
    Request request;
    request.commands = {CommandID::open, CommandID::view};
    request.submenus.insert(CommandID::view, supplied(QStringLiteral("mode")));
    QList<CommandID> chosen;
    const std::unique_ptr<QMenu> menu =
        ExplorerContextMenu::build(request, [&chosen](CommandID id) { chosen << id; });
    ASSERT_NE(menu, nullptr);
    for (QAction* item : menu->actions())
        if (item->objectName() == QStringLiteral("open"))
            item->trigger();
    QMenu* view = menu->findChild<QMenu*>();
    ASSERT_NE(view, nullptr);
    view->actions().first()->trigger();
    EXPECT_EQ(chosen, QList<CommandID>{CommandID::open});
}

// A command found to apply while the menu is open takes its group's place, with the separators the built menu
// would have had, and reports itself when chosen; one shown already is not added twice.
TEST(ExplorerContextMenuTest, aCommandAddedLaterTakesItsGroupsPlace)
{
    struct Case {
        const char* name;
        QList<CommandID> commands;
        QStringList expected;
        bool added;
    };
    const Case cases[] = {
        {"between two groups", {CommandID::open, CommandID::properties}, {"open", "-", "eject", "-", "properties"},
         true},
        {"first of all", {CommandID::copy, CommandID::properties}, {"eject", "-", "copy", "-", "properties"}, true},
        {"last of all", {CommandID::open}, {"open", "-", "eject"}, true},
        {"before the system options' submenu", {CommandID::quickLook},
         {"eject", "-", "macOSOptions", "  quickLook"}, true},
        {"shown already", {CommandID::open, CommandID::eject}, {"open", "-", "eject"}, false},
    };
    for (const Case& c : cases) {
        Request request;
        request.commands = c.commands;
        QList<CommandID> chosen;
        const std::unique_ptr<QMenu> menu =
            ExplorerContextMenu::build(request, [&chosen](CommandID id) { chosen << id; });
        ASSERT_NE(menu, nullptr) << c.name;
        QAction* eject = ExplorerContextMenu::addLater(*menu, CommandID::eject);
        EXPECT_EQ(eject != nullptr, c.added) << c.name;
        EXPECT_EQ(lines(menu.get()), c.expected) << c.name;
        if (!eject)
            continue;
        eject->trigger();
        EXPECT_EQ(chosen, QList<CommandID>{CommandID::eject}) << c.name;
    }
}

}  // namespace
