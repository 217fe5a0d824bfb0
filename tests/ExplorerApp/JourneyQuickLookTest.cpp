// Journeys to Quick Look: the built explorer driven with the pointer and the keyboard, its windows read through the
// accessibility bus.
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

}  // namespace
}  // namespace qv::explorerapp
