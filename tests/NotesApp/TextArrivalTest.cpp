// A long text set whole reaches the surface in parts over turns of the event loop, and keys typed meanwhile land
// where the caret shows them.
#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include <QTest>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/SurfaceSlices.h"
#include "NotesCore/LineIndex.h"

namespace qv::notesapp {
namespace {

// Lines of some 60 units with non-ASCII words, CR LF and a lone CR among them, past the length that arrives whole.
QString longText()
{
    QString text;
    for (int i = 0; text.size() <= NotesTextView::arrivalWholeUnits + NotesTextView::arrivalPartUnits * 3; ++i) {
        text += QStringLiteral("line %1 café naïve 日本語 \U0001F600 the quick brown fox jumps").arg(i);
        text += i % 97 == 0 ? QStringLiteral("\r\n") : i % 89 == 0 ? QStringLiteral("\r") : QStringLiteral("\n");
    }
    return text;
}

long surfaceLines(NotesTextView* view)
{
    return view->SendScintilla(NotesTextView::SCI_GETLINECOUNT);
}

// On a clock that one part uses up, one part arrives per turn: no turn hands the surface the whole text (and with it
// the making of its tables of every line), wrapped or not. Keys typed at the start and in the middle meanwhile land
// where the caret is, the text reads exactly as the keys left it, the line index is a fresh one's, and undo takes
// back the keys alone.
TEST(TextArrivalTest, aLongTextArrivesAPartPerTurnAndTakesKeysMeanwhile)
{
    const QString text = longText();
    const notes::LineIndex whole(text);
    const long wholeLines = long(whole.lineCount());
    for (const bool wraps : {true, false}) {
        SCOPED_TRACE(wraps ? "wrapped" : "unwrapped");
        EditorViewController editor;
        editor.view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.view()));
        editor.setWrapsLines(wraps);
        NotesTextView* view = editor.textView();
        SteadyClock::time_point now{};
        view->setArrivalClock([&now] { return now += NotesTextView::arrivalBudget; });
        editor.setText(text);
        ASSERT_TRUE(view->isArriving());
        EXPECT_LT(surfaceLines(view), wholeLines / 8);
        EXPECT_EQ(view->utf16Length() + view->unitsToArrive(), text.size());

        view->setFocus();
        view->setSelectedRange({5, 0});
        QTest::keyClicks(view, QStringLiteral("AB"));
        QString expected = text;
        expected.insert(5, QStringLiteral("AB"));
        int turns = 0;
        bool typedInTheMiddle = false;
        qsizetype middle = 0;
        while (view->isArriving() && turns < 1000) {
            const qsizetype before = view->utf16Length();
            QCoreApplication::processEvents();
            ++turns;
            EXPECT_LE(view->utf16Length() - before, NotesTextView::arrivalPartUnits);
            if (!typedInTheMiddle && view->utf16Length() > NotesTextView::arrivalWholeUnits / 2) {
                // At the start of a line that arrived turns ago, well before the end of what has (after "AB").
                middle = *whole.start(whole.lineNumber(view->utf16Length() / 2)) + 2;
                view->setSelectedRange({middle, 0});
                QTest::keyClick(view, Qt::Key_X);
                QTest::keyClick(view, Qt::Key_Return);
                typedInTheMiddle = true;
            }
        }
        ASSERT_FALSE(view->isArriving());
        EXPECT_GT(turns, int(text.size() / NotesTextView::arrivalPartUnits) / 2);
        ASSERT_TRUE(typedInTheMiddle);
        expected.insert(middle, QStringLiteral("x\n"));
        EXPECT_EQ(surfaceLines(view), wholeLines + 1);
        EXPECT_TRUE(view->string() == expected);
        EXPECT_EQ(editor.place().characters, expected.size());
        EXPECT_EQ(editor.lines(), notes::LineIndex(expected));
        for (int undone = 0; undone < 8 && view->isUndoAvailable(); ++undone)
            view->undo();
        EXPECT_TRUE(view->string() == text);
    }
}

// What reaches the end of what has arrived (a selection or an edit past it, a reader of the whole text) is given the
// whole text first, so the end is the text's own.
TEST(TextArrivalTest, reachingTheEndOfWhatHasArrivedTakesTheRestFirst)
{
    const QString text = longText();
    struct Case {
        const char* name;
        std::function<void(NotesTextView*)> reach;
        QString expected;
    };
    const std::array<Case, 3> cases{{
        {"a selection past it",
         [&text](NotesTextView* view) {
             view->setSelectedRange({text.size(), 0});
             QTest::keyClick(view, Qt::Key_Z);
         },
         text + u'z'},
        {"an edit past it",
         [&text](NotesTextView* view) {
             view->replaceCharacters({text.size() - 1, 1}, QStringLiteral("z"));
         },
         text.first(text.size() - 1) + u'z'},
        {"a reader of the whole text", [](NotesTextView* view) { (void)view->utf8(); }, text},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorViewController editor;
        editor.view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.view()));
        NotesTextView* view = editor.textView();
        editor.setText(text);
        ASSERT_TRUE(view->isArriving());
        view->setFocus();
        c.reach(view);
        EXPECT_FALSE(view->isArriving());
        EXPECT_TRUE(view->string() == c.expected);
        EXPECT_EQ(editor.lines(), notes::LineIndex(c.expected));
    }
}

// A key that reaches the end of what has arrived, or goes to the end of the text, does not take the rest in its own
// turn: it waits for the rest, the keys after it wait behind it while the parts go on arriving a slice per turn (the
// surface shows how far), and then they all act on the whole text in order, each its own undo step as typed. What is
// not a key the surface takes (a click, a command) acts after the keys typed before it, on the text as it showed.
TEST(TextArrivalTest, keysReachingTheEndWaitForTheRestAndFollowInOrder)
{
    const QString text = longText();
    struct Case {
        const char* name;
        std::function<void(NotesTextView*)> type;
        std::function<void(NotesTextView*)> after;  // once the keys wait, before the text has arrived
        std::function<QString(qsizetype arrived)> expected;
        bool caretAtTheEnd;
    };
    const auto keys = [](std::function<void(NotesTextView*)> first, QString typed) {
        return [first = std::move(first), typed = std::move(typed)](NotesTextView* view) {
            first(view);
            QTest::keyClicks(view, typed.first(2));
            QTest::keyClick(view, Qt::Key_Return);
            QTest::keyClicks(view, typed.sliced(2));
        };
    };
    const auto toTheEnd = [](NotesTextView* view) { QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier); };
    const std::array<Case, 5> cases{{
        {"keys after one to the end",
         keys(toTheEnd, QStringLiteral("xyz")),
         {},
         [&text](qsizetype) -> QString { return text + QStringLiteral("xy\nz"); },
         true},
        {"keys at the end of what has arrived",
         keys([](NotesTextView* view) { view->SendScintilla(NotesTextView::SCI_DOCUMENTEND); }, QStringLiteral("xyz")),
         {},
         [&text](qsizetype arrived) -> QString { return QString(text).insert(arrived, QStringLiteral("xy\nz")); },
         false},
        {"a key selecting to the end",
         [](NotesTextView* view) {
             view->setSelectedRange({0, 0});
             QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
             QTest::keyClick(view, Qt::Key_Q);
         },
         {},
         [](qsizetype) -> QString { return QStringLiteral("q"); },
         true},
        {"a click after the keys", keys(toTheEnd, QStringLiteral("xyz")),
         [](NotesTextView* view) {
             QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(6, 3));
             QTest::keyClick(view, Qt::Key_B);
         },
         [&text](qsizetype) -> QString { return u'b' + text + QStringLiteral("xy\nz"); }, false},
        {"select all from the menus after the keys", keys(toTheEnd, QStringLiteral("xyz")),
         [](NotesTextView* view) {
             QMetaObject::invokeMethod(view, "selectAll");
             QTest::keyClick(view, Qt::Key_K);
         },
         [](qsizetype) -> QString { return QStringLiteral("k"); }, true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorViewController editor;
        editor.view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.view()));
        editor.setWrapsLines(true);
        NotesTextView* view = editor.textView();
        SteadyClock::time_point now{};
        view->setArrivalClock([&now] { return now += NotesTextView::arrivalBudget; });
        editor.setText(text);
        ASSERT_TRUE(view->isArriving());
        view->setFocus();
        const qsizetype arrived = view->utf16Length();
        c.type(view);
        // The keys' turns ended with the rest still to arrive.
        EXPECT_TRUE(view->isArriving());
        EXPECT_TRUE(view->hasWaitingKeys());
        EXPECT_LT(view->utf16Length(), text.size() / 2);
        auto* progress = view->findChild<QWidget*>(QStringLiteral("notesArrivalProgress"));
        ASSERT_TRUE(progress);
        EXPECT_TRUE(progress->isVisible());
        EXPECT_FALSE(progress->accessibleName().isEmpty());
        if (c.after)
            c.after(view);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isArriving(); }, 60000));
        EXPECT_FALSE(view->hasWaitingKeys());
        EXPECT_FALSE(progress->isVisible());
        const QString expected = c.expected(arrived);
        EXPECT_TRUE(view->string() == expected) << view->utf16Length() << " units, want " << expected.size();
        EXPECT_EQ(editor.lines(), notes::LineIndex(expected));
        if (c.caretAtTheEnd)
            EXPECT_EQ(view->selectedRange(), (notes::TextRange{expected.size(), 0}));
        for (int undone = 0; undone < 8 && view->isUndoAvailable(); ++undone)
            view->undo();
        EXPECT_TRUE(view->string() == text);
    }
}

// A copy of the text made a slice per turn (an autosave's, a save's, the word count's) asked for while the text
// arrives is of the whole text, keys typed meanwhile included.
TEST(TextArrivalTest, aSlicedCopyAskedForWhileTheTextArrivesIsOfTheWholeText)
{
    const QString text = longText();
    EditorViewController editor;
    editor.view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.view()));
    NotesTextView* view = editor.textView();
    editor.setText(text);
    ASSERT_TRUE(view->isArriving());
    view->setFocus();
    view->setSelectedRange({0, 0});
    QTest::keyClick(view, Qt::Key_Q);
    std::optional<QByteArray> copied;
    QObject context;
    SurfaceSlices::read(view, &context, [&copied](QByteArray bytes, quint64) { copied = std::move(bytes); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return copied.has_value(); }, 60000));
    EXPECT_FALSE(view->isArriving());
    EXPECT_TRUE(QString::fromUtf8(*copied) == u'q' + text);
}

// Every text lands in a document that keeps no style byte per text byte, a text needing a large buffer in one made
// for it on a worker while its first part shows: the text reads exactly, the selection, the view's settings (line
// ends typed as LF, read-only) and the line index are as they were, and the arrival is no undo step. Keys typed
// before that document is there stay in the text with their undo step.
TEST(TextArrivalTest, everyTextLandsInADocumentWithoutStylesWithTheKeysTypedMeanwhile)
{
    const QString large = longText().repeated(14);
    ASSERT_GE(large.toUtf8().size(), NotesTextView::roomyDocumentBytes + NotesTextView::roomyDocumentBytes / 8);
    struct Case {
        const char* name;
        QString text;
        bool typesFirst;
        bool readOnly;
    };
    const std::array<Case, 6> cases{{
        {"short", QStringLiteral("short text\nof two lines"), false, false},
        {"long", longText(), true, false},
        {"large", large, false, false},
        {"large, keys typed before its document", large, true, false},
        {"large, read-only", large, false, true},
        {"large, set again while its document is made", large, false, false},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorViewController editor;
        editor.view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.view()));
        editor.setWrapsLines(true);
        NotesTextView* view = editor.textView();
        view->setFocus();
        if (std::string_view(c.name).ends_with("made"))
            editor.setText(longText().repeated(15));
        editor.setText(c.text);
        const long shownFirst = view->SendScintilla(NotesTextView::SCI_GETDOCPOINTER);
        view->setReadOnly(c.readOnly);
        QString expected = c.text;
        if (c.typesFirst) {
            view->setSelectedRange({5, 0});
            QTest::keyClicks(view, QStringLiteral("AB"));
            expected.insert(5, QStringLiteral("AB"));
        } else {
            view->setSelectedRange({3, 4});
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isArriving(); }, 120000));
        EXPECT_TRUE(view->SendScintilla(NotesTextView::SCI_GETDOCUMENTOPTIONS)
                    & NotesTextView::SC_DOCUMENTOPTION_STYLES_NONE);
        // Keys typed meanwhile or not, the large text is in the document made for it: sized in place instead, the
        // window's thread would fault in the room for the whole text at once.
        if (c.text.size() == large.size())
            EXPECT_NE(view->SendScintilla(NotesTextView::SCI_GETDOCPOINTER), shownFirst);
        EXPECT_TRUE(view->string() == expected);
        EXPECT_EQ(editor.lines(), notes::LineIndex(expected));
        EXPECT_EQ(view->selectedRange(), (c.typesFirst ? notes::TextRange{7, 0} : notes::TextRange{3, 4}));
        EXPECT_EQ(view->isReadOnly(), c.readOnly);
        if (c.readOnly)
            continue;
        for (int undone = 0; undone < 4 && view->isUndoAvailable(); ++undone)
            view->undo();
        EXPECT_FALSE(view->isUndoAvailable());
        EXPECT_TRUE(view->string() == c.text);
        view->setSelectedRange({0, 0});
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_TRUE(view->text({0, 1}) == QStringLiteral("\n"));
    }
}

}  // namespace
}  // namespace qv::notesapp
