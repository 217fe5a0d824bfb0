#include <array>
#include <memory>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/TabController.h"
#include "NotesApp/TabbedWindow.h"
#include "NotesApp/WindowTabGroup.h"
#include "NotesCore/DraftStore.h"
#include "NotesCore/InMemoryDraftStorage.h"

namespace qv::notesapp {
namespace {

using notes::TabClosePolicy::Answer;

struct Editor {
    QTemporaryDir folder;
    std::shared_ptr<notes::InMemoryDraftStorage> storage = std::make_shared<notes::InMemoryDraftStorage>();
    std::shared_ptr<notes::DraftStore> drafts = std::make_shared<notes::DraftStore>(storage, 30, true);
    std::unique_ptr<TabController> tabs = std::make_unique<TabController>(drafts, notes::NotesSettings{}, RerurPreferences{},
                                                                          notes::FindOptions{});
    QStringList alerts;

    ~Editor()
    {
        tabs.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    static QByteArray contents(const QString& path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    NoteWindowController* open(const QString& path)
    {
        tabs->open(path, nullptr);
        NoteWindowController* found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (NoteWindowController* c : tabs->controllers) {
                if (c->storedNote.fileURL == path)
                    found = c;
            }
            return found != nullptr;
        }, 10000);
        if (found)
            found->alertOverride = [this](const QString& message, const QString& titleKey) { alerts << titleKey + u':' + message; };
        return found;
    }
};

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
    int asked = 0;
    tab->diskChangeQuestionOverride = [&] {
        ++asked;
        return DiskChangeAnswer::keepMine;
    };
    QCoro::waitFor(tab->checkDiskOnFocus());
    EXPECT_EQ(asked, 0); // unchanged file: no question
    changeOnDisk(path);
    QCoro::waitFor(tab->checkDiskOnFocus());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(tab->storedNote.isDirty);
    EXPECT_TRUE(tab->window()->isDocumentEdited());
    EXPECT_FALSE(tab->diskConflictDeferred);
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
    int asked = 0;
    tab->diskChangeQuestionOverride = [&] {
        ++asked;
        return DiskChangeAnswer::cancel;
    };
    changeOnDisk(path);
    const QByteArray onDisk = Editor::contents(path);
    QCoro::waitFor(tab->checkDiskOnFocus());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(tab->diskConflictDeferred);

    std::optional<bool> saved;
    tab->storedNote.text = QStringLiteral("edited\n");
    tab->markDirty();
    tab->saveDocument([&](bool ok) { saved = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, 10000));
    EXPECT_FALSE(*saved);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Editor::contents(path), onDisk);
    EXPECT_TRUE(tab->storedNote.isDirty);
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
    ASSERT_EQ(e.alerts.size(), 1);
    EXPECT_TRUE(e.alerts.first().startsWith(QStringLiteral("notes.alert.saveFailed.title:")));
    EXPECT_EQ(Editor::contents(second), QByteArray("two\n"));
    EXPECT_EQ(tab->storedNote.fileURL, first);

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
        {"huge text by the window's button", notes::DraftStore::maxDraftLength + 1, TabbedWindow::CloseGesture::window, true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        NoteWindowController* tab = e.tabs->newBlank(NoteWindowController::Placement::makeNewWindow());
        ASSERT_NE(tab, nullptr);
        tab->settings.setCloseTabBehavior(notes::CloseTabBehavior::keepDraftSilently);
        tab->storedNote.text = QString(c.length, u'x');
        tab->markDirty();
        int asked = 0;
        tab->closeQuestionOverride = [&](std::function<void(Answer)> answer) {
            ++asked;
            answer(Answer::cancel);
        };
        tab->window()->performClose(c.gesture);
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, c.asks ? 1 : 0);
        EXPECT_EQ(e.tabs->controllers.size(), c.asks ? 1 : 0);
    }
}

} // namespace
} // namespace qv::notesapp
