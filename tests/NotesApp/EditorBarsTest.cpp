#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "EditorFixture.h"
#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/TabController.h"
#include "NotesCore/DraftStoreError.h"
#include "NotesCore/NotesAction.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::notesapp {
namespace {

using Placement = NoteWindowController::Placement;

constexpr int kBarsBound = 10000;

// The caret's line whole inside the surface's visible area.
bool caretLineInView(const NotesTextView* view)
{
    const long caret = view->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long y = view->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, caret);
    const long line = view->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL, 0L);
    return y >= 0 && y + line <= view->viewport()->height();
}

// Until the caret brought into view by the last move or resize stays put: a paint that leaves the view where it was.
void settle(NotesTextView* view)
{
    long before = -1;
    while (before != view->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE)) {
        before = view->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
        view->viewport()->repaint();
        QApplication::processEvents();
    }
}

/// The tab's text view in a window of 700×500 on screen; null, with the failure added, when it never shows.
NotesTextView* shownView(NoteWindowController* tab)
{
    NotesTextView* view = tab->editor()->textView();
    QWidget* top = view->window();
    top->resize(700, 500);
    top->show();
    if (!QTest::qWaitForWindowExposed(top)) {
        ADD_FAILURE() << "the editor's window never showed";
        return nullptr;
    }
    return view;
}

/// Four hundred numbered lines, more than the window shows.
QString fourHundredLines()
{
    QString text;
    for (int i = 1; i <= 400; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

// A bar or notice shown above or below the text takes height from it: a caret that was on the last line in view
// (at the end of the text, after Ctrl+End) stays in view, whichever bar it is, and so does one the window
// shrinking takes over.
TEST(EditorBarsTest, aBarShownAboveOrBelowTheTextKeepsTheCaretInView)
{
    struct Case {
        const char* name;
        std::function<void(EditorFixture&, NoteWindowController*)> before;
        std::function<void(EditorFixture&, NoteWindowController*)> show;
    };
    const auto none = [](EditorFixture&, NoteWindowController*) {};
    const Case cases[] = {
        {"the draft notice", none,
         [](EditorFixture& e, NoteWindowController*) {
             Q_EMIT e.drafts->errorRecorded(notes::DraftError{notes::DraftStoreError{8}});
         }},
        {"the find bar", none, [](EditorFixture&, NoteWindowController* tab) { tab->perform(NotesAction::find); }},
        {"the replace bar", none,
         [](EditorFixture&, NoteWindowController* tab) { tab->perform(NotesAction::replace); }},
        {"the status bar",
         [](EditorFixture&, NoteWindowController* tab) { tab->perform(NotesAction::toggleStatusBar); },
         [](EditorFixture&, NoteWindowController* tab) { tab->perform(NotesAction::toggleStatusBar); }},
        {"a shorter window", none,
         [](EditorFixture&, NoteWindowController* tab) {
             QWidget* top = tab->editor()->textView()->window();
             top->resize(top->width(), top->height() - 90);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture e;
        NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
        NotesTextView* view = shownView(tab);
        ASSERT_TRUE(view);
        c.before(e, tab);
        ASSERT_TRUE(EditorFixture::type(tab, fourHundredLines()));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return caretLineInView(view); }, kBarsBound));
        ASSERT_GT(view->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0);
        // The notice comes at an autosave, long after the key.
        settle(view);
        const int height = view->height();
        c.show(e, tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->height() < height; }, kBarsBound));
        EXPECT_TRUE(QTest::qWaitFor([&] { return caretLineInView(view); }, kBarsBound));
    }
}

// Scrolled away from the caret, the user's place stays where it is when a bar comes.
TEST(EditorBarsTest, aCaretOutOfViewIsNotBroughtBackByABar)
{
    EditorFixture e;
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    NotesTextView* view = shownView(tab);
    ASSERT_TRUE(view);
    ASSERT_TRUE(EditorFixture::type(tab, fourHundredLines()));
    view->setSelectedRange({0, 0});
    settle(view);
    view->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 200UL);
    QApplication::processEvents();
    ASSERT_FALSE(caretLineInView(view));
    Q_EMIT e.drafts->errorRecorded(notes::DraftError{notes::DraftStoreError{8}});
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 200);
}

}  // namespace
}  // namespace qv::notesapp
