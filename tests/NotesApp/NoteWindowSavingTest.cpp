#include <array>
#include <memory>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "EditorFixture.h"
#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/TabController.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"
#include "NotesCore/DraftStore.h"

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
        ASSERT_TRUE(Editor::type(tab, QString(c.length, u'x')));
        e.questions->closeAnswer = Answer::cancel;
        tab->window()->performClose(c.gesture);
        QCoreApplication::processEvents();
        EXPECT_EQ(e.questions->closeQuestions, c.asks ? 1 : 0);
        EXPECT_EQ(e.tabs->controllers().size(), c.asks ? 1 : 0);
    }
}

}  // namespace
}  // namespace qv::notesapp
