#include <array>
#include <memory>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "EditorFixture.h"
#include "NotesApp/DraftFailureNotice.h"
#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/TabController.h"
#include "NotesCore/DraftStore.h"
#include "NotesCore/NotesAction.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::notesapp {
namespace {

using notes::TabClosePolicy::Answer;

using Editor = EditorFixture;

/// Appends to a file so that its size, and so its stamp, changes.
void changeOnDisk(const QString& path)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::Append));
    out.write("changed elsewhere\n");
}

TEST(NoteWindowDiskChangeTest, keepMineMarksTheTabDirtyAndAsksNoMore)
{
    Editor e;
    const QString path = e.file(QStringLiteral("kept.txt"), "mine\n");
    NoteWindowController* tab = e.open(path);
    ASSERT_NE(tab, nullptr);
    const int& asked = e.questions->diskChangeQuestions;
    e.questions->diskChangeAnswer = DiskChangeAnswer::keepMine;
    QCoro::waitFor(tab->checkDiskOnFocus());
    EXPECT_EQ(asked, 0);  // unchanged file: no question
    changeOnDisk(path);
    QCoro::waitFor(tab->checkDiskOnFocus());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(tab->document().isDirty);
    EXPECT_TRUE(tab->window()->isDocumentEdited());
    EXPECT_FALSE(tab->isDiskConflictDeferred());
    QCoro::waitFor(tab->checkDiskOnFocus());
    EXPECT_EQ(asked, 1);

    // The next save writes the tab's text over the changed file without asking.
    bool saved = false;
    tab->saveDocument([&](bool ok) { saved = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved; }, 10000));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Editor::contents(path), QByteArray("mine\n"));
}

TEST(NoteWindowDiskChangeTest, cancelAsksAgainBeforeASaveAndWritesNothing)
{
    Editor e;
    const QString path = e.file(QStringLiteral("deferred.txt"), "start\n");
    NoteWindowController* tab = e.open(path);
    ASSERT_NE(tab, nullptr);
    const int& asked = e.questions->diskChangeQuestions;
    e.questions->diskChangeAnswer = DiskChangeAnswer::cancel;
    changeOnDisk(path);
    const QByteArray onDisk = Editor::contents(path);
    QCoro::waitFor(tab->checkDiskOnFocus());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(tab->isDiskConflictDeferred());

    std::optional<bool> saved;
    ASSERT_TRUE(Editor::type(tab, QStringLiteral("edited\n")));
    // Typing may have brought the window to the front, which asks again too; the save asks once more.
    const int askedBeforeSaving = asked;
    tab->saveDocument([&](bool ok) { saved = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, 10000));
    EXPECT_FALSE(*saved);
    EXPECT_EQ(asked, askedBeforeSaving + 1);
    EXPECT_EQ(Editor::contents(path), onDisk);
    EXPECT_TRUE(tab->document().isDirty);
}

TEST(NoteWindowSavingTest, saveAsOntoAFileOpenInAnotherTabIsRefused)
{
    Editor e;
    const QString first = e.file(QStringLiteral("first.txt"), "one\n");
    const QString second = e.file(QStringLiteral("second.txt"), "two\n");
    NoteWindowController* tab = e.open(first);
    ASSERT_NE(e.open(second), nullptr);
    ASSERT_NE(tab, nullptr);
    // The other tab's file named through a link and a dot segment is the same file.
    ASSERT_TRUE(QFile::link(e.folder.path(), e.folder.filePath(QStringLiteral("link"))));
    std::optional<bool> saved;
    tab->saveAs(e.folder.filePath(QStringLiteral("link/./second.txt")), std::nullopt, [&](bool ok) { saved = ok; });
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(*saved);
    ASSERT_EQ(e.questions->alerts.size(), 1);
    EXPECT_TRUE(e.questions->alerts.first().startsWith(QStringLiteral("notes.alert.saveFailed.title:")));
    EXPECT_EQ(Editor::contents(second), QByteArray("two\n"));
    EXPECT_EQ(tab->document().fileURL, first);

    // Its own file is allowed.
    saved.reset();
    tab->saveAs(first, notes::SaveEncodingOption::utf16LE, [&](bool ok) { saved = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, 10000));
    EXPECT_TRUE(*saved);
    EXPECT_EQ(Editor::contents(first), QByteArray("\xFF\xFEo\0n\0e\0\n\0", 10));
}

// A text too long to read at once, written through to its file at an autosave (and too long for a draft, which would
// read it anyway): the editor's text is read for the write over several turns while the user types on. The file gets
// the text as it read once the typing stopped, every key in it and never half of one text and half of another, and the
// tab reads saved; a write that fails is reported and the tab stays unsaved.
TEST(NoteWindowSavingTest, autosaveOfALongTextWritesTheTextTypedWhileItWasRead)
{
    const QByteArray original = QByteArray("line of text\n").repeated(700'000);
    ASSERT_GT(original.size(), notes::DraftStore::maxDraftLength);
    Editor e;
    const QString path = e.file(QStringLiteral("long.txt"), original);
    NoteWindowController* tab = e.open(path);
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->perform(notes::NotesAction::toggleWritesThrough));
    NotesTextView* view = tab->editor()->textView();
    ASSERT_TRUE(view->replaceCharacters({0, 0}, QStringLiteral("a")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->document().isDirty; }, 10000));

    tab->flushAutosave();
    const auto write = tab->pendingWrite();
    ASSERT_TRUE(write.has_value());
    // Typed before the copy of the text for the write has ended, at both ends of the text.
    ASSERT_TRUE(view->replaceCharacters({0, 0}, QStringLiteral("b")));
    // The end of the whole text, also of what is still arriving in the view.
    ASSERT_TRUE(view->replaceCharacters({view->utf16Length() + view->unitsToArrive(), 0}, QStringLiteral("c")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return write->isFinished(); }, 60000));
    EXPECT_FALSE(write->result().has_value());
    EXPECT_TRUE(Editor::contents(path) == "ba" + original + "c");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tab->document().isDirty; }, 10000));
    EXPECT_TRUE(e.questions->alertMessages(QStringLiteral("notes.alert.saveFailed.title")).isEmpty());

    // The file replaced by a folder: the write fails, says so and leaves the tab unsaved.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    e.questions->diskChangeAnswer = DiskChangeAnswer::keepMine;
    ASSERT_TRUE(view->replaceCharacters({0, 0}, QStringLiteral("d")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->document().isDirty; }, 10000));
    tab->flushAutosave();
    const auto failing = tab->pendingWrite();
    ASSERT_TRUE(failing.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return failing->isFinished(); }, 60000));
    EXPECT_TRUE(failing->result().has_value());
    EXPECT_EQ(e.questions->alertMessages(QStringLiteral("notes.alert.saveFailed.title")).size(), 1);
    EXPECT_TRUE(tab->document().isDirty);
}

// An untitled text too long to read at once but within the draft limit, at an autosave: its draft is read over
// several turns while the user types on, never whole at the autosave. Keys typed during the read start it again, so
// the draft holds them and never half of one text and half of another. A draft whose write fails is reported and the
// tab keeps its text, unsaved; the next autosave writes all of it.
TEST(NoteWindowDraftTest, autosaveReadsALongDraftOverTurnsAndKeepsTheKeysTypedMeanwhile)
{
    const QString original = QStringLiteral("line of text\n").repeated(300'000);
    ASSERT_LT(original.size(), notes::DraftStore::maxDraftLength);
    Editor e;
    NoteWindowController* tab = e.tabs->newBlank(NoteWindowController::Placement::makeNewWindow());
    ASSERT_NE(tab, nullptr);
    NotesTextView* view = tab->editor()->textView();
    // Typed: the tab has taken the edit, and its autosave is due.
    const auto typeAt = [&](qsizetype at, const QString& text) {
        QSignalSpy taken(tab->editor(), &EditorViewController::textChanged);
        return view->replaceCharacters({at, 0}, text) && QTest::qWaitFor([&] { return !taken.isEmpty(); }, 10000);
    };
    ASSERT_TRUE(typeAt(0, original));
    const QUuid id = tab->document().draftID;
    const auto draftText = [&]() -> std::optional<QString> {
        for (const notes::DraftRecord& record : e.draftRecords())
            if (record.id == id)
                return record.text;
        return std::nullopt;
    };

    tab->flushAutosave();
    // Nothing is written before the read has taken its turns.
    EXPECT_EQ(draftText(), std::nullopt);
    ASSERT_TRUE(view->replaceCharacters({0, 0}, QStringLiteral("b")));
    // The end of the whole text, also of what is still arriving in the view.
    ASSERT_TRUE(view->replaceCharacters({view->utf16Length() + view->unitsToArrive(), 0}, QStringLiteral("c")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return draftText().has_value(); }, 60000));
    EXPECT_TRUE(draftText() == QStringLiteral("b") + original + QStringLiteral("c"));

    // The draft's file replaced by a folder: the write fails and says so, and the text stays the tab's, unsaved.
    const QString draftPath = e.folder.filePath(QStringLiteral("drafts/") + notes::DraftRecord::fileName(id));
    ASSERT_TRUE(QFile::remove(draftPath));
    ASSERT_TRUE(QDir().mkdir(draftPath));
    ASSERT_TRUE(typeAt(0, QStringLiteral("d")));
    const qint64 errorsBefore = e.drafts->errorCount();
    tab->flushAutosave();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            e.drafts->drain();
            return e.drafts->errorCount() > errorsBefore;
        },
        60000));
    const DraftFailureNotice* notice = DraftFailureNotice::of(tab->window()->contentWidget());
    EXPECT_TRUE(notice && !notice->isHidden());
    EXPECT_TRUE(tab->document().isDirty);
    EXPECT_TRUE(view->string() == QStringLiteral("db") + original + QStringLiteral("c"));
    ASSERT_TRUE(QDir().rmdir(draftPath));
    ASSERT_TRUE(typeAt(view->utf16Length(), QStringLiteral("e")));
    tab->flushAutosave();
    ASSERT_TRUE(QTest::qWaitFor([&] { return draftText().has_value(); }, 60000));
    EXPECT_TRUE(draftText() == QStringLiteral("db") + original + QStringLiteral("ce"));
}

// A tab whose unsaved text is larger than any draft can hold is never closed silently: closing it asks
// whether to save, whatever the gesture and the close setting say.
TEST(NoteWindowClosingTest, textNoDraftCanHoldAsksBeforeClosing)
{
    struct Case {
        const char* name;
        qsizetype length;
        TabbedWindow::CloseGesture gesture;
        bool asks;
    };
    const std::array<Case, 3> cases{{
        {"small text by the tab", 10, TabbedWindow::CloseGesture::tab, false},
        {"huge text by the tab", notes::DraftStore::maxDraftLength + 1, TabbedWindow::CloseGesture::tab, true},
        {"huge text by the window's button", notes::DraftStore::maxDraftLength + 1, TabbedWindow::CloseGesture::window,
         true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        notes::NotesSettings settings = e.tabs->settings();
        settings.setCloseTabBehavior(notes::CloseTabBehavior::keepDraftSilently);
        e.tabs->apply(settings);
        NoteWindowController* tab = e.tabs->newBlank(NoteWindowController::Placement::makeNewWindow());
        ASSERT_NE(tab, nullptr);
        // Lines of a hundred: the length is what counts, and one line of millions took seconds to lay out.
        QString text(c.length, u'x');
        for (qsizetype i = 99; i < text.size(); i += 100)
            text[i] = u'\n';
        ASSERT_TRUE(Editor::type(tab, text));
        e.questions->closeAnswer = Answer::cancel;
        tab->window()->performClose(c.gesture);
        QCoreApplication::processEvents();
        EXPECT_EQ(e.questions->closeQuestions, c.asks ? 1 : 0);
        EXPECT_EQ(e.tabs->controllers().size(), c.asks ? 1 : 0);
    }
}

}  // namespace
}  // namespace qv::notesapp
