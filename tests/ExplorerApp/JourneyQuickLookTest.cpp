// Journeys to Quick Look: the built explorer driven with the pointer and the keyboard, its windows read through the
// accessibility bus.
#include <QFile>

#include "ExplorerJourneySupport.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {
namespace {

using qv::test::Accessible;

using ExplorerQuickLookJourney = test::ExplorerJourney;

// A user selects a file and presses Space: the Quick Look panel opens over the window, centred on it, not in a
// corner of the screen.
TEST_F(ExplorerQuickLookJourney, spaceOpensThePanelOverTheWindow)
{
    selectNewFile(QStringLiteral("lembrete ç.txt"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(journey.display().keys(QStringLiteral("space")));

    const Accessible panel = journey.waitForWindow(L::text("explorer.preview.panel.accessible"));
    ASSERT_FALSE(panel.isNull()) << journey.describe();
    QRect shown;
    QRect over;
    // Both have the window manager's same frame, so centred frames have centred insides.
    const bool centred = journey.waitFor([&] {
        shown = panel.extents();
        over = window.extents();
        return !shown.isEmpty() && (shown.center() - over.center()).manhattanLength() <= 8;
    });
    EXPECT_TRUE(centred) << "panel at " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                         << shown.height() << ", window at " << over.x() << "," << over.y() << " " << over.width()
                         << "x" << over.height();
}

// A file named with a line feed, opened in Quick Look: the panel's title is one line, the line feed shown by its
// symbol as the listing shows it. The title took two lines before.
TEST_F(ExplorerQuickLookJourney, aNameWithALineFeedIsTitledOnOneLine)
{
    const QString name = QStringLiteral("lembrete\nfinal.txt");
    const QString shown = QStringLiteral("lembrete\u240Afinal.txt");
    {
        QFile file(journey.home() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("texto\n");
    }
    open(journey.home(), QStringLiteral("home"));
    if (HasFatalFailure())
        return;
    const Accessible row = listed(shown);
    ASSERT_FALSE(row.isNull()) << journey.describe();
    journey.display().click(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return row.has(qv::test::AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("space")));

    const Accessible panel = journey.waitForWindow(L::text("explorer.preview.panel.accessible"));
    ASSERT_FALSE(panel.isNull()) << journey.describe();
    QString title;
    EXPECT_TRUE(journey.waitFor([&] {
        title = journey.display().textProperty(journey.display().activeWindow(), "_NET_WM_NAME");
        return title == shown;
    })) << "titled \""
        << title.toStdString() << '"';
}

}  // namespace
}  // namespace qv::explorerapp
