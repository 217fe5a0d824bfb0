// Journeys to a file's properties window: the built explorer driven with the pointer and the keyboard, its windows
// read through the accessibility bus.
#include <QDir>

#include "ExplorerJourneySupport.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {
namespace {

using qv::test::Accessible;

std::string propertiesJourneyPlace(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

using ExplorerPropertiesJourney = test::ExplorerJourney;

// A user selects a text file, opens its properties with Alt+Return and reads them: its dates and the Open with
// button show whole inside the window, not cut at its edge.
TEST_F(ExplorerPropertiesJourney, theDatesAndTheOpenWithButtonShowWhole)
{
    const QString name = QStringLiteral("notas de março.txt");
    selectNewFile(name);
    if (HasFatalFailure())
        return;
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

// A user opens the properties of a file whose name holds a byte that is not UTF-8 and a line feed: the window's
// title names the file on one line as the listing shows it: the byte as the replacement character, the line feed
// as its picture.
TEST_F(ExplorerPropertiesJourney, theTitleNamesAFileOnOneLineWhateverItsBytes)
{
    const QString folder = journey.home() + QStringLiteral("/Nomes");
    test::ByteNames names((QDir().mkpath(folder), folder));
    ASSERT_TRUE(names.file("caf\xe9\nnotas.txt", 10));
    open(folder, QStringLiteral("Nomes"));
    if (HasFatalFailure())
        return;
    const QString shown = QStringLiteral("caf\uFFFD\u240Anotas.txt");
    const Accessible row = listed(shown);
    ASSERT_FALSE(row.isNull()) << journey.describe();
    journey.display().click(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return row.has(qv::test::AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("alt+Return")));

    const Accessible properties = journey.waitForWindow(L::text("explorer.properties.title").arg(shown));
    ASSERT_FALSE(properties.isNull()) << journey.describe();
    EXPECT_FALSE(properties.name().contains(u'\n'));
}

}  // namespace
}  // namespace qv::explorerapp
