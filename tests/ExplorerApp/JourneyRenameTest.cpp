// Journeys through renaming in place: the built explorer's listing renamed with the keyboard through the X server,
// the rename field and what it says read through the accessibility bus.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "ExplorerJourneySupport.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::explorerapp {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

using test::bothLanguages;
using test::FocusedObjects;
using test::LanguageCase;

class ExplorerRenameJourney : public ::testing::TestWithParam<LanguageCase> {};

// A user renames a file in place, types a name with a slash, then the name of another item of the folder: each time
// the field stays open and says why beside it, in the explorer's language. Escape keeps the old name; the next
// rename with a free name goes through.
TEST_P(ExplorerRenameJourney, aRefusedNameKeepsTheFieldOpenAndSaysWhyBesideIt)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LanguageCase& c = GetParam();
    const QString language = QString::fromLatin1(c.language);
    const auto text = [&](const char* key) { return L::string(QString::fromLatin1(key), language); };
    qv::test::Journey journey;
    const QString folder = journey.home() + QStringLiteral("/Relatórios");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : {QStringLiteral("notas de março"), QStringLiteral("ocupado ção")}) {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    c.apply(journey);
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
    FocusedObjects focused(journey);
    const auto isRenameField = [&](const Accessible& a) {
        return a.role() == QStringLiteral("text") && a.name() == text("explorer.rename.field");
    };
    const Accessible window = journey.waitForWindow(QStringLiteral("Relatórios"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    const Accessible item = journey.waitFor(window, [](const Accessible& a) {
        return a.role() == QStringLiteral("tree item") && a.name() == QStringLiteral("notas de março");
    });
    ASSERT_FALSE(item.isNull()) << journey.describe();
    journey.display().click(item.center());
    ASSERT_TRUE(journey.waitFor([&] { return item.has(AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("F2")));
    const Accessible field = focused.waitFor(isRenameField);
    ASSERT_FALSE(field.isNull()) << journey.describe();

    struct Refusal {
        QString typed;
        const char* reason;
    };
    for (const Refusal& refusal : {Refusal{QStringLiteral("bad/name"), "explorer.name.error.containsSlash"},
                                   Refusal{QStringLiteral("ocupado ção"), "explorer.name.error.exists"}}) {
        SCOPED_TRACE(refusal.reason);
        ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(journey.display().type(refusal.typed + u'\n'));
        const Accessible why = journey.waitFor(window, [&](const Accessible& a) {
            return a.role() == QStringLiteral("label") && a.name() == text(refusal.reason)
                   && a.has(AccessibleState::showing);
        });
        ASSERT_FALSE(why.isNull()) << journey.describe();
        // Still editing what was typed, and the reason right beside the field, covering none of it.
        EXPECT_EQ(field.text(), refusal.typed);
        EXPECT_TRUE(field.has(AccessibleState::showing));
        const QRect fieldPlace = field.extents();
        const QRect whyPlace = why.extents();
        EXPECT_FALSE(whyPlace.intersects(fieldPlace));
        EXPECT_EQ(whyPlace.left(), fieldPlace.left());
        EXPECT_TRUE(whyPlace.top() == fieldPlace.bottom() + 1 || whyPlace.bottom() + 1 == fieldPlace.top())
            << "field " << fieldPlace.top() << "-" << fieldPlace.bottom() << ", reason " << whyPlace.top() << "-"
            << whyPlace.bottom();
    }

    ASSERT_TRUE(journey.display().keys(QStringLiteral("Escape")));
    ASSERT_TRUE(journey.waitFor([&] { return !field.has(AccessibleState::showing); })) << journey.describe();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/notas de março")));

    // The refusals left renaming as it was: a free name goes through.
    ASSERT_TRUE(journey.display().keys(QStringLiteral("F2")));
    const Accessible again = focused.waitFor(isRenameField);
    ASSERT_FALSE(again.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().type(QStringLiteral("notas de abril\n")));
    ASSERT_TRUE(journey.waitForPath(folder + QStringLiteral("/notas de abril"))) << journey.describe();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/notas de março")));
    EXPECT_TRUE(journey.isRunning());
}

// A user starts renaming a file, types, then goes up a folder with the bar's button: the edit ends with the old name
// kept, and the folder above shows its rows at once. The field stayed open over the new folder, whose rows waited
// for Escape.
TEST_P(ExplorerRenameJourney, goingToAnotherFolderEndsTheEditAndShowsThatFolder)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LanguageCase& c = GetParam();
    const QString language = QString::fromLatin1(c.language);
    const auto text = [&](const char* key) { return L::string(QString::fromLatin1(key), language); };
    qv::test::Journey journey;
    const QString above = journey.home() + QStringLiteral("/Projetos");
    const QString folder = above + QStringLiteral("/Relatórios");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(above + QStringLiteral("/vizinha ção")));
    {
        QFile file(folder + QStringLiteral("/notas de março"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    c.apply(journey);
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
    FocusedObjects focused(journey);
    const Accessible window = journey.waitForWindow(QStringLiteral("Relatórios"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible item = journey.waitFor(window, [](const Accessible& a) {
        return a.role() == QStringLiteral("tree item") && a.name() == QStringLiteral("notas de março");
    });
    ASSERT_FALSE(item.isNull()) << journey.describe();
    journey.display().click(item.center());
    ASSERT_TRUE(journey.waitFor([&] { return item.has(AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("F2")));
    const Accessible field = focused.waitFor([&](const Accessible& a) {
        return a.role() == QStringLiteral("text") && a.name() == text("explorer.rename.field");
    });
    ASSERT_FALSE(field.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(journey.display().type(QStringLiteral("meio nome")));

    const Accessible up = journey.waitFor(window, [&](const Accessible& a) {
        return a.role() == QStringLiteral("push button") && a.name() == text("explorer.toolbar.up")
               && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(up.isNull()) << journey.describe();
    journey.display().click(up.center());
    const Accessible neighbour = journey.waitFor(window, [](const Accessible& a) {
        return a.role() == QStringLiteral("tree item") && a.name() == QStringLiteral("vizinha ção")
               && a.has(AccessibleState::showing);
    });
    EXPECT_FALSE(neighbour.isNull()) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] { return !field.has(AccessibleState::showing); })) << journey.describe();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/notas de março")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/meio nome")));
    EXPECT_TRUE(journey.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, ExplorerRenameJourney, bothLanguages(), [](const auto& info) {
    std::string name = info.param.language;
    std::erase(name, '-');
    return name;
});

}  // namespace
}  // namespace qv::explorerapp
