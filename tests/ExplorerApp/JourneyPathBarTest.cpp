// The path bar's field driven as a user drives it: a typed path that is not there is told in the window's alert, the
// text stays to be corrected, and the window stays in its folder.

#include <gtest/gtest.h>

#include <QDir>

#include "ExplorerJourneySupport.h"

namespace qv::explorerapp::journey {
namespace {

class ExplorerPathBarRefusalJourney : public ::testing::TestWithParam<test::LanguageCase> {};

/// The row of the window's details list named `name`, the list found by its name in `language`; null while none.
Accessible listedIn(const Accessible& window, const QString& language, const QString& name)
{
    const QString listName = L::string(QStringLiteral("explorer.list.accessibleName"), language);
    const Accessible listing = window.find([&](const Accessible& object) { return object.name() == listName; });
    return listing.isNull() ? Accessible() : listing.find(QStringLiteral("tree item"), name);
}

// A user in "Relatórios" types "sumiu ç/nota" into the path bar and presses Return: an alert in the explorer's
// language names the path as typed and says nothing is there. Once it is dismissed the field still holds the text
// and has the keyboard, the window is still titled and listing "Relatórios"; the user corrects the text to the
// folder "Sub" and goes there.
TEST_P(ExplorerPathBarRefusalJourney, aPathThatIsNotThereIsToldAndTheTypedTextStaysToBeCorrected)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const test::LanguageCase& c = GetParam();
    const QString language = QString::fromLatin1(c.language);
    qv::test::Journey journey;
    c.apply(journey);
    const QString folder = journey.home() + QStringLiteral("/Relatórios");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Sub")));
    ASSERT_TRUE(test::writeJourneyFile(folder + QStringLiteral("/nota ç.txt"), "texto\n"));
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("Relatórios"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return !listedIn(window, language, QStringLiteral("nota ç.txt")).isNull(); }))
        << journey.describe();

    const QString pathName = L::string(QStringLiteral("explorer.pathBar.accessibility"), language);
    const Accessible bar = journey.waitFor(window, QStringLiteral("filler"), pathName);
    ASSERT_FALSE(bar.isNull()) << journey.describe();
    const QRect place = bar.extents();
    journey.display().click(QPoint(place.right() - 8, place.center().y()));
    const Accessible field = journey.waitFor(bar, [&](const Accessible& object) {
        return object.role() == QStringLiteral("text") && object.name() == pathName
               && object.has(AccessibleState::focused);
    });
    ASSERT_FALSE(field.isNull()) << journey.describe();
    // The field opens on the folder's path, selected: typing replaces it.
    const QString typed = QStringLiteral("sumiu ç/nota");
    ASSERT_TRUE(journey.display().type(typed));
    ASSERT_TRUE(journey.waitFor([&] { return field.text() == typed; })) << field.text().toStdString();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));

    // The alert's text is the accessible name of the box's label.
    const QString message = L::string(QStringLiteral("explorer.pathBar.missing"), language).arg(typed);
    Accessible alert;
    ASSERT_TRUE(journey.waitFor([&] {
        alert = journey.application().find([&](const Accessible& object) { return object.name() == message; });
        return !alert.isNull() && alert.has(AccessibleState::showing);
    })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    ASSERT_TRUE(journey.waitFor([&] { return !alert.has(AccessibleState::showing); })) << journey.describe();

    ASSERT_TRUE(journey.waitFor([&] { return field.has(AccessibleState::focused); })) << journey.describe();
    EXPECT_EQ(field.text(), typed);
    EXPECT_EQ(window.name(), QStringLiteral("Relatórios"));
    EXPECT_FALSE(listedIn(window, language, QStringLiteral("nota ç.txt")).isNull()) << journey.describe();

    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(journey.display().type(QStringLiteral("Sub")));
    ASSERT_TRUE(journey.waitFor([&] { return field.text() == QStringLiteral("Sub"); })) << field.text().toStdString();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    ASSERT_FALSE(journey.waitForWindow(QStringLiteral("Sub")).isNull()) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
    EXPECT_EQ(journey.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, ExplorerPathBarRefusalJourney, test::bothLanguages(), [](const auto& info) {
    std::string name = info.param.language;
    std::erase(name, '-');
    return name;
});

}  // namespace
}  // namespace qv::explorerapp::journey
