// Journeys of opening a file with a program the user picks: the built explorer driven through XTest, its menus and
// boxes read through the accessibility bus, the program's run checked on disk.
#include <QDir>
#include <QFile>

#include "ExplorerJourneySupport.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

class ExplorerOpenWithJourney : public ::testing::TestWithParam<test::LanguageCase> {};

// A user opens the menu of a file of a kind no application is known for and picks Open With, then Other…: the
// chooser says that no application is known for this kind of file, in the user's language, and still lists the
// installed programs; choosing one opens the file with it.
TEST_P(ExplorerOpenWithJourney, theChooserSaysNoApplicationIsKnownAndStillOpensThePickedOne)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const test::LanguageCase& c = GetParam();
    const QString language = QString::fromLatin1(c.language);
    const auto text = [&](const char* key) { return L::string(QString::fromLatin1(key), language); };
    qv::test::Journey journey;
    c.apply(journey);
    const std::optional<QString> viewed = test::installTextViewer(journey);
    ASSERT_TRUE(viewed);
    const QString folder = journey.home() + QStringLiteral("/Relatórios");
    const QString name = QStringLiteral("medições de março.qvdado");
    ASSERT_TRUE(test::writeJourneyFile(folder + u'/' + name, QByteArray("\x00\x01\x02\xff\xfe", 5)));
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("Relatórios"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const QString listName = text("explorer.list.accessibleName");
    const Accessible listing =
        journey.waitFor(window, [&](const Accessible& object) { return object.name() == listName; });
    ASSERT_FALSE(listing.isNull()) << journey.describe();
    const Accessible row = journey.waitFor(listing, QStringLiteral("tree item"), name);
    ASSERT_FALSE(row.isNull()) << journey.describe();
    journey.display().click(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return row.has(AccessibleState::selected); })) << journey.describe();

    journey::PopupMenuWatch menus(journey);
    journey.display().click(row.center(), 3);
    Accessible openWith;
    ASSERT_TRUE(journey.waitFor([&] {
        openWith = menus.shown().find(QStringLiteral("menu item"), text("explorer.menu.openWith"));
        return !openWith.isNull();
    })) << journey.describe();
    journey.display().click(openWith.center());
    Accessible other;
    ASSERT_TRUE(journey.waitFor([&] {
        other = menus.shown().find(QStringLiteral("menu item"), text("explorer.openWith.chooseOther"));
        return !other.isNull();
    })) << journey.describe()
        << menus.shown().describe().toStdString();
    journey.display().click(other.center());

    const QString said = text("explorer.openWith.noneKnown").arg(name);
    Accessible note;
    ASSERT_TRUE(journey.waitFor([&] {
        note = journey.application().find([&](const Accessible& object) { return object.name() == said; });
        return !note.isNull();
    })) << journey.describe();
    const Accessible chooser = journey.waitFor(journey.application(), [&](const Accessible& object) {
        return object.role() == QStringLiteral("list") && object.name() == text("explorer.openWith.chooseTitle");
    });
    ASSERT_FALSE(chooser.isNull()) << journey.describe();
    const Accessible viewer = journey.waitFor(chooser, QStringLiteral("list item"), QStringLiteral("Visor"));
    ASSERT_FALSE(viewer.isNull()) << journey.describe();
    journey.display().click(viewer.center());
    ASSERT_TRUE(journey.waitFor([&] { return viewer.has(AccessibleState::selected); })) << journey.describe();
    const Accessible open = journey.waitFor(journey.application(), QStringLiteral("push button"),
                                            text("explorer.openWith.choosePrompt"));
    ASSERT_FALSE(open.isNull()) << journey.describe();
    journey.display().click(open.center());
    ASSERT_TRUE(journey.waitForPath(*viewed)) << journey.describe();
    QFile run(*viewed);
    ASSERT_TRUE(run.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(run.readAll()), folder + u'/' + name);
    EXPECT_EQ(journey.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, ExplorerOpenWithJourney, test::bothLanguages(), [](const auto& info) {
    std::string name = info.param.language;
    std::erase(name, '-');
    return name;
});

}  // namespace
}  // namespace qv::explorerapp
