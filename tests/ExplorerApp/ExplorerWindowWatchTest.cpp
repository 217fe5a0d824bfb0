// A window over real folders follows what other processes do to them, through the system's folder watcher.
#include <QProcess>
#include <QSignalSpy>

#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/RenameField.h"
#include "ExplorerWindowTestSupport.h"

namespace qv::explorerapp::test {
namespace {

/// Runs a program as another process would, and waits for it to end.
void runOutside(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

bool lists(const ExplorerWindowController& window, const QString& path)
{
    return window.list()->entryIndex(path).has_value();
}

TEST(ExplorerWindowWatchTest, aRenameByAnotherProcessReloadsTheListingAndWaitsForAnInPlaceRename)
{
    ExplorerWindowBench bench;
    const QString folder = bench.folder(QStringLiteral("vigiada ç"));
    const QString first = bench.file(QStringLiteral("vigiada ç/antes.txt"));
    const QString edited = bench.file(QStringLiteral("vigiada ç/editado.txt"));
    auto window = bench.make(folder);
    ASSERT_TRUE(waitUntil([&] { return lists(*window, first) && lists(*window, edited); }));

    const QString renamed = bench.path(QStringLiteral("vigiada ç/depois\nduas linhas.txt"));
    runOutside(QStringLiteral("mv"), {first, renamed});
    ASSERT_TRUE(waitUntil([&] { return lists(*window, renamed) && !lists(*window, first); }));

    // While a name is being typed the listing stays; the reload follows the edit.
    LogCapture offscreen;
    window->window()->makeKeyAndOrderFront();
    window->list()->beginRename(*window->list()->entryIndex(edited));
    ASSERT_TRUE(window->list()->isRenaming());
    const QString third = bench.path(QStringLiteral("vigiada ç/terceiro.txt"));
    runOutside(QStringLiteral("mv"), {renamed, third});
    QSignalSpy adopted(window->list(), &ListViewController::listingAdopted);
    EXPECT_FALSE(adopted.wait(1000));
    EXPECT_TRUE(lists(*window, renamed));
    ASSERT_TRUE(window->list()->renameField());
    Q_EMIT window->list()->renameField()->cancelled();
    ASSERT_TRUE(waitUntil([&] { return lists(*window, third) && !lists(*window, renamed); }));
}

TEST(ExplorerWindowWatchTest, deletingTheShownFolderMovesTheWindowToItsParent)
{
    ExplorerWindowBench bench;
    const QString parent = bench.folder(QStringLiteral("pai"));
    const QString shown = bench.folder(QStringLiteral("pai/filho ç"));
    bench.file(QStringLiteral("pai/filho ç/dentro.txt"));
    auto window = bench.make(shown);
    ASSERT_TRUE(waitUntil([&] { return window->list()->hasLoaded(); }));
    ASSERT_EQ(window->watchedURL(), shown);

    runOutside(QStringLiteral("rm"), {QStringLiteral("-r"), shown});
    ASSERT_TRUE(waitUntil([&] { return window->currentFolder() == parent; }));
    EXPECT_EQ(window->watchedURL(), parent);
    EXPECT_FALSE(window->navigation().canGoForward());
    explorer::NavigationState history = window->navigation();
    EXPECT_EQ(history.back(), shown);
    ASSERT_TRUE(waitUntil([&] { return window->list()->currentFolder() == parent; }));
}

}  // namespace
}  // namespace qv::explorerapp::test
