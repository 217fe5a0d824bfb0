#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ExplorerApp/RecentsToolbarItem.h"

namespace {

using qv::explorerapp::RecentsToolbarItem;
using Entry = RecentsToolbarItem::Entry;

TEST(RecentsToolbarItemTest, enabledOnlyWhenThereAreRecents)
{
    RecentsToolbarItem item(QStringLiteral("Recentes"));
    EXPECT_FALSE(item.isEnabled());
    bool has = false;
    item.setHasRecents([&has] { return has; });
    item.validate();
    EXPECT_FALSE(item.isEnabled());
    has = true;
    item.validate();
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(item.objectName(), QStringLiteral("explorer.recents"));
    EXPECT_EQ(item.accessibleName(), QStringLiteral("Recentes"));
    // Without entries the menu opens empty.
    item.rebuildMenu();
    EXPECT_TRUE(item.recentsMenu()->actions().isEmpty());
}

TEST(RecentsToolbarItemTest, eachOpeningListsTheFoldersAskedForThenAndAChoiceOpensItsOwn)
{
    RecentsToolbarItem item(QStringLiteral("Recentes"));
    QList<Entry> entries{{QStringLiteral("Fotos"), QStringLiteral("/home/ana/Fotos")},
                         {QStringLiteral("Fotos"), QStringLiteral("/mnt/backup/Fotos")},
                         {QStringLiteral("A & B"), QStringLiteral("/tmp/a\nb")}};
    item.setRecentFolders([&entries] { return entries; });
    QSignalSpy opened(&item, &RecentsToolbarItem::openFolder);

    Q_EMIT item.recentsMenu()->aboutToShow();
    QList<QAction*> items = item.recentsMenu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), items[1]->text());
    EXPECT_EQ(items[2]->text(), QStringLiteral("A && B"));
    items[1]->trigger();
    items[2]->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0][0].toString(), QStringLiteral("/mnt/backup/Fotos"));
    EXPECT_EQ(opened[1][0].toString(), QStringLiteral("/tmp/a\nb"));

    entries.prepend({QStringLiteral("Novo"), QStringLiteral("/novo")});
    Q_EMIT item.recentsMenu()->aboutToShow();
    items = item.recentsMenu()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Novo"));

    // An item that is not a folder's opens nothing.
    item.recentsMenu()->addAction(QStringLiteral("outro"))->trigger();
    EXPECT_EQ(opened.size(), 2);
}

}  // namespace
