#include <optional>

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "ExplorerApp/ExplorerContextMenu.h"
#include "ExplorerApp/UndecidedEjectMenu.h"

namespace {

using qv::explorer::CommandID;
using qv::explorerapp::UndecidedEjectMenu;
namespace ExplorerContextMenu = qv::explorerapp::ExplorerContextMenu;

QStringList items(const QMenu& menu)
{
    QStringList out;
    for (const QAction* item : menu.actions())
        out << (item->isSeparator() ? QStringLiteral("-") : item->objectName());
    return out;
}

// A volume's menu opened before the window knew whether the volume can be ejected: each answer after it decides
// whether Eject joins the menu, once, in its place, and whether the menu is still waited on.
TEST(UndecidedEjectMenuTest, anAnswerWhileTheMenuIsOpenDecidesEject)
{
    const QString volume = QStringLiteral("/mnt/PEN ção");
    struct Case {
        const char* name;
        std::optional<bool> answer;
        bool hidden;
        bool menuClosed;
        QStringList expected;
        bool stillWatching;
    };
    const QStringList built{QStringLiteral("open"), QStringLiteral("-"), QStringLiteral("properties")};
    const Case cases[] = {
        {"still finding out", std::nullopt, false, false, built, true},
        {"not ejectable", false, false, false, built, false},
        {"ejectable",
         true,
         false,
         false,
         {QStringLiteral("open"), QStringLiteral("-"), QStringLiteral("eject"), QStringLiteral("-"),
          QStringLiteral("properties")},
         false},
        {"ejectable but the window hides Eject", true, true, false, built, false},
        {"ejectable after the menu closed", true, false, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExplorerContextMenu::Request request;
        request.commands = {CommandID::open, CommandID::properties};
        QList<CommandID> chosen;
        std::unique_ptr<QMenu> menu = ExplorerContextMenu::build(request, [&chosen](CommandID id) { chosen << id; });
        ASSERT_NE(menu, nullptr);
        UndecidedEjectMenu undecided;
        undecided.watch(menu.get(), volume);
        if (c.menuClosed)
            menu.reset();
        QStringList asked;
        QAction* eject = undecided.answered(
            [&](const QString& path) {
                asked << path;
                return c.answer;
            },
            c.hidden);
        EXPECT_EQ(undecided.isWatching(), c.stillWatching);
        if (!menu) {
            EXPECT_EQ(eject, nullptr);
            EXPECT_TRUE(asked.isEmpty()) << "a closed menu asks nothing";
            continue;
        }
        EXPECT_EQ(asked, QStringList{volume});
        EXPECT_EQ(items(*menu), c.expected);
        EXPECT_EQ(eject != nullptr, c.expected.contains(QStringLiteral("eject")));
        // A later answer adds nothing more.
        EXPECT_EQ(undecided.answered([](const QString&) { return std::optional(true); }, false) != nullptr,
                  c.stillWatching);
        if (!eject)
            continue;
        eject->trigger();
        EXPECT_EQ(chosen, QList<CommandID>{CommandID::eject});
    }
}

}  // namespace
