// Journeys through symbolic links: the built explorer driven with the pointer and the keyboard, its window read
// through the accessibility bus.
#include <unistd.h>

#include <QDir>

#include "ExplorerJourneySupport.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {
namespace {

using qv::test::Accessible;

using ExplorerLinkJourney = test::ExplorerJourney;

// A user double-clicks a symbolic link to a folder, in the details list and then in the icon grid: each time the
// window opens the folder the link names.
TEST_F(ExplorerLinkJourney, doubleClickingALinkToAFolderOpensTheFolderInTheListAndTheGrid)
{
    const QString target = QStringLiteral("Pasta alvo ç");
    const QString link = QStringLiteral("ligação para pasta");
    const QDir home(journey.home());
    ASSERT_TRUE(home.mkpath(target + u"/dentro"));
    ASSERT_TRUE(home.mkpath(QStringLiteral("atalhos")));
    ASSERT_EQ(::symlink(FileNameCodec::encode(QString(u"../" + target)).constData(),
                        FileNameCodec::encode(home.filePath(QString(u"atalhos/"_qs + link))).constData()),
              0);
    open(home.filePath(u"atalhos"_qs), QStringLiteral("atalhos"));
    if (HasFatalFailure())
        return;

    // The details list: the link's row.
    const Accessible row = listed(link);
    ASSERT_FALSE(row.isNull()) << journey.describe();
    journey.display().doubleClick(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return window.name() == target; })) << journey.describe();

    // Back, and the icon grid: its items are painted, not accessible; the folder's one item is the first, at the
    // grid's inset of 8 in a large icons' cell of 128 by 104.
    ASSERT_TRUE(journey.display().keys(QStringLiteral("alt+Left")));
    ASSERT_TRUE(journey.waitFor([&] { return window.name() == u"atalhos"; })) << journey.describe();
    const Accessible icons = journey.waitFor(
        window, [](const Accessible& a) { return a.name() == L::text("explorer.menu.viewLargeIcons"); });
    ASSERT_FALSE(icons.isNull()) << journey.describe();
    journey.display().click(icons.center());
    // The grid takes the list's name; the table, which has it too, is hidden now.
    const Accessible grid = journey.waitFor(window, [](const Accessible& a) {
        return a.name() == L::text("explorer.list.accessibleName") && a.has(qv::test::AccessibleState::showing);
    });
    ASSERT_FALSE(grid.isNull()) << journey.describe();
    journey.display().doubleClick(grid.extents().topLeft() + QPoint(8 + 64, 8 + 52));
    ASSERT_TRUE(journey.waitFor([&] { return window.name() == target; })) << journey.describe();
}

}  // namespace
}  // namespace qv::explorerapp
