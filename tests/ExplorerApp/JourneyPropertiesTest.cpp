// Journeys to a file's properties window: the built explorer driven with the pointer and the keyboard, its windows
// read through the accessibility bus.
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

std::string propertiesJourneyPlace(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class ExplorerPropertiesJourney : public ::testing::Test {
protected:
    void SetUp() override { QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed()); }

    qv::test::Journey journey;
};

// A user selects a text file, opens its properties with Alt+Return and reads them: its dates and the Open with
// button show whole inside the window, not cut at its edge.
TEST_F(ExplorerPropertiesJourney, theDatesAndTheOpenWithButtonShowWhole)
{
    const QString name = QStringLiteral("notas de março.txt");
    {
        QFile file(journey.home() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("notas\n");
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
    ASSERT_TRUE(journey.display().keys(QStringLiteral("alt+Return")));

    const Accessible properties = journey.waitForWindow(L::text("explorer.properties.title").arg(name));
    ASSERT_FALSE(properties.isNull()) << journey.describe();
    // A row is its caption and, right of it, its value, a label named as the caption.
    for (const char* key : {"explorer.properties.modified", "explorer.properties.accessed"}) {
        SCOPED_TRACE(key);
        const QString caption = L::text(key);
        const auto labels = [&] {
            return properties.findAll([&](const Accessible& a) {
                return a.role() == u"label" && a.name() == caption && !a.extents().isEmpty();
            });
        };
        ASSERT_TRUE(journey.waitFor([&] { return labels().size() == 2; })) << journey.describe();
        const QList<Accessible> row = labels();
        const Accessible value = row[0].extents().left() > row[1].extents().left() ? row[0] : row[1];
        EXPECT_TRUE(properties.extents().contains(value.extents()))
            << "at " << propertiesJourneyPlace(value.extents()) << " in "
            << propertiesJourneyPlace(properties.extents());
    }
    const Accessible change =
        journey.waitFor(properties, QStringLiteral("push button"), L::text("explorer.properties.changeApp"));
    ASSERT_FALSE(change.isNull()) << journey.describe();
    EXPECT_TRUE(properties.extents().contains(change.extents()))
        << "at " << propertiesJourneyPlace(change.extents()) << " in " << propertiesJourneyPlace(properties.extents());
}

}  // namespace
}  // namespace qv::explorerapp
