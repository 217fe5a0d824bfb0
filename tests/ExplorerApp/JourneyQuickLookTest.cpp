// Journeys to Quick Look: the built explorer driven with the pointer and the keyboard, its windows read through the
// accessibility bus.
#include <gtest/gtest.h>

#include <QFile>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::explorerapp {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

class ExplorerQuickLookJourney : public ::testing::Test {
protected:
    void SetUp() override { QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed()); }

    qv::test::Journey journey;
};

// A user selects a file and presses Space: the Quick Look panel opens over the window, centred on it, not in a
// corner of the screen.
TEST_F(ExplorerQuickLookJourney, spaceOpensThePanelOverTheWindow)
{
    const QString name = QStringLiteral("lembrete ç.txt");
    {
        QFile file(journey.home() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("lembrete\n");
    }
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {journey.home()})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("home"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible listing =
        journey.waitFor(window, [](const Accessible& a) { return a.name() == u"explorer.list.table"; });
    const Accessible row = journey.waitFor(listing, QStringLiteral("tree item"), name);
    ASSERT_FALSE(row.isNull()) << journey.describe();
    journey.display().click(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return row.has(AccessibleState::selected); })) << journey.describe();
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
