// The paths that decide what becomes of a tab's text: closing, changes on disk, saving and the window's
// commands, each driven through the tab as the menus and the window drive it, with scripted answers.
#include <array>
#include <memory>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include "EditorFixture.h"
#include "NotesApp/EditorViewController.h"
#include "NotesApp/FindReplaceController.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/StatusBarView.h"
#include "NotesApp/TabController.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/ResponderChain.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::notesapp {
namespace {

using notes::TabClosePolicy::Answer;
using Editor = EditorFixture;
using Placement = NoteWindowController::Placement;
constexpr int kPathsBound = 10000;

bool hasDraft(Editor& e, const QUuid& id)
{
    const QList<notes::DraftRecord> records = e.draftRecords();
    return std::any_of(records.begin(), records.end(), [&](const notes::DraftRecord& r) { return r.id == id; });
}

void setCloseBehavior(Editor& e, notes::CloseTabBehavior behavior)
{
    notes::NotesSettings settings = e.tabs->settings();
    settings.setCloseTabBehavior(behavior);
    e.tabs->apply(settings);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

/// Waits for a save's completion.
std::optional<bool> saveAndWait(NoteWindowController* tab)
{
    std::optional<bool> saved;
    tab->saveDocument([&](bool ok) { saved = ok; });
    (void)QTest::qWaitFor([&] { return saved.has_value(); }, kPathsBound);
    return saved;
}

// MARK: closing

// A modified tab closed with the tab's own gesture asks; each answer decides the tab, its file and its draft.
TEST(ClosingPathsTest, eachAnswerToTheCloseQuestionDecidesTabFileAndDraft)
{
    struct Case {
        const char* name;
        Answer answer;
        bool closes;
        QByteArray onDisk;
        bool keepsDraft;
    };
    const std::array<Case, 3> cases{{
        {"save", Answer::save, true, "edited\n", false},
        {"don't save", Answer::dontSave, true, "original\n", false},
        {"cancel", Answer::cancel, false, "original\n", true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        setCloseBehavior(e, notes::CloseTabBehavior::ask);
        const QString path = e.file(QStringLiteral("closing.txt"), "original\n");
        NoteWindowController* tab = e.open(path);
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(Editor::type(tab, QStringLiteral("edited\n")));
        e.tabs->persistDraft(tab);
        const QUuid draft = tab->document().draftID;
        ASSERT_TRUE(hasDraft(e, draft));
        e.questions->closeAnswer = c.answer;

        QPointer<NoteWindowController> guard(tab);
        tab->window()->performClose();
        EXPECT_EQ(e.questions->closeQuestions, 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return e.tabs->controllers().isEmpty() == c.closes; }, kPathsBound));
        EXPECT_EQ(Editor::contents(path), c.onDisk);
        EXPECT_EQ(hasDraft(e, draft), c.keepsDraft);
        if (!c.closes) {
            ASSERT_TRUE(guard);
            EXPECT_TRUE(tab->document().isDirty);
            EXPECT_FALSE(tab->pendingDisposition().has_value());
        }
    }
}

// Save chosen for an untitled tab whose save panel is cancelled keeps the tab open with its draft.
TEST(ClosingPathsTest, saveWithACancelledPanelKeepsTheUntitledTab)
{
    Editor e;
    setCloseBehavior(e, notes::CloseTabBehavior::ask);
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    ASSERT_TRUE(Editor::type(tab, QStringLiteral("not yet saved")));
    e.questions->closeAnswer = Answer::save;
    e.questions->saveChoice.reset();
    tab->window()->performClose();
    QCoreApplication::processEvents();
    EXPECT_EQ(e.questions->closeQuestions, 1);
    EXPECT_EQ(e.questions->saveRequests.size(), 1);
    ASSERT_EQ(e.tabs->controllers().size(), 1);
    EXPECT_TRUE(tab->document().isDirty);
}

// Close Window closes every tab of its window at once and asks nothing: dirty or file-backed tabs keep live
// drafts, a clean untitled one is discarded; a window of its own stays.
TEST(ClosingPathsTest, closeWindowClosesEveryTabOfItsWindowWithoutAsking)
{
    Editor e;
    setCloseBehavior(e, notes::CloseTabBehavior::ask);
    NoteWindowController* dirtyFile = e.open(e.file(QStringLiteral("dirty.txt"), "dirty\n"));
    NoteWindowController* cleanFile = e.open(e.file(QStringLiteral("clean.txt"), "clean\n"));
    ASSERT_TRUE(dirtyFile && cleanFile);
    NoteWindowController* untitled = e.tabs->newBlank(Placement::tab(dirtyFile->window()));
    NoteWindowController* elsewhere = e.tabs->newBlank(Placement::makeNewWindow());
    ASSERT_EQ(dirtyFile->window()->tabbedWindows().size(), 3);
    ASSERT_TRUE(Editor::type(dirtyFile, QStringLiteral("changed\n")));
    const QUuid dirtyDraft = dirtyFile->document().draftID;
    const QUuid cleanDraft = cleanFile->document().draftID;
    const QUuid untitledDraft = untitled->document().draftID;
    e.tabs->persistDraft(untitled);
    ASSERT_TRUE(hasDraft(e, untitledDraft));

    ASSERT_TRUE(cleanFile->perform(NotesAction::closeWindow));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.tabs->controllers().size() == 1; }, kPathsBound));
    EXPECT_EQ(e.tabs->controllers().first(), elsewhere);
    EXPECT_EQ(e.questions->closeQuestions, 0);
    EXPECT_TRUE(hasDraft(e, dirtyDraft));
    EXPECT_TRUE(hasDraft(e, cleanDraft));
    EXPECT_FALSE(hasDraft(e, untitledDraft));
    EXPECT_EQ(Editor::contents(e.folder.filePath(QStringLiteral("dirty.txt"))), QByteArray("dirty\n"));
}

// MARK: changes on disk

// A file changed on disk while its tab is clean or dirty: each answer does what it says, and only Cancel
// brings the question back.
TEST(DiskChangePathsTest, eachAnswerForACleanAndADirtyTab)
{
    struct Case {
        const char* name;
        bool dirty;
        DiskChangeAnswer answer;
        QString text;
        bool dirtyAfter;
        bool asksAgain;
    };
    const QString disk = QStringLiteral("theirs\n");
    const QString mine = QStringLiteral("mine\n");
    const std::array<Case, 6> cases{{
        {"clean, reload", false, DiskChangeAnswer::reload, disk, false, false},
        {"clean, keep mine", false, DiskChangeAnswer::keepMine, QStringLiteral("start\n"), true, false},
        {"clean, cancel", false, DiskChangeAnswer::cancel, QStringLiteral("start\n"), false, true},
        {"dirty, reload", true, DiskChangeAnswer::reload, disk, false, false},
        {"dirty, keep mine", true, DiskChangeAnswer::keepMine, mine, true, false},
        {"dirty, cancel", true, DiskChangeAnswer::cancel, mine, true, true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        const QString path = e.file(QStringLiteral("watched.txt"), "start\n");
        NoteWindowController* tab = e.open(path);
        ASSERT_NE(tab, nullptr);
        // The check the window made when it became key runs before the file changes.
        QCoreApplication::processEvents();
        if (c.dirty) {
            ASSERT_TRUE(Editor::type(tab, mine));
        }
        writeFile(path, disk.toUtf8());
        e.questions->diskChangeAnswer = c.answer;
        QCoro::waitFor(tab->checkDiskOnFocus());
        EXPECT_EQ(e.questions->diskChangeQuestions, 1);
        EXPECT_EQ(tab->note().text, c.text);
        EXPECT_EQ(tab->editor()->textView()->string(), c.text);
        EXPECT_EQ(tab->document().isDirty, c.dirtyAfter);
        EXPECT_EQ(tab->window()->isDocumentEdited(), c.dirtyAfter);
        EXPECT_EQ(tab->isDiskConflictDeferred(), c.answer == DiskChangeAnswer::cancel);
        QCoro::waitFor(tab->checkDiskOnFocus());
        EXPECT_EQ(e.questions->diskChangeQuestions, c.asksAgain ? 2 : 1);
        if (c.answer == DiskChangeAnswer::reload) {
            // The clean reloaded tab's draft is stored.
            const QList<notes::DraftRecord> records = e.draftRecords();
            ASSERT_EQ(records.size(), 1);
            EXPECT_FALSE(records.first().isDirty);
        }
        EXPECT_EQ(Editor::contents(path), disk.toUtf8());
    }
}

// An edit is reported whole a turn later; a save or draft taken before that turn still reads the edited text.
TEST(DiskChangePathsTest, theNoteReadsAnEditBeforeItsEndIsReported)
{
    Editor e;
    const QString path = e.file(QStringLiteral("edited.txt"), "start\n");
    NoteWindowController* tab = e.open(path);
    ASSERT_NE(tab, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(tab->note().text, QStringLiteral("start\n"));
    tab->editor()->textView()->append(QStringLiteral("more"));
    EXPECT_EQ(tab->note().text, QStringLiteral("start\nmore"));
}

// A second check while the reload still reads the file (the user came back meanwhile) neither asks again nor
// reloads a second time over what was typed after the first.
TEST(DiskChangePathsTest, aCheckDuringTheReloadAsksNothing)
{
    Editor e;
    const QString path = e.file(QStringLiteral("watched.txt"), "start\n");
    NoteWindowController* tab = e.open(path);
    ASSERT_NE(tab, nullptr);
    QCoreApplication::processEvents();
    writeFile(path, "theirs\n");
    e.questions->diskChangeAnswer = DiskChangeAnswer::reload;
    // The answer comes at once; the reload's read then waits for the event loop, which nothing runs yet.
    auto first = tab->checkDiskOnFocus();
    QCoro::waitFor(tab->checkDiskOnFocus());
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(e.questions->diskChangeQuestions, 1);
    EXPECT_EQ(tab->note().text, QStringLiteral("theirs\n"));
    QCoro::waitFor(tab->checkDiskOnFocus());
    EXPECT_EQ(e.questions->diskChangeQuestions, 1);
}

// A file replaced by binary data reloads byte for byte; saving edits over it asks the binary question, and
// only a confirmation writes.
TEST(DiskChangePathsTest, aFileReplacedByBinaryDataAsksBeforeItIsOverwritten)
{
    Editor e;
    const QString path = e.file(QStringLiteral("data.txt"), "plain text\n");
    NoteWindowController* tab = e.open(path);
    ASSERT_NE(tab, nullptr);
    QCoreApplication::processEvents();
    const QByteArray binary("\x01\x02\x03payload\x04\x05\n");
    writeFile(path, binary);
    e.questions->diskChangeAnswer = DiskChangeAnswer::reload;
    QCoro::waitFor(tab->checkDiskOnFocus());
    ASSERT_FALSE(tab->document().isDirty);

    const QString edited = tab->note().text + QStringLiteral("!");
    ASSERT_TRUE(Editor::type(tab, edited));
    e.questions->binaryOverwriteAnswer = false;
    EXPECT_EQ(saveAndWait(tab), std::optional<bool>(false));
    EXPECT_EQ(e.questions->binaryOverwriteQuestions, 1);
    EXPECT_EQ(Editor::contents(path), binary);
    EXPECT_TRUE(tab->document().isDirty);

    e.questions->binaryOverwriteAnswer = true;
    EXPECT_EQ(saveAndWait(tab), std::optional<bool>(true));
    EXPECT_EQ(e.questions->binaryOverwriteQuestions, 2);
    EXPECT_EQ(Editor::contents(path), binary + '!');
    // Confirmed once, never asked again.
    ASSERT_TRUE(Editor::type(tab, edited + QStringLiteral("?")));
    EXPECT_EQ(saveAndWait(tab), std::optional<bool>(true));
    EXPECT_EQ(e.questions->binaryOverwriteQuestions, 2);
}

// A deleted or moved file raises no question; the next save writes the tab's text at its path again and
// leaves a moved file where it went.
TEST(DiskChangePathsTest, aDeletedOrMovedFileIsWrittenAgainWithoutAQuestion)
{
    struct Case {
        const char* name;
        bool moved;
    };
    for (const Case c : {Case{"deleted", false}, Case{"moved", true}}) {
        SCOPED_TRACE(c.name);
        Editor e;
        const QString path = e.file(QStringLiteral("gone.txt"), "kept here\n");
        NoteWindowController* tab = e.open(path);
        ASSERT_NE(tab, nullptr);
        const QString movedTo = e.folder.filePath(QStringLiteral("elsewhere.txt"));
        if (c.moved) {
            ASSERT_TRUE(QFile::rename(path, movedTo));
        } else {
            ASSERT_TRUE(QFile::remove(path));
        }
        QCoro::waitFor(tab->checkDiskOnFocus());
        EXPECT_EQ(e.questions->diskChangeQuestions, 0);
        EXPECT_EQ(tab->document().fileURL, std::optional<QString>(path));
        ASSERT_TRUE(Editor::type(tab, QStringLiteral("written again\n")));
        EXPECT_EQ(saveAndWait(tab), std::optional<bool>(true));
        EXPECT_EQ(e.questions->diskChangeQuestions, 0);
        EXPECT_EQ(Editor::contents(path), QByteArray("written again\n"));
        if (c.moved) {
            EXPECT_EQ(Editor::contents(movedTo), QByteArray("kept here\n"));
        }
    }
}

// MARK: saving

// The save panel as the user meets it: it suggests the name, preselects the tab's encoding and answers the
// name and the encoding chosen.
TEST(SavingPathsTest, savePanelSuggestsTheNameAndAnswersTheChoices)
{
    Editor e;
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    tab->window()->makeKeyAndOrderFront();
    auto questions = NoteQuestions::windowModal();
    NoteQuestions::SaveRequest request;
    request.suggestedName = QStringLiteral("Untitled 1.txt");
    request.preselected = notes::SaveEncodingOption::utf16LE;
    request.hasFile = true;
    request.folder = e.folder.path();
    std::optional<std::optional<NoteQuestions::SaveChoice>> answer;
    auto ask = [&]() -> QCoro::Task<> { answer = co_await questions->chooseSaveLocation(tab->window(), request); };
    auto task = ask();
    QFileDialog* panel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QStringLiteral("notesSavePanel") && widget->isVisible())
                    panel = qobject_cast<QFileDialog*>(widget);
            return panel != nullptr;
        },
        kPathsBound));
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* encoding = panel->findChild<QComboBox*>(QStringLiteral("notesSaveEncoding"));
    ASSERT_TRUE(name && encoding);
    EXPECT_EQ(name->text(), QStringLiteral("Untitled 1.txt"));
    EXPECT_EQ(encoding->currentData().toString(), QStringLiteral("utf16LE"));
    EXPECT_FALSE(encoding->accessibleName().isEmpty());
    EXPECT_EQ(panel->directory().absolutePath(), QDir(e.folder.path()).absolutePath());

    name->setText(QStringLiteral("chosen.txt"));
    encoding->setCurrentIndex(encoding->findData(QStringLiteral("windows1252")));
    ASSERT_TRUE(QMetaObject::invokeMethod(panel, "accept"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, kPathsBound));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->path, e.folder.filePath(QStringLiteral("chosen.txt")));
    EXPECT_EQ((*answer)->option, std::optional(notes::SaveEncodingOption::windows1252));
}

// Saving an untitled tab asks for a place with the untitled name and its encoding, and writes the text in
// the chosen encoding with the tab's line ending; the tab takes the file.
TEST(SavingPathsTest, untitledTabIsSavedWithTheChosenNameEncodingAndItsLineEnding)
{
    Editor e;
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    ASSERT_TRUE(Editor::type(tab, QStringLiteral("a\nb\n")));
    tab->setLineEnding(notes::LineEnding::crlf);
    const QString path = e.folder.filePath(QStringLiteral("saved.txt"));
    e.questions->saveChoice = NoteQuestions::SaveChoice{path, notes::SaveEncodingOption::utf16BE};
    EXPECT_EQ(saveAndWait(tab), std::optional<bool>(true));
    ASSERT_EQ(e.questions->saveRequests.size(), 1);
    const NoteQuestions::SaveRequest& asked = e.questions->saveRequests.first();
    EXPECT_EQ(asked.suggestedName,
              L::string(QStringLiteral("notes.untitled")).arg(tab->untitledNumber()) + QStringLiteral(".txt"));
    EXPECT_EQ(asked.preselected, notes::SaveEncodingOption::utf8);
    EXPECT_FALSE(asked.hasFile);
    EXPECT_EQ(Editor::contents(path), QByteArray("\xFE\xFF\0a\0\r\0\n\0b\0\r\0\n", 14));
    EXPECT_EQ(tab->document().fileURL, std::optional<QString>(path));
    EXPECT_EQ(tab->document().encoding, notes::TextEncoding::utf16BE);
    EXPECT_FALSE(tab->document().isDirty);
    EXPECT_FALSE(tab->window()->isDocumentEdited());
    EXPECT_EQ(tab->window()->title(), QStringLiteral("saved.txt"));
}

/// Runs the process as nobody from here on (root only); the real user comes back when it goes.
class AsUnprivilegedUser {
public:
    AsUnprivilegedUser()
    {
        if (::geteuid() == 0)
            m_switched = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~AsUnprivilegedUser()
    {
        if (m_switched) {
            (void)::seteuid(0);
            (void)::setegid(0);
        }
    }
    bool isUnprivileged() const { return ::geteuid() != 0; }

private:
    bool m_switched = false;
};

// A save into a folder the user may not write fails: the tab stays dirty, keeps no file and shows the error.
TEST(SavingPathsTest, saveIntoAReadOnlyFolderFailsVisiblyAndKeepsTheTabDirty)
{
    Editor e;
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    ASSERT_TRUE(Editor::type(tab, QStringLiteral("unsaved words")));
    const QString locked = e.folder.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(locked).constData(), 0555), 0);
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(e.folder.path()).constData(), 0711), 0);
    const auto unlock = qScopeGuard([&] { ::chmod(qv::FileNameCodec::encode(locked).constData(), 0755); });
    const QString path = locked + QStringLiteral("/note.txt");
    e.questions->saveChoice = NoteQuestions::SaveChoice{path, std::nullopt};
    std::optional<bool> saved;
    {
        AsUnprivilegedUser nobody;
        ASSERT_TRUE(nobody.isUnprivileged());
        saved = saveAndWait(tab);
    }
    EXPECT_EQ(saved, std::optional<bool>(false));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(tab->document().isDirty);
    EXPECT_TRUE(tab->window()->isDocumentEdited());
    EXPECT_FALSE(tab->document().fileURL.has_value());
    const QStringList shown = e.questions->alertMessages(QStringLiteral("notes.alert.saveFailed.title"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown.first().isEmpty());
}

// MARK: window actions

bool enabled(NoteWindowController* tab, NotesAction action, QAction* item = nullptr)
{
    return ResponderChain<NotesAction>{&tab->actions()}.validate(action, item);
}

// Writes through: refused for an untitled tab; on a saved tab it switches at once and stores the draft, and
// the file is written only at the next autosave of a change.
TEST(WindowActionsTest, writesThroughNeedsAFileAndWritesAtTheNextAutosave)
{
    Editor e;
    NoteWindowController* untitled = e.tabs->newBlank(Placement::makeNewWindow());
    EXPECT_FALSE(enabled(untitled, NotesAction::toggleWritesThrough));
    EXPECT_FALSE(untitled->perform(NotesAction::toggleWritesThrough));
    EXPECT_FALSE(untitled->document().writesThrough);

    const QString path = e.file(QStringLiteral("live.txt"), "old\n");
    NoteWindowController* tab = e.open(path);
    ASSERT_NE(tab, nullptr);
    QAction item;
    ASSERT_TRUE(enabled(tab, NotesAction::toggleWritesThrough, &item));
    EXPECT_FALSE(item.isChecked());
    ASSERT_TRUE(tab->perform(NotesAction::toggleWritesThrough));
    EXPECT_TRUE(tab->document().writesThrough);
    ASSERT_TRUE(enabled(tab, NotesAction::toggleWritesThrough, &item));
    EXPECT_TRUE(item.isChecked());
    EXPECT_TRUE(hasDraft(e, tab->document().draftID));
    EXPECT_EQ(Editor::contents(path), QByteArray("old\n"));

    e.tabs->start();
    ASSERT_TRUE(Editor::type(tab, QStringLiteral("new\n")));
    EXPECT_EQ(Editor::contents(path), QByteArray("old\n"));
    e.steady.advance(std::chrono::seconds(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Editor::contents(path) == "new\n"; }, kPathsBound));
}

// Discard Draft and Close: confirmed, the tab closes without the close question and its draft goes;
// cancelled, nothing changes.
TEST(WindowActionsTest, discardDraftAndCloseAsksOnce)
{
    for (const bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed ? "confirmed" : "cancelled");
        Editor e;
        setCloseBehavior(e, notes::CloseTabBehavior::ask);
        NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
        ASSERT_TRUE(Editor::type(tab, QStringLiteral("throw me away")));
        e.tabs->persistDraft(tab);
        const QUuid draft = tab->document().draftID;
        e.questions->discardAnswer = confirmed;
        ASSERT_TRUE(tab->perform(NotesAction::discardDraft));
        EXPECT_TRUE(QTest::qWaitFor([&] { return e.tabs->controllers().isEmpty() == confirmed; }, kPathsBound));
        EXPECT_EQ(e.questions->discardQuestions, 1);
        EXPECT_EQ(e.questions->closeQuestions, 0);
        EXPECT_EQ(hasDraft(e, draft), !confirmed);
    }
}

// The production question keeps the text on Return: the safe answer is the default.
TEST(WindowActionsTest, returnInTheDiscardQuestionKeepsTheDraft)
{
    Editor e;
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    tab->window()->makeKeyAndOrderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab->window()->tabGroup()));
    auto questions = NoteQuestions::windowModal();
    std::optional<bool> answer;
    auto ask = [&]() -> QCoro::Task<> { answer = co_await questions->confirmDiscardingDraft(tab->window()); };
    auto task = ask();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            box = tab->window()->window()->findChild<QMessageBox*>(QStringLiteral("notesDiscardQuestion"));
            return box && box->isVisible();
        },
        kPathsBound));
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->buttonRole(box->defaultButton()), QMessageBox::RejectRole);
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, kPathsBound));
    EXPECT_FALSE(*answer);
}

// Find commands: Find Next and Previous wait for a query; Show Find and Show Replace open the bar.
TEST(WindowActionsTest, findCommandsFollowTheQuery)
{
    Editor e;
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    tab->editor()->setText(QStringLiteral("one two one"));
    auto* findBar = Editor::control<FindReplaceController>(tab, QStringLiteral("notesFindBar"));
    ASSERT_NE(findBar, nullptr);
    EXPECT_FALSE(enabled(tab, NotesAction::findNext));
    EXPECT_FALSE(enabled(tab, NotesAction::findPrevious));
    ASSERT_TRUE(tab->perform(NotesAction::replace));
    EXPECT_TRUE(findBar->state().isVisible());
    ASSERT_TRUE(tab->perform(NotesAction::find));
    auto* query = findBar->findChild<QLineEdit*>(QStringLiteral("notesFindQuery"));
    ASSERT_NE(query, nullptr);
    query->setFocus();
    QTest::keyClicks(query, QStringLiteral("one"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return enabled(tab, NotesAction::findNext); }, kPathsBound));
    tab->editor()->textView()->setSelectedRange({0, 0});
    ASSERT_TRUE(tab->perform(NotesAction::findNext));
    const notes::TextRange next = tab->editor()->textView()->selectedRange();
    EXPECT_EQ(next.length, 3);
    ASSERT_TRUE(tab->perform(NotesAction::findPrevious));
    EXPECT_EQ(tab->editor()->textView()->selectedRange().length, 3);
    EXPECT_NE(tab->editor()->textView()->selectedRange().location, next.location);
}

// Go to line moves the caret to the start of the line typed (a number beyond the text is its last line);
// anything else changes nothing.
TEST(WindowActionsTest, goToLineMovesOnlyToALineThatExists)
{
    struct Case {
        const char* name;
        std::optional<QString> typed;
        notes::TextRange expected;
    };
    const std::array<Case, 5> cases{{
        {"third line", QStringLiteral("3"), {8, 0}},
        {"beyond the last: the last", QStringLiteral("9"), {14, 0}},
        {"zero: the first", QStringLiteral("0"), {0, 0}},
        {"not a number", QStringLiteral("abc"), {1, 0}},
        {"cancelled", std::nullopt, {1, 0}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
        tab->editor()->setText(QStringLiteral("one\ntwo\nthree\n"));
        tab->editor()->textView()->setSelectedRange({1, 0});
        e.questions->lineNumber = c.typed;
        ASSERT_TRUE(tab->perform(NotesAction::goToLine));
        QCoreApplication::processEvents();
        EXPECT_EQ(tab->editor()->textView()->selectedRange(), c.expected);
    }
}

// Zoom commands step the editor's zoom, which the status bar shows; reset goes back to 100 %.
TEST(WindowActionsTest, zoomCommandsShowInTheStatusBar)
{
    Editor e;
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    auto* zoom = Editor::control<QToolButton>(tab, QStringLiteral("notesStatusZoom"));
    ASSERT_NE(zoom, nullptr);
    const auto shows = [&](int percent) {
        return zoom->text() == L::string(QStringLiteral("notes.status.zoom")).arg(percent);
    };
    struct Step {
        NotesAction action;
        int percent;
    };
    const std::array<Step, 4> steps{{
        {NotesAction::zoomIn, 110},
        {NotesAction::zoomIn, 121},
        {NotesAction::zoomOut, 110},
        {NotesAction::zoomReset, 100},
    }};
    for (const Step& step : steps) {
        SCOPED_TRACE(rawString(step.action).toStdString());
        ASSERT_TRUE(tab->perform(step.action));
        EXPECT_EQ(tab->editor()->zoomPercent(), step.percent);
        EXPECT_TRUE(shows(step.percent)) << zoom->text().toStdString();
    }
}

// Word wrap acts on one window and is not stored: the next shared settings change brings the stored value
// back.
TEST(WindowActionsTest, wordWrapActsOnOneWindowUntilSettingsAreApplied)
{
    Editor e;
    NoteWindowController* first = e.tabs->newBlank(Placement::makeNewWindow());
    NoteWindowController* second = e.tabs->newBlank(Placement::makeNewWindow());
    ASSERT_TRUE(e.tabs->settings().wrapsLines);
    QAction item;
    ASSERT_TRUE(first->perform(NotesAction::toggleWordWrap));
    EXPECT_FALSE(first->editor()->wrapsLines());
    EXPECT_TRUE(second->editor()->wrapsLines());
    ASSERT_TRUE(enabled(first, NotesAction::toggleWordWrap, &item));
    EXPECT_FALSE(item.isChecked());
    EXPECT_TRUE(e.tabs->settings().wrapsLines);

    ASSERT_TRUE(second->perform(NotesAction::toggleStatusBar));
    EXPECT_TRUE(first->editor()->wrapsLines());
}

// Date and time replaces the selection like typing: the caret stands after it, the next character follows
// it, and one undo takes it back.
TEST(WindowActionsTest, dateAndTimeReplacesTheSelectionAndLeavesTheCaretAfterIt)
{
    Editor e;
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    NotesTextView* view = tab->editor()->textView();
    view->setString(QStringLiteral("Written on XX."));
    view->setSelectedRange({11, 2});
    ASSERT_TRUE(tab->perform(NotesAction::dateTime));
    const QString text = view->string();
    ASSERT_TRUE(text.startsWith(QStringLiteral("Written on ")) && text.endsWith(u'.'));
    const qsizetype stampEnd = text.size() - 1;
    EXPECT_GT(stampEnd, 11);
    EXPECT_EQ(view->selectedRange(), (notes::TextRange{stampEnd, 0}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab->document().isDirty; }, kPathsBound));

    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("!"));
    EXPECT_EQ(view->string(), text.left(stampEnd) + QStringLiteral("!."));
    view->undo();
    view->undo();
    EXPECT_EQ(view->string(), QStringLiteral("Written on XX."));
}

// Font, status bar and spelling change the settings every tab shares; a size outside 8...72 is clamped.
TEST(WindowActionsTest, sharedSettingsCommandsReachEveryTab)
{
    Editor e;
    NoteWindowController* first = e.tabs->newBlank(Placement::makeNewWindow());
    NoteWindowController* second = e.tabs->newBlank(Placement::makeNewWindow());
    QList<notes::NotesSettings> stored;
    QObject::connect(e.tabs.get(), &TabController::settingsChanged,
                     [&](const notes::NotesSettings& settings) { stored << settings; });

    ASSERT_TRUE(first->perform(NotesAction::toggleStatusBar));
    for (NoteWindowController* tab : {first, second}) {
        auto* bar = Editor::control<StatusBarView>(tab, QStringLiteral("notesStatusBar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isHidden());
        QAction item;
        ASSERT_TRUE(enabled(tab, NotesAction::toggleStatusBar, &item));
        EXPECT_FALSE(item.isChecked());
    }
    ASSERT_EQ(stored.size(), 1);
    EXPECT_FALSE(stored.last().showsStatusBar);

    ASSERT_TRUE(second->perform(NotesAction::toggleSpellChecking));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.last().checksSpelling, !stored.first().checksSpelling);
    EXPECT_EQ(e.tabs->settings().checksSpelling, stored.last().checksSpelling);

    ASSERT_TRUE(first->perform(NotesAction::chooseFont));
    QDialog* panel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            panel = first->window()->window()->findChild<QDialog*>(QStringLiteral("notesFontPanel"));
            return panel != nullptr;
        },
        kPathsBound));
    auto* size = panel->findChild<QLineEdit*>(QStringLiteral("notesFontSize"));
    ASSERT_NE(size, nullptr);
    size->setText(QStringLiteral("100"));
    panel->accept();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_DOUBLE_EQ(stored.last().fontSize, 72);
    EXPECT_DOUBLE_EQ(e.tabs->settings().fontSize, 72);
}

// Spelling can be switched only where the file's type may be checked.
TEST(WindowActionsTest, spellingCommandIsOffForExcludedFileTypes)
{
    Editor e;
    NoteWindowController* data = e.open(e.file(QStringLiteral("data.json"), "{}\n"));
    NoteWindowController* prose = e.open(e.file(QStringLiteral("prose.md"), "# Notes\n"));
    ASSERT_TRUE(data && prose);
    EXPECT_FALSE(enabled(data, NotesAction::toggleSpellChecking));
    EXPECT_TRUE(enabled(prose, NotesAction::toggleSpellChecking));
}

}  // namespace
}  // namespace qv::notesapp
