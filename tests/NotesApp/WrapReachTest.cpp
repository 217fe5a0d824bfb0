// A text too long to wrap whole is wrapped where it shows: the lines in view, the caret's, and those the keys move
// over, never the rest in the background.
#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/SurfaceIdleGate.h"

namespace qv::notesapp::wrapreach {
namespace {

constexpr long kLines = 12000;

// Lines of some 300 characters, each taking several display lines, over the bytes wrapped whole.
QString longText()
{
    QString line;
    while (line.size() < 300)
        line += QStringLiteral("wrapped words ");
    return line + QString(u'\n' + line).repeated(kLines - 1);
}

long send(NotesTextView* view, unsigned int message, long wParam = 0, long lParam = 0)
{
    return view->SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
}

// Whether the surface has laid out `line` for wrapping: it counts as many display lines as the line takes.
bool wrapped(NotesTextView* view, long line)
{
    return send(view, NotesTextView::SCI_VISIBLEFROMDOCLINE, line + 1) - send(view, NotesTextView::SCI_VISIBLEFROMDOCLINE, line)
           == send(view, NotesTextView::SCI_WRAPCOUNT, line);
}

long topLine(NotesTextView* view)
{
    return send(view, NotesTextView::SCI_DOCLINEFROMVISIBLE, send(view, NotesTextView::SCI_GETFIRSTVISIBLELINE));
}

// The display line of the top line of the view that shows at the top.
long subLine(NotesTextView* view)
{
    return send(view, NotesTextView::SCI_GETFIRSTVISIBLELINE)
           - send(view, NotesTextView::SCI_VISIBLEFROMDOCLINE, topLine(view));
}

long caretLine(NotesTextView* view)
{
    return send(view, NotesTextView::SCI_LINEFROMPOSITION, send(view, NotesTextView::SCI_GETCURRENTPOS));
}

void turn(int turns = 40)
{
    for (int i = 0; i < turns; ++i)
        QCoreApplication::processEvents();
}

// A shown editor holding the long text, wrapped, whole; the gate's clock moves on by its budget at every reading, so
// that the idle work, were it let run, would run a stretch at every turn.
class WrapReach : public ::testing::Test {
protected:
    void SetUp() override
    {
        SurfaceIdleGate& gate = SurfaceIdleGate::shared();
        gate.setClock([this] { return m_now += SurfaceIdleGate::workBudget; });
        editor.view()->resize(640, 400);
        editor.view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.view()));
        editor.setWrapsLines(true);
        editor.setText(longText());
        view = editor.textView();
        view->finishArriving();
        view->setFocus();
        turn();
        ASSERT_TRUE(view->wrapsOnlyWhatShows());
        ASSERT_GT(send(view, NotesTextView::SCI_WRAPCOUNT, kLines / 2), 1);
    }
    void TearDown() override { SurfaceIdleGate::shared().setClock(systemSteadyNow()); }

    SteadyClock::time_point m_now{};
    EditorViewController editor;
    NotesTextView* view = nullptr;
};

// The lines in view are wrapped and no other; a line not laid out yet counts one display line in the scroll bar's
// range, which grows as the lines brought into view are wrapped, while the line at the top of the view stays there.
TEST_F(WrapReach, theRangeCountsUnwrappedLinesOnceAndGrowsUnderAnAnchoredView)
{
    for (long at = 0; at < 3; ++at)
        EXPECT_TRUE(wrapped(view, at)) << at;
    EXPECT_FALSE(wrapped(view, kLines / 2));
    EXPECT_FALSE(wrapped(view, kLines - 1));
    QScrollBar* bar = view->verticalScrollBar();
    const int estimated = bar->maximum();
    EXPECT_LT(estimated, kLines + 100);

    constexpr long kShown = 6000;
    send(view, NotesTextView::SCI_SETFIRSTVISIBLELINE, send(view, NotesTextView::SCI_VISIBLEFROMDOCLINE, kShown));
    ASSERT_TRUE(QTest::qWaitFor([&] { return wrapped(view, kShown + 1); }, 10000));
    turn();
    EXPECT_EQ(topLine(view), kShown);
    EXPECT_EQ(send(view, NotesTextView::SCI_GETFIRSTVISIBLELINE),
              send(view, NotesTextView::SCI_VISIBLEFROMDOCLINE, kShown));
    EXPECT_GT(bar->maximum(), estimated);
    EXPECT_EQ(bar->value(), send(view, NotesTextView::SCI_GETFIRSTVISIBLELINE));
    EXPECT_FALSE(wrapped(view, kShown / 2));
    EXPECT_FALSE(wrapped(view, kLines - 1));

    // A key moving the caret along its line leaves the view where it was, the second display line of the top line
    // at the top.
    send(view, NotesTextView::SCI_SETFIRSTVISIBLELINE, send(view, NotesTextView::SCI_VISIBLEFROMDOCLINE, kShown) + 1);
    const long position = send(view, NotesTextView::SCI_POSITIONFROMLINE, kShown + 2) + 5;
    send(view, NotesTextView::SCI_SETEMPTYSELECTION, position);
    turn();
    ASSERT_EQ(topLine(view), kShown);
    ASSERT_EQ(subLine(view), 1);
    QTest::keyClick(view, Qt::Key_Right);
    turn();
    EXPECT_EQ(send(view, NotesTextView::SCI_GETCURRENTPOS), position + 1);
    EXPECT_EQ(topLine(view), kShown);
    EXPECT_EQ(subLine(view), 1);
    EXPECT_FALSE(wrapped(view, kShown / 2));

    // Ctrl+Down scrolls the view by a display line, within the top line, and lays out nothing more.
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    turn();
    EXPECT_EQ(topLine(view), kShown);
    EXPECT_EQ(subLine(view), 2);
    EXPECT_FALSE(wrapped(view, kShown / 2));

    // A click places the caret on the line under it, and lays out nothing more.
    const long lineHeight = send(view, NotesTextView::SCI_TEXTHEIGHT, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(40, int(lineHeight * 5 + lineHeight / 2)));
    turn();
    EXPECT_GE(caretLine(view), kShown);
    EXPECT_LE(caretLine(view), kShown + 5);
    EXPECT_FALSE(wrapped(view, kShown / 2));
    EXPECT_FALSE(wrapped(view, kLines - 1));
}

// Ctrl+End lands on the very end with the last lines wrapped and the lines between left alone; Page Up and Up then
// move by display lines over lines wrapped as they come into view, a line's own display lines included.
TEST_F(WrapReach, aJumpToTheEndLandsExactlyAndTheKeysMoveByDisplayLines)
{
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    turn();
    EXPECT_EQ(view->selectedRange(), (notes::TextRange{view->utf16Length(), 0}));
    EXPECT_TRUE(wrapped(view, kLines - 1));
    EXPECT_GE(topLine(view), kLines - 10);
    EXPECT_FALSE(wrapped(view, kLines / 2));
    EXPECT_FALSE(wrapped(view, 10));

    const long rows = send(view, NotesTextView::SCI_LINESONSCREEN);
    const auto displayLine = [&](long position) {
        const long line = send(view, NotesTextView::SCI_LINEFROMPOSITION, position);
        const long lineHeight = send(view, NotesTextView::SCI_TEXTHEIGHT, 0);
        const long inLine = (send(view, NotesTextView::SCI_POINTYFROMPOSITION, 0, position)
                             - send(view, NotesTextView::SCI_POINTYFROMPOSITION, 0,
                                    send(view, NotesTextView::SCI_POSITIONFROMLINE, line)))
                            / lineHeight;
        return send(view, NotesTextView::SCI_VISIBLEFROMDOCLINE, line) + inLine;
    };
    const long before = displayLine(send(view, NotesTextView::SCI_GETCURRENTPOS));
    QTest::keyClick(view, Qt::Key_PageUp);
    turn();
    const long caret = send(view, NotesTextView::SCI_GETCURRENTPOS);
    EXPECT_EQ(displayLine(caret), before - (rows - 1));
    for (long at = topLine(view); at <= caretLine(view); ++at)
        EXPECT_TRUE(wrapped(view, at)) << at;
    EXPECT_FALSE(wrapped(view, kLines / 2));

    // Up from a line's second display line stays on that line; Shift+Up selects from where the caret was.
    const long line = caretLine(view);
    const long lineStart = send(view, NotesTextView::SCI_POSITIONFROMLINE, line);
    const long secondRow = send(view, NotesTextView::SCI_POSITIONFROMPOINT,
                                send(view, NotesTextView::SCI_POINTXFROMPOSITION, 0, lineStart),
                                send(view, NotesTextView::SCI_POINTYFROMPOSITION, 0, lineStart)
                                    + send(view, NotesTextView::SCI_TEXTHEIGHT, 0) * 3 / 2);
    send(view, NotesTextView::SCI_SETEMPTYSELECTION, secondRow);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(caretLine(view), line);
    EXPECT_EQ(send(view, NotesTextView::SCI_GETCURRENTPOS), lineStart);
    QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(caretLine(view), line - 1);
    EXPECT_EQ(send(view, NotesTextView::SCI_GETANCHOR), lineStart);
    EXPECT_FALSE(wrapped(view, kLines / 2));

    // Home of the text, and back to the end: the caret where the keys put it, the middle never laid out.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    turn();
    EXPECT_EQ(view->selectedRange(), (notes::TextRange{0, 0}));
    EXPECT_EQ(topLine(view), 0);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(caretLine(view), 0);
    EXPECT_FALSE(wrapped(view, kLines / 2));
}

// A selection set far into the text and scrolled to, as find and go-to-line do: once the lines in view are wrapped,
// the selected line still shows, whichever way the view came to it.
TEST_F(WrapReach, aRangeScrolledToStillShowsOnceTheLinesInViewAreWrapped)
{
    const qsizetype perLine = (view->utf16Length() + 1) / kLines;
    for (const long line : {9000L, 3000L, 11990L, 20L}) {
        SCOPED_TRACE(line);
        const notes::TextRange range{perLine * line + 3, 4};
        view->setSelectedRange(range);
        view->scrollRangeToVisible(range);
        turn();
        EXPECT_EQ(caretLine(view), line);
        const long rows = send(view, NotesTextView::SCI_LINESONSCREEN);
        const long row = send(view, NotesTextView::SCI_POINTYFROMPOSITION, 0, send(view, NotesTextView::SCI_GETCURRENTPOS))
                         / send(view, NotesTextView::SCI_TEXTHEIGHT, 0);
        EXPECT_GE(row, 0);
        EXPECT_LT(row, rows);
        EXPECT_TRUE(wrapped(view, line));
    }
    EXPECT_FALSE(wrapped(view, 6000));
}

// An edit far into the text, where nothing was wrapped before the caret went: it lands where the caret is, its line
// is wrapped, and the lines between stay as they were; undone, the text is as it was.
TEST_F(WrapReach, anEditInALineNotWrappedBeforeLandsAtTheCaret)
{
    constexpr long kEdited = 9000;
    const QString before = view->string();
    const qsizetype at = (before.size() + 1) / kLines * kEdited + 7;
    EXPECT_FALSE(wrapped(view, kEdited));
    view->setSelectedRange({at, 0});
    view->scrollRangeToVisible({at, 0});
    QTest::keyClick(view, Qt::Key_X);
    turn();
    EXPECT_EQ(view->text({at, 1}), QStringLiteral("x"));
    EXPECT_EQ(view->selectedRange(), (notes::TextRange{at + 1, 0}));
    EXPECT_EQ(caretLine(view), kEdited);
    EXPECT_TRUE(wrapped(view, kEdited));
    EXPECT_FALSE(wrapped(view, kEdited / 2));
    view->undo();
    turn();
    EXPECT_EQ(view->string(), before);
}

// A shorter text set in its place is wrapped whole again in the background, from the surface's own idle work that was
// barred while the long one showed.
TEST_F(WrapReach, aShorterTextInItsPlaceIsWrappedWholeAgain)
{
    QString line;
    while (line.size() < 300)
        line += QStringLiteral("short words ");
    constexpr long kShortLines = 2000;
    const auto* layer = reinterpret_cast<const void*>(send(view, NotesTextView::SCI_GETDIRECTPOINTER));
    EXPECT_FALSE(SurfaceIdleGate::shared().isIdleWorkAllowed(layer));
    editor.setText(line + QString(u'\n' + line).repeated(kShortLines - 1));
    view->finishArriving();
    EXPECT_FALSE(view->wrapsOnlyWhatShows());
    EXPECT_TRUE(SurfaceIdleGate::shared().isIdleWorkAllowed(layer));
    EXPECT_TRUE(QTest::qWaitFor([&] { return wrapped(view, kShortLines - 1) && wrapped(view, kShortLines / 2); }, 30000));
}

}  // namespace
}  // namespace qv::notesapp::wrapreach
