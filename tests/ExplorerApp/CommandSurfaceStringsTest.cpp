#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerCore/RibbonTabID.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"

// Every key the command surfaces, the menus and the small bars look up, and every command's title, has wording in
// both tables, with the same placeholders.
TEST(CommandSurfaceStrings, EveryKeyHasWordingInBothTables)
{
    QStringList keys{
        "explorer.menu.emptySubmenu",      "explorer.menu.macOSOptions",
        "explorer.commandSurface.accessibility", "explorer.commandBar.accessibility",
        "explorer.commandBar.more",        "explorer.statusBar.accessibility",
        "explorer.statusBar.text",         "explorer.pickFolder.accessibility",
        "explorer.pickFolder.chosenAccessibility", "explorer.pickFolder.chosen",
        "explorer.pickFolder.cancel",      "explorer.pickFolder.select",
        "explorer.toolbar.recents",
        "explorer.ribbon.accessibility",   "explorer.ribbon.expand",
    };
    for (const auto tab : qv::allCases<qv::explorer::RibbonTabID>())
        keys.append(qv::explorer::titleKey(tab));
    for (const auto group : qv::allCases<qv::explorer::RibbonGroupID>())
        keys.append(QStringLiteral("explorer.ribbon.group.") + qv::rawString(group));
    for (const auto id : qv::allCases<qv::explorer::CommandID>())
        keys.append(qv::explorer::CommandCatalog::descriptor(id).titleKey);
    const QSet<QString> pt = qv::L::allKeys(qv::L::bundle(), QStringLiteral("pt-BR"));
    const QSet<QString> en = qv::L::allKeys(qv::L::bundle(), QStringLiteral("en"));
    for (const QString& key : keys) {
        SCOPED_TRACE(qPrintable(key));
        ASSERT_TRUE(pt.contains(key));
        ASSERT_TRUE(en.contains(key));
        const QString ptText = qv::L::string(key, QStringLiteral("pt-BR"));
        const QString enText = qv::L::string(key, QStringLiteral("en"));
        for (int n = 1; n <= 3; ++n) {
            const QString placeholder = QStringLiteral("%%1").arg(n);
            EXPECT_EQ(ptText.contains(placeholder), enText.contains(placeholder)) << n;
        }
    }
    EXPECT_TRUE(qv::L::string(QStringLiteral("explorer.pickFolder.chosen"), QStringLiteral("en")).contains(u"%1"));
}
