#include <array>
#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "EditorFixture.h"
#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/TabController.h"
#include "NotesCore/DraftRecord.h"
#include "NotesCore/TextFile.h"
#include "NotesCore/TextFileError.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::notesapp {
namespace {

using Placement = NoteWindowController::Placement;

using Tabs = EditorFixture;

TEST(TabControllerTest, aFileOpensInOneTabHoweverOftenItIsAsked)
{
    Tabs t;
    const QString path = t.file(QStringLiteral("one.txt"), "hello\n");
    QStringList adopted;
    QObject::connect(t.tabs.get(), &TabController::fileAdopted, [&](const QString& p) { adopted << p; });
    t.tabs->open(path, nullptr);
    t.tabs->open(path, nullptr);  // still reading: no effect at all
    EXPECT_TRUE(t.tabs->isOpening(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.tabsShowing(path) == 1 && !t.tabs->isOpeningAny(); }, 10000));
    t.tabs->open(path, nullptr);  // shown already: brought to the front, nothing read
    EXPECT_EQ(t.tabsShowing(path), 1);
    EXPECT_EQ(t.tabs->controllers().size(), 1);
    EXPECT_EQ(adopted, (QStringList{path, path}));
    EXPECT_EQ(t.tabs->controllers().first()->editor()->textView()->string(), QStringLiteral("hello\n"));
    EXPECT_TRUE(t.questions->alerts.isEmpty());
}

TEST(TabControllerTest, largeFilesAreQuestionedAndTooLargeOnesRefused)
{
    struct Case {
        const char* name;
        qint64 size;
        bool answer;
        std::optional<qint64> asked;
        bool opens;
    };
    // Sizes up to the refusal are told to the controller; the refused one is a real (sparse) file, which the
    // read turns down by its size.
    const std::array<Case, 5> cases{{
        {"at the threshold", 52428800, false, {}, true},
        {"just above, declined", 52428801, false, 50, false},
        {"just above, confirmed", 52428801, true, 50, true},
        {"at the refusal", 536870912, false, 512, false},
        {"above the refusal", 536870913, true, {}, false},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tabs t;
        t.questions->largeFileAnswer = c.answer;
        QString path;
        if (c.size > 536870912) {
            path = t.sparse(QStringLiteral("big.txt"), c.size);
        } else {
            path = t.file(QStringLiteral("big.txt"), "small stand-in");
            t.reportedSize = c.size;
        }
        ASSERT_TRUE(t.openAndWait(path));
        EXPECT_EQ(t.questions->largeFileQuestions, c.asked ? QList<qint64>{*c.asked} : QList<qint64>{});
        EXPECT_EQ(t.tabsShowing(path), c.opens ? 1 : 0);
        EXPECT_FALSE(t.tabs->isOpeningAny());
        const QStringList failures = t.questions->alertMessages(QStringLiteral("notes.alert.openFailed.title"));
        if (c.size > 536870912)
            EXPECT_EQ(failures, QStringList{notes::localizedDescription(notes::TextFileError::tooLarge)});
        else
            EXPECT_TRUE(failures.isEmpty());
    }
    const std::array<std::pair<qint64, qint64>, 3> shown{{{78643200, 75}, {52953088, 51}, {53000000, 51}}};
    for (const auto& [bytes, mebibytes] : shown)
        EXPECT_EQ(TabController::mebibytesShown(bytes), mebibytes) << bytes;
}

// Several files asked for at once become tabs after the tab they were asked from (or, asked from no window, in a
// window of their own) in the order asked, however their reads end; the first that opens (or is open already) is the
// tab shown, once the reads before it ended.
TEST(TabControllerTest, filesOpenedTogetherKeepTheirOrderAndShowTheFirst)
{
    struct Case {
        const char* name;
        // Asked from a blank tab's window, or from none.
        bool fromBlank;
        // The file whose read ends only after the others have become tabs.
        int held;
        // A file gone before it is read.
        int gone;
        // A file shown in a tab of its own window before the request.
        int openBefore;
        QStringList tabs;
        QString shown;
    };
    const QList<Case> cases{
        {"the first read ends last", true, 0, -1, -1, {"blank", "a", "b", "c"}, "a"},
        {"the middle read ends last", true, 1, -1, -1, {"blank", "a", "b", "c"}, "a"},
        {"the first file is gone", true, 2, 0, -1, {"blank", "b", "c"}, "b"},
        {"the first file is open already", true, 2, -1, 0, {"blank", "b", "c"}, "a"},
        {"from no window, the first read ends last", false, 0, -1, -1, {"a", "b", "c"}, "a"},
        {"from no window, the middle read ends last", false, 1, -1, -1, {"a", "b", "c"}, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tabs t;
        const QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QStringList paths;
        for (const QString& name : names)
            paths << t.file(name, name.toUtf8() + '\n');
        if (c.gone >= 0) {
            ASSERT_TRUE(QFile::remove(paths[c.gone]));
        }
        NoteWindowController* blank = c.fromBlank ? t.tabs->newBlank(Placement::makeNewWindow()) : nullptr;
        if (c.openBefore >= 0) {
            ASSERT_NE(t.open(paths[c.openBefore]), nullptr);
            ASSERT_EQ(t.tabs->controllers().size(), 2);
            t.tabs->controllers().last()->window()->moveTabToNewWindow();
            blank->window()->makeKeyAndOrderFront();
        }
        auto gate = std::make_shared<QSemaphore>();
        t.readText = [gate, held = paths[c.held]](const QString& path, const QUuid& draftID) {
            if (path == held)
                gate->acquire();
            return notes::TextFile::read(path, draftID);
        };
        const auto releaseGate = qScopeGuard([&] { gate->release(); });
        const qsizetype before = t.tabs->controllers().size();
        qsizetype madeBeforeRelease = 0;
        for (int i = 0; i < 3; ++i)
            madeBeforeRelease += i != c.held && i != c.gone && i != c.openBefore ? 1 : 0;
        t.tabs->open(paths, blank ? blank->window() : nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.tabs->controllers().size() == before + madeBeforeRelease; }, 10000));
        gate->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !t.tabs->isOpeningAny(); }, 10000));
        const auto tabName = [&](TabbedWindow* window) {
            for (NoteWindowController* tab : t.tabs->controllers())
                if (tab->window() == window && tab->document().fileURL)
                    return QFileInfo(*tab->document().fileURL).fileName();
            return QStringLiteral("blank");
        };
        QStringList tabs;
        TabbedWindow* first = blank ? blank->window() : t.tabs->controllers().first()->window();
        for (TabbedWindow* window : first->tabGroup()->windows())
            tabs << tabName(window);
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_EQ(tabName(TabbedWindow::keyWindow()), c.shown);
        EXPECT_EQ(t.questions->alerts.size(), c.gone >= 0 ? 1 : 0);
    }
}

TEST(TabControllerTest, aMissingFileEndsInTheOpenFailure)
{
    Tabs t;
    const QString path = t.folder.filePath(QStringLiteral("missing.txt"));
    ASSERT_TRUE(t.openAndWait(path));
    EXPECT_EQ(t.questions->alertMessages(QStringLiteral("notes.alert.openFailed.title")).size(), 1);
    EXPECT_TRUE(t.tabs->controllers().isEmpty());
}

TEST(TabControllerTest, untitledTabsTakeTheLowestFreeNumber)
{
    Tabs t;
    QList<NoteWindowController*> made;
    for (int i = 0; i < 3; ++i)
        made << t.tabs->newBlank(Placement::tab(nullptr));
    const QString path = t.file(QStringLiteral("named.txt"), "x");
    ASSERT_TRUE(t.openAndWait(path));
    EXPECT_EQ(made[0]->untitledNumber(), 1);
    EXPECT_EQ(made[2]->untitledNumber(), 3);
    EXPECT_EQ(made[1]->window()->title(), made[1]->displayName());
    t.tabs->remove(made[1]);
    delete made[1];
    EXPECT_EQ(t.tabs->newBlank(Placement::tab(nullptr))->untitledNumber(), 2);
    EXPECT_EQ(t.tabs->newBlank(Placement::tab(nullptr))->untitledNumber(), 4);
    // All made as tabs of the first window.
    EXPECT_EQ(made[0]->window()->tabbedWindows().size(), 5);
}

TEST(TabControllerTest, typingMarksTheTabDirtyAndReachesTheDraftFile)
{
    Tabs t;
    t.tabs->start();
    NoteWindowController* tab = t.tabs->newBlank(Placement::makeNewWindow());
    NotesTextView* view = tab->editor()->textView();
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("draft me"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->document().isDirty; }, 5000));
    EXPECT_TRUE(tab->window()->isDocumentEdited());
    t.steady.advance(std::chrono::seconds(1));
    const QString draftPath =
        QDir(t.storage->directory()).filePath(notes::DraftRecord::fileName(tab->document().draftID));
    const auto draftText = [&] {
        QFile file(draftPath);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const auto record = notes::DraftRecord::fromJson(QJsonDocument::fromJson(file.readAll()).object());
        return record ? record->text : QString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return draftText() == QStringLiteral("draft me"); }, 5000));
    EXPECT_EQ(t.tabs->persistedWindowID(tab), std::optional<QUuid>(tab->windowIdentity()));
}

TEST(TabControllerTest, aTabThatWritesThroughWritesItsFileAtTheAutosave)
{
    Tabs t;
    t.tabs->start();
    const QString path = t.file(QStringLiteral("live.txt"), "old\n");
    ASSERT_TRUE(t.openAndWait(path));
    NoteWindowController* tab = t.tabs->controllers().first();
    ASSERT_TRUE(tab->perform(NotesAction::toggleWritesThrough));
    ASSERT_TRUE(tab->document().writesThrough);
    tab->editor()->textView()->replaceCharacters({0, 3}, QStringLiteral("new"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->document().isDirty; }, 5000));
    t.steady.advance(std::chrono::seconds(1));
    const auto onDisk = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return onDisk() == "new\n"; }, 5000));
}

TEST(TabControllerTest, theWindowSessionComesBackWithItsWindowsTabsAndSelection)
{
    QTemporaryDir drafts;
    SatelliteWindowSession session;
    QList<QUuid> order;
    QUuid selectedID;
    {
        Tabs t(drafts.path());
        NoteWindowController* a1 = t.tabs->newBlank(Placement::makeNewWindow());
        NoteWindowController* a2 = t.tabs->newBlank(Placement::tab(a1->window()));
        NoteWindowController* b1 = t.tabs->newBlank(Placement::makeNewWindow());
        for (NoteWindowController* c : {a1, a2, b1}) {
            c->editor()->textView()->replaceCharacters({0, 0}, QStringLiteral("text of ") + c->displayName());
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return a1->document().isDirty && a2->document().isDirty && b1->document().isDirty; }, 5000));
        a1->window()->tabGroup()->setSelectedWindow(a1->window());
        for (NoteWindowController* c : {a1, a2, b1})
            t.tabs->persistDraft(c);
        t.drafts->drain();
        session = t.tabs->windowSession();
        for (NoteWindowController* c : t.tabs->controllers())
            order << c->document().draftID;
        selectedID = a1->document().draftID;
        ASSERT_EQ(session.windows.size(), 3);
        EXPECT_EQ(session.windows[0].group, 0);
        EXPECT_EQ(session.windows[1].group, 0);
        EXPECT_EQ(session.windows[2].group, 1);
        EXPECT_TRUE(session.windows[0].isSelected);
        EXPECT_FALSE(session.windows[1].isSelected);
    }
    Tabs restored(drafts.path());
    restored.tabs->restoreOrCreate(notes::StartupBehavior::restoreSession, session);
    ASSERT_EQ(restored.tabs->controllers().size(), 3);
    QList<QUuid> restoredOrder;
    for (NoteWindowController* c : restored.tabs->controllers())
        restoredOrder << c->document().draftID;
    EXPECT_EQ(restoredOrder, order);
    const auto& c = restored.tabs->controllers();
    EXPECT_EQ(c[0]->window()->tabGroup(), c[1]->window()->tabGroup());
    EXPECT_NE(c[0]->window()->tabGroup(), c[2]->window()->tabGroup());
    EXPECT_EQ(c[0]->window()->tabGroup()->selectedWindow(), c[0]->window());
    EXPECT_TRUE(c[0]->window()->isKeyWindow());
    EXPECT_EQ(c[1]->editor()->textView()->string(), QStringLiteral("text of ") + c[1]->displayName());
    EXPECT_TRUE(c[1]->document().isDirty);
}

// A restore reads the clean tabs' files on workers, never on the window's thread however long a read takes, and makes
// the tabs once all are read: in their order and windows, the window that was key key again; a file asked for
// meanwhile opens after them.
TEST(TabControllerTest, aRestoreReadsFilesOffTheWindowsThreadAndKeepsTheTabsOrder)
{
    QTemporaryDir drafts;
    QTemporaryDir folder;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    };
    const QString a1 = write("a1.txt", "first file\n");
    const QString a3 = write("a3.txt", "third tab's file\n");
    const QString b1 = write("b1.txt", "second window's file\n");
    const QString later = write("later.txt", "asked for during the restore\n");
    SatelliteWindowSession session;
    QList<QUuid> order;
    QList<std::optional<QString>> files;
    QStringList texts;
    QUuid selectedID;
    {
        Tabs t(drafts.path());
        const auto fileTab = [&](const QString& path, const Placement& placement) -> NoteWindowController* {
            auto read = notes::TextFile::read(path, QUuid::createUuid());
            return read ? t.tabs->makeController(std::move(*read), placement, QUuid::createUuid(), std::nullopt)
                        : nullptr;
        };
        NoteWindowController* tabA1 = fileTab(a1, Placement::makeNewWindow());
        ASSERT_TRUE(tabA1);
        NoteWindowController* tabA2 = t.tabs->newBlank(Placement::tab(tabA1->window()));
        ASSERT_TRUE(EditorFixture::type(tabA2, QStringLiteral("a draft between two files")));
        NoteWindowController* tabA3 = fileTab(a3, Placement::tab(tabA1->window()));
        NoteWindowController* tabB1 = fileTab(b1, Placement::makeNewWindow());
        ASSERT_TRUE(tabA3 && tabB1);
        tabA1->window()->tabGroup()->setSelectedWindow(tabA3->window());
        selectedID = tabA3->document().draftID;
        for (NoteWindowController* c : {tabA1, tabA2, tabA3, tabB1})
            t.tabs->persistDraft(c);
        t.drafts->drain();
        session = t.tabs->windowSession();
        for (NoteWindowController* c : t.tabs->controllers()) {
            order << c->document().draftID;
            files << c->document().fileURL;
            texts << c->editor()->textView()->string();
        }
        ASSERT_EQ(order.size(), 4);
    }

    Tabs restored(drafts.path());
    QThread* const windowThread = QThread::currentThread();
    std::atomic<int> readsOnTheWindowsThread{0};
    QSemaphore firstFileRead;  // the first tab's read waits for it
    const auto unblock = qScopeGuard([&] { firstFileRead.release(); });
    restored.readText = [&](const QString& path, const QUuid& draftID) {
        if (QThread::currentThread() == windowThread)
            ++readsOnTheWindowsThread;
        else if (path == a1)
            firstFileRead.acquire();
        return notes::TextFile::read(path, draftID);
    };
    QList<NoteWindowController*> keyAtTheEnd;
    QPointer<TabbedWindow> selectedAtTheEnd;
    QObject::connect(restored.tabs.get(), &TabController::restored, [&] {
        if (!restored.tabs->controllers().isEmpty())
            selectedAtTheEnd = restored.tabs->controllers().first()->window()->tabGroup()->selectedWindow();
        for (NoteWindowController* c : restored.tabs->controllers())
            if (c->window() && c->window()->isKeyWindow())
                keyAtTheEnd << c;
    });
    restored.tabs->restoreOrCreate(notes::StartupBehavior::restoreSession, session);
    EXPECT_EQ(readsOnTheWindowsThread, 0);
    restored.tabs->open(later, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(restored.tabs->controllers().isEmpty());
    firstFileRead.release();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !restored.tabs->isRestoring() && !restored.tabs->isOpeningAny()
                   && restored.tabs->controllers().size() == 5;
        },
        10000));
    EXPECT_EQ(readsOnTheWindowsThread, 0);
    const auto& c = restored.tabs->controllers();
    QList<QUuid> restoredOrder;
    QList<std::optional<QString>> restoredFiles;
    QStringList restoredTexts;
    QList<WindowTabGroup*> groups;
    NoteWindowController* selected = nullptr;
    for (qsizetype i = 0; i < 4; ++i) {
        restoredOrder << c[i]->document().draftID;
        restoredFiles << c[i]->document().fileURL;
        restoredTexts << c[i]->editor()->textView()->string();
        groups << c[i]->window()->tabGroup();
        if (c[i]->document().draftID == selectedID)
            selected = c[i];
    }
    EXPECT_EQ(restoredOrder, order);
    EXPECT_EQ(restoredFiles, files);
    EXPECT_EQ(restoredTexts, texts);
    EXPECT_EQ(groups[0], groups[1]);
    EXPECT_EQ(groups[1], groups[2]);
    EXPECT_NE(groups[2], groups[3]);
    ASSERT_TRUE(selected);
    EXPECT_EQ(selectedAtTheEnd, selected->window());
    EXPECT_EQ(keyAtTheEnd, QList<NoteWindowController*>{selected});
    EXPECT_EQ(c[4]->document().fileURL, std::optional<QString>(later));
}

TEST(TabControllerTest, nothingToRestoreGivesOneBlankTab)
{
    Tabs t;
    t.tabs->restoreOrCreate(notes::StartupBehavior::startFresh, std::nullopt);
    ASSERT_EQ(t.tabs->controllers().size(), 1);
    EXPECT_FALSE(t.tabs->controllers().first()->document().fileURL);
    EXPECT_EQ(t.tabs->controllers().first()->untitledNumber(), 1);
}

}  // namespace
}  // namespace qv::notesapp
