#include <array>
#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/FindReplaceController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesCore/FindReplace.h"
#include "NotesCore/LineIndex.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::notesapp {
namespace {

using notes::TextRange;

struct FindBarFixture {
    EditorViewController editor;
    FindReplaceController bar{&editor};
    int beeps = 0;

    explicit FindBarFixture(const QString& text)
    {
        editor.view();
        editor.setText(text);
        QObject::connect(&bar, &FindReplaceController::beeped, [this] { ++beeps; });
        bar.statusDebounceMilliseconds = 0;
    }
    NotesTextView* view() const { return editor.textView(); }
    TextRange selection() const { return view()->selectedRange(); }
    /// Undoes or redoes the last step, and waits for the end of a replay of it that holds the text.
    [[nodiscard]] bool undo() const
    {
        view()->undo();
        return replayed();
    }
    [[nodiscard]] bool redo() const
    {
        view()->redo();
        return replayed();
    }
    [[nodiscard]] bool replayed() const
    {
        if (!view()->isReplaying())
            return true;
        QSignalSpy released(view(), &NotesTextView::released);
        return released.wait(60'000) && !view()->isHeld();
    }
};

TEST(FindBarTest, findsForwardAndBackWithAndWithoutWrapping)
{
    struct Case {
        const char* name;
        bool wraps;
        bool forward;
        std::vector<TextRange> selections;  // after each search
        int beeps;
    };
    // "a" at 0, 4 and 8.
    const std::array<Case, 4> cases{{
        {"next, wrapping", true, true, {{0, 1}, {4, 1}, {8, 1}, {0, 1}}, 0},
        {"next, not wrapping", false, true, {{0, 1}, {4, 1}, {8, 1}, {8, 1}}, 1},
        {"previous, wrapping", true, false, {{8, 1}, {4, 1}, {0, 1}, {8, 1}}, 0},
        {"previous, not wrapping", false, false, {{8, 1}, {4, 1}, {0, 1}, {0, 1}}, 1},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FindBarFixture f(QStringLiteral("abc abc abc"));
        f.bar.showFind();
        f.bar.applyOptions({false, false, c.wraps});
        f.bar.setQuery(QStringLiteral("a"));
        f.view()->setSelectedRange(c.forward ? TextRange{0, 0} : TextRange{11, 0});
        for (const TextRange& expected : c.selections) {
            c.forward ? f.bar.findNext() : f.bar.findPrevious();
            EXPECT_EQ(f.selection(), expected);
        }
        EXPECT_EQ(f.beeps, c.beeps);
    }
    FindBarFixture empty(QStringLiteral("abc"));
    empty.bar.showFind();
    empty.bar.findNext();
    EXPECT_EQ(empty.beeps, 0);
}

TEST(FindBarTest, replaceAllIsOneUndoStepAndAnnounced)
{
    FindBarFixture f(QStringLiteral("one cat, two cat, red cat"));
    f.bar.showReplace();
    f.bar.setQuery(QStringLiteral("cat"));
    f.bar.setReplacement(QStringLiteral("dog"));
    f.view()->setSelectedRange({24, 0});
    f.bar.replaceAll();
    EXPECT_EQ(f.view()->string(), QStringLiteral("one dog, two dog, red dog"));
    EXPECT_EQ(f.selection(), (TextRange{24, 0}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return f.bar.countText() == L::count("notes.find.replaced", 3); }, 5000));
    f.view()->undo();
    EXPECT_EQ(f.view()->string(), QStringLiteral("one cat, two cat, red cat"));

    // The caret never lands inside a composed character of the new text.
    FindBarFixture composed(QStringLiteral("xx e\u0301z"));
    composed.bar.showReplace();
    composed.bar.setQuery(QStringLiteral("xx"));
    composed.bar.setReplacement(QString());
    composed.view()->setSelectedRange({2, 0});
    composed.bar.replaceAll();
    EXPECT_EQ(composed.view()->string(), QStringLiteral(" e\u0301z"));
    EXPECT_EQ(composed.selection(), (TextRange{1, 0}));

    // The count is written as the window's language writes numbers, in the form its plural rules choose.
    for (const int matches : {1, 1234}) {
        SCOPED_TRACE(matches);
        FindBarFixture many(QStringLiteral("a ").repeated(matches));
        many.bar.showReplace();
        many.bar.setQuery(QStringLiteral("a"));
        many.bar.setReplacement(QStringLiteral("b"));
        many.bar.replaceAll();
        const QString announced = L::count("notes.find.replaced", matches);
        EXPECT_TRUE(announced.contains(L::locale().toString(matches))) << announced.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return many.bar.countText() == announced; }, 5000))
            << many.bar.countText().toStdString();
    }

    FindBarFixture none(QStringLiteral("abc"));
    none.bar.showReplace();
    none.bar.setQuery(QStringLiteral("z"));
    none.bar.replaceAll();
    EXPECT_EQ(none.beeps, 1);
}

// A long text is replaced off the main thread: the text is unchanged and the progress shows when the call returns,
// the whole replacement lands as one edit that one undo takes back, and an edit made meanwhile is replaced too
// rather than lost or overwritten by a result worked out on the text before it.
TEST(FindBarTest, replaceAllOfALongTextIsWorkedOutOffTheWindowThreadAndAppliedOnce)
{
    const QString original = QStringLiteral("one cat\n").repeated(100'000);
    struct Case {
        const char* name;
        bool editedMeanwhile;
    };
    for (const Case c : {Case{"unchanged meanwhile", false}, Case{"edited meanwhile", true}}) {
        SCOPED_TRACE(c.name);
        FindBarFixture f(original);
        f.bar.showReplace();
        f.bar.setQuery(QStringLiteral("CAT"));
        f.bar.setReplacement(QStringLiteral("dog"));
        f.view()->setSelectedRange({5, 0});
        QSignalSpy finished(&f.bar, &FindReplaceController::replaceAllFinished);
        auto* progress = f.bar.findChild<QProgressBar*>(QStringLiteral("notesFindReplaceAllProgress"));
        ASSERT_NE(progress, nullptr);
        f.bar.replaceAll();
        EXPECT_EQ(f.view()->string(), original);
        EXPECT_FALSE(progress->isHidden());
        EXPECT_FALSE(progress->accessibleName().isEmpty());
        if (c.editedMeanwhile)
            ASSERT_TRUE(f.view()->replaceCharacters({0, 0}, QStringLiteral("a cat ")));
        ASSERT_TRUE(finished.wait(60'000));
        EXPECT_EQ(finished.size(), 1);
        EXPECT_TRUE(progress->isHidden());
        const QString replaced = QStringLiteral("one dog\n").repeated(100'000);
        EXPECT_EQ(f.view()->string(), c.editedMeanwhile ? QStringLiteral("a dog ") + replaced : replaced);
        // The caret stays where it was, moved along by the edit made meanwhile.
        EXPECT_EQ(f.selection(), (TextRange{c.editedMeanwhile ? 11 : 5, 0}));
        EXPECT_EQ(f.beeps, 0);
        ASSERT_TRUE(f.undo());
        EXPECT_EQ(f.view()->string(), c.editedMeanwhile ? QStringLiteral("a cat ") + original : original);
    }
}

// A replace-all asked for while a long text is still arriving does not take the rest of it at once, which would hold
// the window's thread for as long as the surface takes to add it: the parts go on arriving a slice per turn, and the
// replacement, made once they all have, is that of the whole text and one undo step.
TEST(FindBarTest, replaceAllOfATextStillArrivingWaitsForItsParts)
{
    const QString original = QStringLiteral("one cat\n").repeated(150'000);
    ASSERT_GT(original.size(), NotesTextView::arrivalWholeUnits);
    FindBarFixture f({});
    SteadyClock::time_point now{};
    // One part per turn.
    f.view()->setArrivalClock([&now] { return now += NotesTextView::arrivalBudget; });
    f.editor.setText(original);
    ASSERT_TRUE(f.view()->isArriving());
    f.bar.showReplace();
    f.bar.setQuery(QStringLiteral("CAT"));
    f.bar.setReplacement(QStringLiteral("dog"));
    QSignalSpy finished(&f.bar, &FindReplaceController::replaceAllFinished);
    f.bar.replaceAll();
    EXPECT_TRUE(f.view()->isArriving());
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_FALSE(f.view()->isArriving());
    EXPECT_EQ(f.view()->string(), notes::FindReplace::replaceAll(original, u"CAT", u"dog", f.bar.state().options).text);
    EXPECT_EQ(f.view()->string(), QStringLiteral("one dog\n").repeated(150'000));
    ASSERT_TRUE(f.undo());
    EXPECT_EQ(f.view()->string(), original);
}

// A find next asked for while a long text is still arriving does not take the rest of it at once either: the bar says
// it is searching while the parts arrive, and then selects the match at the very end of the whole text.
TEST(FindBarTest, findNextInATextStillArrivingWaitsForItsParts)
{
    const QString original = QStringLiteral("one cat\n").repeated(150'000) + QStringLiteral("zebra");
    FindBarFixture f({});
    SteadyClock::time_point now{};
    f.view()->setArrivalClock([&now] { return now += NotesTextView::arrivalBudget; });
    f.editor.setText(original);
    ASSERT_TRUE(f.view()->isArriving());
    f.bar.showFind();
    f.bar.setQuery(QStringLiteral("ZEBRA"));
    QSignalSpy found(&f.bar, &FindReplaceController::findFinished);
    f.view()->setSelectedRange({0, 0});
    f.bar.findNext();
    EXPECT_TRUE(f.view()->isArriving());
    EXPECT_TRUE(f.bar.isSearching());
    EXPECT_EQ(f.bar.countText(), L::string(QStringLiteral("notes.find.searching")));
    ASSERT_TRUE(found.wait(60'000));
    EXPECT_TRUE(found.first().first().toBool());
    EXPECT_EQ(f.selection(), (TextRange{original.size() - 5, 5}));
}

// A long text's replace-all is made a few pieces per turn of the event loop, each piece's edit reported as it is
// made: between turns the text takes no other edit and no undo; once made, the text is the whole replacement
// (characters of one to four bytes, matches at every piece's ends, a longer new text), the line index is that of
// the text, and one undo gives back the text as it was and one redo the replacement, exactly.
TEST(FindBarTest, replaceAllOfALongTextIsMadeInSlicesAsOneExactUndoStep)
{
    const QString original = QStringLiteral("n\u00E9e cat \u20AC\U0001F600 cAtcat\n").repeated(12'000);
    FindBarFixture f(original);
    f.bar.replaceAllPieceUnits = 1000;
    f.bar.replaceAllSlice = std::chrono::milliseconds(0);
    f.bar.showReplace();
    f.bar.setQuery(QStringLiteral("CAT"));
    f.bar.setReplacement(QStringLiteral("lynx\U0001F408"));
    QSignalSpy finished(&f.bar, &FindReplaceController::replaceAllFinished);
    QSignalSpy edits(f.view(), &NotesTextView::charactersEdited);
    f.bar.replaceAll();
    ASSERT_TRUE(edits.wait(60'000));
    ASSERT_TRUE(finished.isEmpty());
    const QString midway = f.view()->string();
    EXPECT_NE(midway, original);
    EXPECT_FALSE(f.view()->replaceCharacters({0, 0}, QStringLiteral("typed")));
    f.view()->undo();
    EXPECT_EQ(f.view()->string(), midway);
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_GT(edits.size(), 2);

    const auto expected = notes::FindReplace::replaceAll(original, u"CAT", u"lynx\U0001F408", {false, false, true});
    ASSERT_EQ(expected.count, 36'000);
    EXPECT_TRUE(f.view()->string() == expected.text);
    EXPECT_EQ(f.editor.lines(), notes::LineIndex(expected.text));
    EXPECT_FALSE(f.view()->isReadOnly());
    EXPECT_EQ(f.beeps, 0);
    ASSERT_TRUE(f.undo());
    EXPECT_TRUE(f.view()->string() == original);
    EXPECT_EQ(f.editor.lines(), notes::LineIndex(original));
    ASSERT_TRUE(f.redo());
    EXPECT_TRUE(f.view()->string() == expected.text);
    EXPECT_EQ(f.editor.lines(), notes::LineIndex(expected.text));
}

// A long text's replace-all, worked out by a worker and made in pieces over many turns (pieces of a few units, so that
// their edges fall inside words, between matches and next to them), gives exactly the text the whole-text replacement
// gives, with each option the bar has, an empty replacement and one holding the query; one undo gives back the text
// and one redo the replacement, exactly, each with the line index of the text it leaves.
TEST(FindBarTest, aReplaceAllMadeInPiecesIsTheWholeTextReplacement)
{
    const QString original = QStringLiteral("Cat cat catalog CAT xcat \u00E9cat cat\u20AC\n").repeated(8'000);
    struct Case {
        const char* name;
        QString query;
        QString replacement;
        notes::FindOptions options;
        qsizetype pieceUnits;
    };
    const std::array<Case, 5> cases{{
        {"caseless", QStringLiteral("cat"), QStringLiteral("dog"), {false, false, true}, 7},
        {"case-sensitive, to nothing", QStringLiteral("cat"), QString(), {true, false, true}, 5},
        {"whole words, holding the query", QStringLiteral("CAT"), QStringLiteral("cat cat"), {false, true, true}, 3},
        {"across words and lines", QStringLiteral("t\u20AC\nc"), QStringLiteral("T\n"), {false, false, true}, 11},
        {"longer than a piece", QStringLiteral("catalog cat"), QStringLiteral("\U0001F408"), {false, false, true}, 2},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FindBarFixture f(original);
        f.bar.replaceAllPieceUnits = c.pieceUnits;
        // Every turn makes one piece.
        f.bar.replaceAllSlice = std::chrono::milliseconds(0);
        f.bar.applyOptions(c.options);
        f.bar.showReplace();
        f.bar.setQuery(c.query);
        f.bar.setReplacement(c.replacement);
        QSignalSpy finished(&f.bar, &FindReplaceController::replaceAllFinished);
        f.bar.replaceAll();
        ASSERT_TRUE(finished.wait(120'000));
        const auto expected = notes::FindReplace::replaceAll(original, c.query, c.replacement, c.options);
        ASSERT_GT(expected.count, 0);
        EXPECT_TRUE(f.view()->string() == expected.text);
        EXPECT_EQ(f.editor.lines(), notes::LineIndex(expected.text));
        ASSERT_TRUE(f.undo());
        EXPECT_TRUE(f.view()->string() == original);
        EXPECT_EQ(f.editor.lines(), notes::LineIndex(original));
        ASSERT_TRUE(f.redo());
        EXPECT_TRUE(f.view()->string() == expected.text);
        EXPECT_EQ(f.editor.lines(), notes::LineIndex(expected.text));
        ASSERT_TRUE(f.undo());
        EXPECT_TRUE(f.view()->string() == original);
    }
}

// Keys typed while a long text's replace-all is being made neither edit the half-replaced text nor are lost: they wait,
// a label over the text saying so, and once the replacement is whole they act on it in order, at the caret the
// replace-all left; the replace-all stays one undo step of its own.
TEST(FindBarTest, keysTypedWhileAReplaceAllIsMadeWaitAndFollowIt)
{
    const QString original = QStringLiteral("one cat\n").repeated(40'000);
    FindBarFixture f(original);
    f.bar.replaceAllPieceUnits = 1000;
    f.bar.replaceAllSlice = std::chrono::milliseconds(0);
    f.bar.showReplace();
    f.bar.setQuery(QStringLiteral("cat"));
    f.bar.setReplacement(QStringLiteral("lynx"));
    QSignalSpy finished(&f.bar, &FindReplaceController::replaceAllFinished);
    QSignalSpy edits(f.view(), &NotesTextView::charactersEdited);
    f.bar.replaceAll();
    ASSERT_TRUE(edits.wait(60'000));
    ASSERT_TRUE(finished.isEmpty());
    ASSERT_TRUE(f.view()->isHeld());
    const QString midway = f.view()->string();
    QTest::keyClicks(f.view(), QStringLiteral("xy"));
    EXPECT_EQ(f.view()->string(), midway);
    EXPECT_TRUE(f.view()->hasWaitingKeys());
    const auto* label = f.view()->findChild<QLabel*>(QStringLiteral("notesArrivalProgress"));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->accessibleName(), L::string(QStringLiteral("notes.held.keysWait")));

    ASSERT_TRUE(finished.wait(60'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.view()->hasWaitingKeys(); }, 60'000));
    const QString replaced = QStringLiteral("one lynx\n").repeated(40'000);
    EXPECT_TRUE(f.view()->string() == QStringLiteral("xy") + replaced);
    EXPECT_TRUE(label->isHidden());
    ASSERT_TRUE(f.undo());
    EXPECT_TRUE(f.view()->string() == replaced);
    ASSERT_TRUE(f.undo());
    EXPECT_TRUE(f.view()->string() == original);
}

// A long text's replace-all is undone and redone over many turns, a piece per turn here, and stays one step in its
// place among the edits before and after it: each undo and redo gives back exactly the text it should, the line index
// of that text, and the caret where the surface's own undo leaves it (after the last text put back).
TEST(FindBarTest, aLongReplaceAllIsUndoneAndRedoneOverManyTurnsInItsPlaceAmongOtherEdits)
{
    const QString original = QStringLiteral("one cat \u20AC\U0001F600\n").repeated(30'000);
    FindBarFixture f(original);
    f.bar.replaceAllPieceUnits = 1000;
    f.bar.replaceAllSlice = std::chrono::milliseconds(0);
    f.view()->replaySlice = std::chrono::milliseconds(0);
    ASSERT_TRUE(f.view()->replaceCharacters({0, 0}, QStringLiteral("A ")));
    const QString before = QStringLiteral("A ") + original;
    f.bar.showReplace();
    f.bar.setQuery(QStringLiteral("CAT"));
    f.bar.setReplacement(QStringLiteral("lynx\r\n"));
    QSignalSpy finished(&f.bar, &FindReplaceController::replaceAllFinished);
    f.bar.replaceAll();
    ASSERT_TRUE(finished.wait(60'000));
    const QList<notes::FindReplace::ReplacedSpan> pieces =
        notes::FindReplace::replaceAllPieces(before, u"CAT", u"lynx\r\n", f.bar.state().options, 1000);
    ASSERT_GT(pieces.size(), 2);
    const QString replaced = notes::FindReplace::replaceAll(before, u"CAT", u"lynx\r\n", f.bar.state().options).text;
    ASSERT_TRUE(f.view()->string() == replaced);
    ASSERT_TRUE(f.view()->replaceCharacters({replaced.size(), 0}, QStringLiteral("Z")));
    const QString after = replaced + u'Z';

    struct Step {
        bool undo;
        QString text;
        std::optional<TextRange> caret;
        bool overTurns;
    };
    const std::array<Step, 6> steps{{
        {true, replaced, {}, false},
        {true, before, TextRange{pieces.last().range.end(), 0}, true},
        {true, original, {}, false},
        {false, before, {}, false},
        {false, replaced, TextRange{pieces.first().range.location + pieces.first().text.size(), 0}, true},
        {false, after, {}, false},
    }};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(i);
        step.undo ? f.view()->undo() : f.view()->redo();
        EXPECT_EQ(f.view()->isReplaying(), step.overTurns);
        ASSERT_TRUE(f.replayed());
        EXPECT_TRUE(f.view()->string() == step.text);
        EXPECT_EQ(f.editor.lines(), notes::LineIndex(step.text));
        if (step.caret) {
            EXPECT_EQ(f.selection(), *step.caret);
        }
    }
}

// A text that cannot be edited is left as it is and nothing is announced as replaced.
TEST(FindBarTest, replaceAllOfAReadOnlyTextBeepsAndAnnouncesNothing)
{
    FindBarFixture f(QStringLiteral("one cat, two cat"));
    f.view()->setReadOnly(true);
    f.bar.showReplace();
    f.bar.setQuery(QStringLiteral("cat"));
    f.bar.setReplacement(QStringLiteral("dog"));
    f.bar.replaceAll();
    EXPECT_EQ(f.view()->string(), QStringLiteral("one cat, two cat"));
    EXPECT_EQ(f.beeps, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.bar.countText().isEmpty(); }, 5000));
    EXPECT_NE(f.bar.countText(), L::count("notes.find.replaced", 2));
}

TEST(FindBarTest, replaceMovesToTheMatchBeforeReplacingIt)
{
    FindBarFixture f(QStringLiteral("ab ab ab"));
    f.bar.showReplace();
    f.bar.setQuery(QStringLiteral("ab"));
    f.bar.setReplacement(QStringLiteral("XYZ"));
    f.view()->setSelectedRange({0, 0});
    f.bar.replaceCurrent();  // not on a match: selects the first, replaces nothing
    EXPECT_EQ(f.view()->string(), QStringLiteral("ab ab ab"));
    EXPECT_EQ(f.selection(), (TextRange{0, 2}));
    f.bar.replaceCurrent();
    EXPECT_EQ(f.view()->string(), QStringLiteral("XYZ ab ab"));
    EXPECT_EQ(f.selection(), (TextRange{4, 2}));
    EXPECT_EQ(f.beeps, 0);
}

// A text far longer than the window's thread searches at once, whose one match of "Z\u00C9BRA" (any case) ends it.
QString longTextEndingInAMatch()
{
    return QStringLiteral("l\u00F6rem \U0001F600 ipsum\n").repeated(30'000) + QStringLiteral("z\u00E9bra");
}

// Find next and previous over a long text search it over several turns: the selection stays and the bar says it is
// searching when the call returns, the text can be edited meanwhile, and the match selected is the one of the text as
// it reads once found, an edit meanwhile included.
TEST(FindBarTest, findInALongTextSearchesOverTurnsAndSelectsTheMatchOfTheTextAsItReads)
{
    const QString original = longTextEndingInAMatch();
    const qsizetype length = original.size();
    struct Case {
        const char* name;
        bool forward;
        TextRange from;
        bool editedMeanwhile;  // one unit inserted before the match
        TextRange expected;
    };
    const Case cases[] = {
        {"next, from the start", true, {0, 0}, false, {length - 5, 5}},
        {"next, edited meanwhile", true, {0, 0}, true, {length - 4, 5}},
        {"previous, wrapping from the start", false, {0, 0}, false, {length - 5, 5}},
        {"next, wrapping from the match to itself", true, {length - 5, 5}, false, {length - 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FindBarFixture f(original);
        // One window of the text per turn: the search cannot end before the call returns.
        f.bar.findSlice = std::chrono::milliseconds(0);
        f.bar.showFind();
        f.bar.setQuery(QStringLiteral("Z\u00C9BRA"));
        f.view()->setSelectedRange(c.from);
        QSignalSpy finished(&f.bar, &FindReplaceController::findFinished);
        c.forward ? f.bar.findNext() : f.bar.findPrevious();
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_TRUE(f.bar.isSearching());
        EXPECT_EQ(f.selection(), c.from);
        EXPECT_EQ(f.bar.countText(), L::string(QStringLiteral("notes.find.searching")));
        if (c.editedMeanwhile)
            ASSERT_TRUE(f.view()->replaceCharacters({100, 0}, QStringLiteral("x")));
        ASSERT_TRUE(finished.wait(60'000));
        EXPECT_EQ(finished.size(), 1);
        EXPECT_TRUE(finished.first().first().toBool());
        EXPECT_EQ(f.selection(), c.expected);
        EXPECT_FALSE(f.bar.isSearching());
        EXPECT_EQ(f.beeps, 0);
    }
}

// Replace on a long text: the selection is no match, so nothing is replaced and the search goes on over turns; the
// text is edited meanwhile and the match found is the edited text's; replaced, the match is gone and the next search
// finds nothing and beeps.
TEST(FindBarTest, replaceInALongTextEditedWhileSearchingReplacesOnlyTheMatchOfTheTextAsItReads)
{
    const QString original = longTextEndingInAMatch();
    FindBarFixture f(original);
    f.bar.findSlice = std::chrono::milliseconds(0);
    f.bar.showReplace();
    f.bar.setQuery(QStringLiteral("Z\u00C9BRA"));
    f.bar.setReplacement(QStringLiteral("okapi"));
    f.view()->setSelectedRange({0, 0});
    QSignalSpy finished(&f.bar, &FindReplaceController::findFinished);
    f.bar.replaceCurrent();
    EXPECT_TRUE(f.bar.isSearching());
    ASSERT_TRUE(f.view()->replaceCharacters({3, 0}, QStringLiteral("\u00E9\u00E9")));
    ASSERT_TRUE(finished.wait(60'000));
    const QString edited =
        QStringView(original).first(3) + QStringLiteral("\u00E9\u00E9") + QStringView(original).sliced(3);
    EXPECT_TRUE(f.view()->string() == edited);
    EXPECT_EQ(f.selection(), (TextRange{edited.size() - 5, 5}));

    f.bar.replaceCurrent();
    EXPECT_TRUE(f.view()->string() == QStringView(edited).chopped(5) + QStringLiteral("okapi"));
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_FALSE(finished.last().first().toBool());
    EXPECT_EQ(f.beeps, 1);
}

TEST(FindBarTest, countsUpToTheCapAndDropsStaleResults)
{
    FindBarFixture f(QString(1200, u'x'));
    f.view()->setSelectedRange({1200, 0});
    f.bar.showFind();
    f.bar.setQuery(QStringLiteral("x"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return f.bar.countText() == L::string(QStringLiteral("notes.find.totalCapped")).arg(999); }, 5000));
    f.view()->setSelectedRange({0, 0});
    f.bar.findNext();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return f.bar.countText() == L::string(QStringLiteral("notes.find.countCapped")).arg(1).arg(999); },
        5000));

    FindBarFixture few(QStringLiteral("ab ab"));
    few.view()->setSelectedRange({5, 0});
    few.bar.applyOptions({false, false, false});
    few.bar.showFind();
    few.bar.setQuery(QStringLiteral("ab"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return few.bar.countText() == L::string(QStringLiteral("notes.find.total")).arg(2); }, 5000));
    few.bar.setQuery(QStringLiteral("zz"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return few.bar.countText() == L::string(QStringLiteral("notes.find.noResults")); }, 5000));
}

TEST(FindBarTest, showAdoptsAShortSingleLineSelection)
{
    struct Case {
        const char* name;
        QString text;
        TextRange selection;
        QString query;
    };
    const QString longLine(201, u'w');
    const std::array<Case, 3> cases{{
        {"a word", QStringLiteral("hello world"), {6, 5}, QStringLiteral("world")},
        {"across a break", QStringLiteral("hello\nworld"), {3, 5}, QStringLiteral("prior")},
        {"too long", longLine, {0, 201}, QStringLiteral("prior")},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FindBarFixture f(c.text);
        f.bar.setQuery(QStringLiteral("prior"));
        f.view()->setSelectedRange(c.selection);
        f.bar.showFind();
        EXPECT_EQ(f.bar.state().query, c.query);
        auto* field = f.bar.findChild<QLineEdit*>(QStringLiteral("notesFindQuery"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), c.query);
    }
    FindBarFixture f(QStringLiteral("x"));
    f.bar.showReplace();
    f.bar.showFind();
    EXPECT_TRUE(f.bar.state().showsReplacement());
    f.bar.dismissPanel();
    EXPECT_FALSE(f.bar.state().isVisible());
    EXPECT_TRUE(f.bar.isHidden());
}

TEST(FindBarTest, optionsFromOutsideAreNotReportedBack)
{
    FindBarFixture f(QStringLiteral("Ab ab"));
    int reported = 0;
    QObject::connect(&f.bar, &FindReplaceController::optionsChanged, [&](const notes::FindOptions&) { ++reported; });
    f.bar.applyOptions({true, false, true});
    EXPECT_EQ(reported, 0);
    EXPECT_TRUE(f.bar.state().options.caseSensitive);
    f.bar.toggleCaseSensitive();
    EXPECT_EQ(reported, 1);
    EXPECT_FALSE(f.bar.state().options.caseSensitive);
}

}  // namespace
}  // namespace qv::notesapp
