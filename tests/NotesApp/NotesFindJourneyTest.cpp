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

// A user who reads the screen by ear finds "linha" in a short text of two lines: the find bar's count says which
// match is selected of how many, to the screen reader as it shows, and follows Return to the next match.
TEST(NotesFindJourney, theFindBarsCountIsReadAsItShows)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const auto in = [](const char* key) { return L::string(QString::fromLatin1(key)); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString path = journey.home() + QStringLiteral("/linhas.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("primeira linha\nsegunda linha\n");
    }
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {path})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("linhas.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    ASSERT_TRUE(journey.chooseMenuItem(window, {in("notes.menu.edit"), in("notes.menu.find")})) << journey.describe();
    const Accessible query = journey.waitFor(window, [&](const Accessible& a) {
        return a.name() == in("notes.find.queryPlaceholder") && a.has(qv::test::AccessibleState::focused);
    });
    ASSERT_FALSE(query.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().type(QStringLiteral("linha")));

    const auto count = [&](int current) {
        return in("notes.find.count").arg(L::locale().toString(current), L::locale().toString(2));
    };
    const Accessible label = journey.waitFor(window, [&](const Accessible& a) {
        return a.role() == u"label" && a.name() == in("notes.menu.find") && a.description() == count(1);
    });
    ASSERT_FALSE(label.isNull()) << "want \"" << count(1).toStdString() << "\" read\n" << journey.describe();
    // The first Return selects the first match, as the status bar says; the second goes to the next.
    const QString selected = in("notes.status.selection").arg(5);
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    const Accessible status = journey.waitFor(
        window, [&](const Accessible& a) { return a.role() == u"label" && a.description().contains(selected); });
    ASSERT_FALSE(status.isNull()) << journey.describe();
    EXPECT_EQ(label.description(), count(1));
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    EXPECT_TRUE(journey.waitFor([&] { return label.description() == count(2); }))
        << "want \"" << count(2).toStdString() << "\", read \"" << label.description().toStdString() << "\"\n"
        << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// A user opens a long text of 300,000 lines "one cat", opens Edit > Replace…, types "cat", then "lynx" in the
// replacement field, and clicks Replace All: the bar shows its progress while the work goes on over many turns, the
// text then holds every replacement (300,000 characters longer), one undo (Ctrl+Z) gives back the text exactly as it
// was and one redo (Ctrl+Y) the replacement, each made over many turns too.
TEST(NotesFindJourney, replaceAllOfALongTextShowsProgressAndUndoesAndRedoesAsOneStep)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const auto in = [](const char* key) { return L::string(QString::fromLatin1(key)); };
    constexpr int kLines = 300'000;
    const QByteArray original = QByteArray("one cat\n").repeated(kLines);

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString path = journey.home() + QStringLiteral("/cats.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {path})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("cats.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible text = journey.waitFor(window, [](const Accessible& a) {
        return a.role() == QStringLiteral("text") && a.has(qv::test::AccessibleState::showing)
               && a.extents().height() > 100;
    });
    ASSERT_FALSE(text.isNull()) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return text.characterCount() == original.size(); })) << journey.describe();

    ASSERT_TRUE(journey.chooseMenuItem(window, {in("notes.menu.edit"), in("notes.menu.replace")}))
        << journey.describe();
    const Accessible query = journey.waitFor(window, [&](const Accessible& a) {
        return a.name() == in("notes.find.queryPlaceholder") && a.has(qv::test::AccessibleState::focused);
    });
    ASSERT_FALSE(query.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().type(QStringLiteral("cat")));
    ASSERT_TRUE(journey.waitFor([&] { return query.text() == QStringLiteral("cat"); })) << journey.describe();
    const Accessible replacement = journey.waitFor(window, [&](const Accessible& a) {
        return a.name() == in("notes.find.replacePlaceholder") && a.has(qv::test::AccessibleState::showing);
    });
    ASSERT_FALSE(replacement.isNull()) << journey.describe();
    journey.display().click(replacement.extents().center());
    ASSERT_TRUE(journey.waitFor([&] { return replacement.has(qv::test::AccessibleState::focused); }))
        << journey.describe();
    ASSERT_TRUE(journey.display().type(QStringLiteral("lynx")));
    ASSERT_TRUE(journey.waitFor([&] { return replacement.text() == QStringLiteral("lynx"); })) << journey.describe();
    const Accessible replaceAll = journey.waitFor(window, [&](const Accessible& a) {
        return a.name() == in("notes.find.replaceAll") && a.has(qv::test::AccessibleState::showing)
               && a.has(qv::test::AccessibleState::enabled);
    });
    ASSERT_FALSE(replaceAll.isNull()) << journey.describe();
    journey.display().click(replaceAll.extents().center());

    const Accessible progress = journey.waitFor(window, [&](const Accessible& a) {
        return a.name() == in("notes.find.replacing") && a.has(qv::test::AccessibleState::showing);
    });
    ASSERT_FALSE(progress.isNull()) << journey.describe();
    EXPECT_TRUE(progress.value().has_value());
    ASSERT_TRUE(journey.waitFor([&] {
        return !progress.has(qv::test::AccessibleState::showing) && text.characterCount() == original.size() + kLines;
    })) << "characters "
        << text.characterCount().value_or(-1) << "\n"
        << journey.describe();

    journey.display().click(text.extents().center());
    ASSERT_TRUE(journey.waitFor([&] { return text.has(qv::test::AccessibleState::focused); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+z")));
    ASSERT_TRUE(journey.waitFor([&] { return text.characterCount() == original.size(); }))
        << "characters " << text.characterCount().value_or(-1) << "\n"
        << journey.describe();
    EXPECT_TRUE(text.text() == QString::fromLatin1(original));
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+y")));
    ASSERT_TRUE(journey.waitFor([&] { return text.characterCount() == original.size() + kLines; }))
        << "characters " << text.characterCount().value_or(-1) << "\n"
        << journey.describe();
    EXPECT_TRUE(text.text() == QString::fromLatin1(QByteArray("one lynx\n").repeated(kLines)));
    EXPECT_TRUE(journey.isRunning());
}

/// How the user sets the replacing off, each leaving its button out of use: Replace All clicked or pressed with
/// Space after Tab, or Replace clicked on the one match left.
enum class Press { clickReplaceAll, spaceOnReplaceAll, clickReplaceOnTheLastMatch };

struct ReplaceCase {
    const char* what;
    Press press;
    QByteArray text;
    QByteArray replaced;
};

void PrintTo(const ReplaceCase& c, std::ostream* out)
{
    *out << c.what;
}

class NotesReplaceKeysJourney : public ::testing::TestWithParam<ReplaceCase> {};

// A user replaces "linha" with "fila" from the find bar and goes on typing: the text holds the replacements, and the
// keys typed next still reach the bar's replacement field, not a control of the status bar that the buttons, put out
// of use, would hand them to.
TEST_P(NotesReplaceKeysJourney, keysTypedAfterReplacingStayInTheBar)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const ReplaceCase& c = GetParam();
    const auto in = [](const char* key) { return L::string(QString::fromLatin1(key)); };
    using qv::test::AccessibleState;

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString path = journey.home() + QStringLiteral("/linhas.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
    }
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {path})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("linhas.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible text = journey.waitFor(window, [](const Accessible& a) {
        return a.role() == u"text" && a.has(AccessibleState::showing) && a.extents().height() > 100;
    });
    ASSERT_FALSE(text.isNull()) << journey.describe();

    ASSERT_TRUE(journey.chooseMenuItem(window, {in("notes.menu.edit"), in("notes.menu.replace")}))
        << journey.describe();
    const Accessible query = journey.waitFor(window, [&](const Accessible& a) {
        return a.name() == in("notes.find.queryPlaceholder") && a.has(AccessibleState::focused);
    });
    ASSERT_FALSE(query.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().type(QStringLiteral("linha")));
    ASSERT_TRUE(journey.waitFor([&] { return query.text() == u"linha"; })) << journey.describe();
    const Accessible replacement = journey.waitFor(window, [&](const Accessible& a) {
        return a.name() == in("notes.find.replacePlaceholder") && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(replacement.isNull()) << journey.describe();
    journey.display().click(replacement.extents().center());
    ASSERT_TRUE(journey.waitFor([&] { return replacement.has(AccessibleState::focused); })) << journey.describe();
    ASSERT_TRUE(journey.display().type(QStringLiteral("fila")));
    ASSERT_TRUE(journey.waitFor([&] { return replacement.text() == u"fila"; })) << journey.describe();

    const auto enabledButton = [&](const char* key) {
        return journey.waitFor(window, [&](const Accessible& a) {
            return a.role() == u"push button" && a.name() == in(key) && a.has(AccessibleState::showing)
                   && a.has(AccessibleState::enabled);
        });
    };
    switch (c.press) {
    case Press::clickReplaceAll: {
        const Accessible button = enabledButton("notes.find.replaceAll");
        ASSERT_FALSE(button.isNull()) << journey.describe();
        journey.display().click(button.extents().center());
        break;
    }
    case Press::spaceOnReplaceAll: {
        const Accessible button = enabledButton("notes.find.replaceAll");
        ASSERT_FALSE(button.isNull()) << journey.describe();
        // Tab goes on from the replacement field to Replace, then to Replace All.
        const Accessible replace = enabledButton("notes.find.replace");
        ASSERT_FALSE(replace.isNull()) << journey.describe();
        for (const Accessible& next : {replace, button}) {
            ASSERT_TRUE(journey.display().keys(QStringLiteral("Tab")));
            ASSERT_TRUE(journey.waitFor([&] { return next.has(AccessibleState::focused); })) << journey.describe();
        }
        ASSERT_TRUE(journey.display().keys(QStringLiteral("space")));
        break;
    }
    case Press::clickReplaceOnTheLastMatch: {
        // The first click selects the match, the second replaces it.
        const Accessible button = enabledButton("notes.find.replace");
        ASSERT_FALSE(button.isNull()) << journey.describe();
        const QString selected = in("notes.status.selection").arg(5);
        journey.display().click(button.extents().center());
        ASSERT_FALSE(journey
                         .waitFor(window,
                                  [&](const Accessible& a) {
                                      return a.role() == u"label" && a.description().contains(selected);
                                  })
                         .isNull())
            << journey.describe();
        journey.display().click(button.extents().center());
        break;
    }
    }
    ASSERT_TRUE(journey.waitFor([&] { return text.text() == QString::fromUtf8(c.replaced); }))
        << "text \"" << text.text().toStdString() << "\"\n"
        << journey.describe();

    // The button pressed goes out of use once the bar has counted again; the keys are the field's by then.
    ASSERT_TRUE(journey.waitFor([&] { return replacement.has(AccessibleState::focused); })) << journey.describe();
    ASSERT_TRUE(journey.display().type(QStringLiteral("s!")));
    EXPECT_TRUE(journey.waitFor([&] { return replacement.text() == u"filas!"; }))
        << "replacement field \"" << replacement.text().toStdString() << "\"\n"
        << journey.describe();
    EXPECT_EQ(text.text(), QString::fromUtf8(c.replaced));
    EXPECT_TRUE(journey.isRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Presses, NotesReplaceKeysJourney,
    ::testing::Values(ReplaceCase{"clickReplaceAll", Press::clickReplaceAll, "primeira linha\nsegunda linha\n",
                                  "primeira fila\nsegunda fila\n"},
                      ReplaceCase{"spaceOnReplaceAll", Press::spaceOnReplaceAll, "primeira linha\nsegunda linha\n",
                                  "primeira fila\nsegunda fila\n"},
                      ReplaceCase{"clickReplaceOnTheLastMatch", Press::clickReplaceOnTheLastMatch,
                                  "uma linha s\xc3\xb3\n", "uma fila s\xc3\xb3\n"}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace qv::notes
