// A window tab's toolbar: its fixed items, the enabling of Back, Forward, Up and the recent folders, and what its
// buttons do.
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

#include "ExplorerApp/ExplorerWindowToolbar.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerWindowTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"

namespace qv::explorerapp::test {
namespace {

using explorer::CommandID;
using explorer::OpenTarget;

QToolButton* button(ExplorerWindowController& controller, const char* identifier)
{
    return controller.toolbar()->button(QString::fromLatin1(identifier));
}

TEST(ExplorerToolbarTests, itsItemsAreFixedIconOnlyAndNamed)
{
    ExplorerWindowBench bench;
    auto controller = bench.make(bench.folder(QStringLiteral("a")));
    ExplorerWindowToolbar* toolbar = controller->toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->objectName(), QStringLiteral("explorer.toolbar"));
    EXPECT_FALSE(toolbar->isMovable());
    EXPECT_FALSE(toolbar->isFloatable());
    EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(toolbar->contextMenuPolicy(), Qt::PreventContextMenu);
    EXPECT_EQ(ExplorerWindowToolbar::itemIdentifiers(),
              (QStringList{QStringLiteral("explorer.navigationPane"), QStringLiteral("explorer.back"),
                           QStringLiteral("explorer.forward"), QStringLiteral("explorer.up"),
                           QStringLiteral("explorer.refresh"), QStringLiteral("explorer.recents"),
                           QStringLiteral("flexibleSpace"), QStringLiteral("explorer.previewPane")}));
    // The widgets stand in that order.
    QStringList order;
    for (QAction* item : toolbar->actions())
        order << toolbar->widgetForAction(item)->objectName();
    EXPECT_EQ(order, ExplorerWindowToolbar::itemIdentifiers());
    struct Case {
        const char* identifier;
        const char* titleKey;
    };
    for (const Case& c :
         {Case{"explorer.navigationPane", "explorer.menu.showNavigationPane"},
          Case{"explorer.back", "explorer.toolbar.back"}, Case{"explorer.forward", "explorer.toolbar.forward"},
          Case{"explorer.up", "explorer.toolbar.up"}, Case{"explorer.refresh", "explorer.toolbar.refresh"},
          Case{"explorer.previewPane", "explorer.menu.showPreviewPane"}}) {
        SCOPED_TRACE(c.identifier);
        QToolButton* b = button(*controller, c.identifier);
        ASSERT_NE(b, nullptr);
        const QString text = L::string(QString::fromLatin1(c.titleKey));
        EXPECT_EQ(b->accessibleName(), text);
        EXPECT_EQ(rerurToolTip(b), std::optional(text));
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }
    EXPECT_EQ(toolbar->recents()->accessibleName(), L::string(QStringLiteral("explorer.toolbar.recents")));
}

TEST(ExplorerToolbarTests, backForwardAndUpFollowTheWindowsNavigation)
{
    ExplorerWindowBench bench;
    const QString top = bench.folder(QStringLiteral("pai ç"));
    const QString child = bench.folder(QStringLiteral("pai ç/filho"));
    auto controller = bench.make(top);
    QToolButton* back = button(*controller, "explorer.back");
    QToolButton* forward = button(*controller, "explorer.forward");
    QToolButton* up = button(*controller, "explorer.up");
    // A new window has no history on either side.
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_TRUE(up->isEnabled());

    controller->open(child, OpenTarget::sameWindow);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    back->click();
    EXPECT_EQ(controller->currentFolder(), top);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(forward->isEnabled());
    forward->click();
    EXPECT_EQ(controller->currentFolder(), child);
    up->click();
    EXPECT_EQ(controller->currentFolder(), top);

    // At the root, Up goes where the navigation says (This computer, or nowhere).
    auto root = bench.make(QStringLiteral("/"));
    EXPECT_EQ(button(*root, "explorer.up")->isEnabled(), root->navigation().canGoUp());
    root->open(QString::fromLatin1(explorer::ComputerLocation::url), OpenTarget::sameWindow);
    EXPECT_EQ(button(*root, "explorer.up")->isEnabled(), root->navigation().canGoUp());
}

TEST(ExplorerToolbarTests, theRecentFoldersAreOfferedOnlyWhenThereAreAnyAndOpenInPlace)
{
    ExplorerWindowBench bench;
    const QString start = bench.folder(QStringLiteral("início"));
    // A window without a recents store has none to offer.
    auto recentsStore = std::exchange(bench.recents, nullptr);
    auto empty = bench.make(start);
    EXPECT_FALSE(empty->toolbar()->recents()->isEnabled());
    empty.reset();

    bench.recents = std::move(recentsStore);
    const QString visited = bench.folder(QStringLiteral("visitada ç\nlinha"));
    auto controller = bench.make(start);
    controller->open(visited, OpenTarget::sameWindow);
    controller->open(start, OpenTarget::sameWindow);
    RecentsToolbarItem* recents = controller->toolbar()->recents();
    ASSERT_TRUE(recents->isEnabled());
    recents->rebuildMenu();
    QAction* chosen = nullptr;
    for (QAction* item : recents->recentsMenu()->actions())
        if (item->text().contains(QStringLiteral("visitada ç")))
            chosen = item;
    ASSERT_NE(chosen, nullptr);
    Q_EMIT recents->recentsMenu()->triggered(chosen);
    EXPECT_EQ(controller->currentFolder(), visited);
    EXPECT_TRUE(bench.factory.calls.isEmpty());
    EXPECT_TRUE(controller->navigation().canGoBack());
}

TEST(ExplorerToolbarTests, thePaneTogglesAndRefreshAreTheWindowsCommands)
{
    ExplorerWindowBench bench;
    auto controller = bench.make(bench.folder(QStringLiteral("a")));
    QSignalSpy committed(controller.get(), &ExplorerWindowController::settingsCommitted);
    const explorer::ExplorerSettings before = controller->settings();
    button(*controller, "explorer.previewPane")->click();
    ASSERT_EQ(committed.size(), 1);
    EXPECT_EQ(committed[0][0].value<explorer::ExplorerSettings>().showsPreview, !before.showsPreview);
    button(*controller, "explorer.navigationPane")->click();
    ASSERT_EQ(committed.size(), 2);
    EXPECT_EQ(committed[1][0].value<explorer::ExplorerSettings>().showsTree, !before.showsTree);

    QSignalSpy refreshed(controller.get(), &ExplorerWindowController::refreshed);
    button(*controller, "explorer.refresh")->click();
    EXPECT_FALSE(refreshed.isEmpty());
    EXPECT_EQ(ExplorerWindowToolbar::command(QStringLiteral("explorer.refresh")), CommandID::refresh);
    EXPECT_EQ(ExplorerWindowToolbar::command(QStringLiteral("explorer.recents")), std::nullopt);
}

}  // namespace
}  // namespace qv::explorerapp::test
