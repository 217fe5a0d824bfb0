// The text editor's find bar on a text too long to search at once: the whole program running, read through the
// accessibility bus and driven through the X server.
#include <QFile>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::notes {
namespace {

using qv::test::Accessible;

// A user opens a text of 900 long lines whose only "zebra" ends it, opens Edit > Find…, types "ZEBRA" and presses
// Return: the search runs over several turns and the match at the very end is selected, as the status bar says
// ("5 selected" on line 901).
TEST(NotesFindJourney, findNextSelectsTheMatchAtTheEndOfALongText)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const auto in = [](const char* key) { return L::string(QString::fromLatin1(key)); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString path = journey.home() + QStringLiteral("/long.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("lorem ipsum dolor sit amet ").repeated(15).append('\n').repeated(900));
        file.write("zebra");
    }
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {path})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("long.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    ASSERT_TRUE(journey.chooseMenuItem(window, {in("notes.menu.edit"), in("notes.menu.find")})) << journey.describe();
    const Accessible query = journey.waitFor(window, [&](const Accessible& a) {
        return a.name() == in("notes.find.queryPlaceholder") && a.has(qv::test::AccessibleState::focused);
    });
    ASSERT_FALSE(query.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().type(QStringLiteral("ZEBRA")));
    ASSERT_TRUE(journey.waitFor([&] { return query.text() == QStringLiteral("ZEBRA"); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));

    const QString selected = in("notes.status.selection").arg(5);
    const Accessible status = journey.waitFor(window, [&](const Accessible& a) {
        return a.role() == u"label" && a.description().contains(selected)
               && a.description().contains(QStringLiteral("901"));
    });
    EXPECT_FALSE(status.isNull()) << "want \"" << selected.toStdString() << "\" on line 901\n" << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

}  // namespace
}  // namespace qv::notes
