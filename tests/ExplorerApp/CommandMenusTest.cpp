#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandMenus.h"
#include "ExplorerCore/CommandCatalog.h"
#include "QuorvelleCore/Foundation/L.h"

namespace {

using qv::explorer::CommandCatalog;
using qv::explorer::CommandContext;
using qv::explorer::CommandID;
using qv::explorer::CommandNode;
using qv::explorerapp::CommandActions;
namespace CommandMenus = qv::explorerapp::CommandMenus;

std::optional<CommandID> idOf(const QAction* item)
{
    if (item->data().metaType() != QMetaType::fromType<CommandID>())
        return std::nullopt;
    return item->data().value<CommandID>();
}

QMenu* submenuOf(QMenu* menu, CommandID head)
{
    for (QAction* item : menu->actions())
        if (item->menu() && idOf(item) == head)
            return item->menu();
    return nullptr;
}

class CommandMenusTest : public ::testing::Test {
protected:
    QWidget owner;
    CommandActions actions;
};

TEST_F(CommandMenusTest, makeUsesTheWindowsActionsAndGivesHeadsTheirSubmenus)
{
    const QList<CommandNode> nodes{
        CommandNode::command(CommandID::copy),
        CommandNode::separator(),
        CommandNode::command(CommandID::moveTo),
        CommandNode::menu(CommandID::view, CommandCatalog::viewModes()),
    };
    QMenu* menu = CommandMenus::make(nodes, actions, &owner);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], actions.action(CommandID::copy));
    EXPECT_TRUE(items[1]->isSeparator());
    // A dynamic head: an empty submenu, filled when it opens.
    ASSERT_NE(items[2]->menu(), nullptr);
    EXPECT_EQ(idOf(items[2]), CommandID::moveTo);
    EXPECT_TRUE(items[2]->menu()->actions().isEmpty());
    EXPECT_EQ(items[2]->text(), qv::L::string(CommandCatalog::descriptor(CommandID::moveTo).titleKey));
    ASSERT_NE(items[3]->menu(), nullptr);
    EXPECT_EQ(idOf(items[3]), CommandID::view);
    EXPECT_EQ(items[3]->menu()->actions().first(), actions.action(CommandID::viewSmallIcons));
}

TEST_F(CommandMenusTest, refreshWritesOnlyTheTopLevelFromTheContext)
{
    QMenu* menu = CommandMenus::make(
        {CommandNode::command(CommandID::copy), CommandNode::command(CommandID::viewDetails),
         CommandNode::menu(CommandID::more, {CommandNode::command(CommandID::cut)})},
        actions, &owner);
    const CommandContext context = CommandContext::neutral(QStringLiteral("/tmp"));
    ASSERT_FALSE(CommandCatalog::isEnabled(CommandID::copy, context));
    ASSERT_FALSE(CommandCatalog::isEnabled(CommandID::cut, context));
    ASSERT_EQ(CommandCatalog::state(CommandID::viewDetails, context), qv::explorer::CommandState::on);

    CommandMenus::refresh(menu, context);
    EXPECT_FALSE(actions.action(CommandID::copy)->isEnabled());
    EXPECT_TRUE(actions.action(CommandID::viewDetails)->isChecked());
    // The submenu refreshes itself when it opens.
    EXPECT_TRUE(actions.action(CommandID::cut)->isEnabled());
    CommandMenus::refresh(submenuOf(menu, CommandID::more), context);
    EXPECT_FALSE(actions.action(CommandID::cut)->isEnabled());
}

TEST_F(CommandMenusTest, dynamicHeadNamesOnlyTheHeadsFilledWhenTheyOpen)
{
    QMenu* menu = CommandMenus::make(
        {CommandNode::command(CommandID::moveTo), CommandNode::command(CommandID::openWith),
         CommandNode::menu(CommandID::view, {CommandNode::command(CommandID::viewList)})},
        actions, &owner);
    EXPECT_EQ(CommandMenus::dynamicHead(submenuOf(menu, CommandID::moveTo)), CommandID::moveTo);
    EXPECT_EQ(CommandMenus::dynamicHead(submenuOf(menu, CommandID::openWith)), CommandID::openWith);
    EXPECT_EQ(CommandMenus::dynamicHead(submenuOf(menu, CommandID::view)), std::nullopt);
    EXPECT_EQ(CommandMenus::dynamicHead(menu), std::nullopt);
}

TEST_F(CommandMenusTest, fillMovesTheItemsOrShowsOneDisabledEmptyItem)
{
    QMenu* menu = CommandMenus::make({CommandNode::command(CommandID::copyTo)}, actions, &owner);
    QMenu* target = submenuOf(menu, CommandID::copyTo);
    ASSERT_NE(target, nullptr);

    auto* source = new QMenu;
    const QStringList names{QStringLiteral("Área de trabalho"), QStringLiteral("Documentos"),
                            QStringLiteral("nome\ncom quebra")};
    for (const QString& name : names)
        source->addAction(name);
    CommandMenus::fill(target, source);
    EXPECT_TRUE(source->actions().isEmpty());
    delete source;
    QStringList texts;
    for (const QAction* item : target->actions())
        texts << item->text();
    EXPECT_EQ(texts, names);

    for (QMenu* empty : {static_cast<QMenu*>(nullptr), new QMenu}) {
        CommandMenus::fill(target, empty);
        ASSERT_EQ(target->actions().size(), 1);
        EXPECT_FALSE(target->actions().first()->isEnabled());
        EXPECT_EQ(target->actions().first()->text(), qv::L::string(QStringLiteral("explorer.menu.emptySubmenu")));
        delete empty;
    }
}

TEST_F(CommandMenusTest, aHeadTitleEndsWithTheChevronsSpaceAndGreysWhenDisabled)
{
    QFont font;
    font.setPointSizeF(11);
    const auto enabled = CommandMenus::headTitle(QStringLiteral("Ordenar"), font, true);
    const auto disabled = CommandMenus::headTitle(QStringLiteral("Ordenar"), font, false);
    EXPECT_EQ(enabled.text, QStringLiteral("Ordenar "));
    EXPECT_DOUBLE_EQ(enabled.chevronPointSize, 7.7);
    EXPECT_NE(enabled.titleColour, disabled.titleColour);
    EXPECT_EQ(disabled.titleColour, disabled.chevronColour);
}

}  // namespace
