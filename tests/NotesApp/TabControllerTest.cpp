#include <array>
#include <memory>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/TabController.h"
#include "NotesApp/TabbedWindow.h"
#include "NotesApp/WindowTabGroup.h"
#include "NotesCore/DraftRecord.h"
#include "NotesCore/DraftStore.h"
#include "NotesCore/FileDraftStorage.h"
#include "NotesCore/TextFileError.h"

namespace qv::notesapp {
namespace {

using Placement = NoteWindowController::Placement;

struct Tabs {
    QTemporaryDir folder;
    std::shared_ptr<notes::FileDraftStorage> storage;
    std::shared_ptr<notes::DraftStore> drafts;
    ManualSteadyClock steady;
    std::unique_ptr<TabController> tabs;
    QStringList failures;
    QList<qint64> questions;
    bool answer = false;

    Tabs() : Tabs(QString()) {}
    explicit Tabs(const QString& draftFolder)
    {
        const QString directory = draftFolder.isEmpty() ? folder.filePath(QStringLiteral("drafts")) : draftFolder;
        storage = std::make_shared<notes::FileDraftStorage>(directory);
        drafts = std::make_shared<notes::DraftStore>(storage, 30, true);
        tabs = std::make_unique<TabController>(drafts, notes::NotesSettings{}, RerurPreferences{}, notes::FindOptions{},
                                               systemWallNow(), steady.function());
        tabs->openFailureOverride = [this](const QString& message) { failures << message; };
        tabs->largeFileQuestionOverride = [this](qint64 mebibytes) {
            questions << mebibytes;
            return answer;
        };
        tabs->autosaveInterval = std::chrono::milliseconds(5);
    }
    ~Tabs()
    {
        tabs.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString sparse(const QString& name, qint64 size)
    {
        const QString path = folder.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));
        return path;
    }
    bool openAndWait(const QString& path)
    {
        bool finished = false;
        auto connection = QObject::connect(tabs.get(), &TabController::openFinished, [&](const QString& p) {
            finished = finished || p == path;
        });
        tabs->open(path, nullptr);
        const bool ok = QTest::qWaitFor([&] { return finished; }, 10000);
        QObject::disconnect(connection);
        return ok;
    }
    qsizetype tabsShowing(const QString& path) const
    {
        return std::count_if(tabs->controllers.begin(), tabs->controllers.end(),
                             [&](NoteWindowController* c) { return c->storedNote.fileURL == path; });
    }
};

TEST(TabControllerTest, aFileOpensInOneTabHoweverOftenItIsAsked)
{
    Tabs t;
    const QString path = t.file(QStringLiteral("one.txt"), "hello\n");
    QStringList adopted;
    t.tabs->onFileAdopted = [&](const QString& p) { adopted << p; };
    t.tabs->open(path, nullptr);
    t.tabs->open(path, nullptr); // still reading: no effect at all
    EXPECT_TRUE(t.tabs->opening.contains(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.tabsShowing(path) == 1 && t.tabs->opening.isEmpty(); }, 10000));
    t.tabs->open(path, nullptr); // shown already: brought to the front, nothing read
    EXPECT_EQ(t.tabsShowing(path), 1);
    EXPECT_EQ(t.tabs->controllers.size(), 1);
    EXPECT_EQ(adopted, (QStringList{path, path}));
    EXPECT_EQ(t.tabs->controllers.first()->editor->textView()->string(), QStringLiteral("hello\n"));
    EXPECT_TRUE(t.failures.isEmpty());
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
        t.answer = c.answer;
        QString path;
        if (c.size > 536870912) {
            path = t.sparse(QStringLiteral("big.txt"), c.size);
        } else {
            path = t.file(QStringLiteral("big.txt"), "small stand-in");
            t.tabs->byteSizeOf = [size = c.size](const QString&) { return std::optional<qint64>(size); };
        }
        ASSERT_TRUE(t.openAndWait(path));
        EXPECT_EQ(t.questions, c.asked ? QList<qint64>{*c.asked} : QList<qint64>{});
        EXPECT_EQ(t.tabsShowing(path), c.opens ? 1 : 0);
        EXPECT_TRUE(t.tabs->opening.isEmpty());
        if (c.size > 536870912)
            EXPECT_EQ(t.failures, QStringList{notes::localizedDescription(notes::TextFileError::tooLarge)});
        else
            EXPECT_TRUE(t.failures.isEmpty());
    }
    const std::array<std::pair<qint64, qint64>, 3> shown{{{78643200, 75}, {52953088, 51}, {53000000, 51}}};
    for (const auto& [bytes, mebibytes] : shown)
        EXPECT_EQ(TabController::mebibytesShown(bytes), mebibytes) << bytes;
}

TEST(TabControllerTest, aMissingFileEndsInTheOpenFailure)
{
    Tabs t;
    const QString path = t.folder.filePath(QStringLiteral("missing.txt"));
    ASSERT_TRUE(t.openAndWait(path));
    EXPECT_EQ(t.failures.size(), 1);
    EXPECT_TRUE(t.tabs->controllers.isEmpty());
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
    NotesTextView* view = tab->editor->textView();
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("draft me"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->storedNote.isDirty; }, 5000));
    EXPECT_TRUE(tab->window()->isDocumentEdited());
    t.steady.advance(std::chrono::seconds(1));
    const QString draftPath =
        QDir(t.storage->directory()).filePath(notes::DraftRecord::fileName(tab->storedNote.draftID));
    const auto draftText = [&] {
        QFile file(draftPath);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const auto record = notes::DraftRecord::fromJson(QJsonDocument::fromJson(file.readAll()).object());
        return record ? record->text : QString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return draftText() == QStringLiteral("draft me"); }, 5000));
    EXPECT_EQ(tab->lastPersistedWindowID, std::optional<QUuid>(tab->windowIdentity));
}

TEST(TabControllerTest, aTabThatWritesThroughWritesItsFileAtTheAutosave)
{
    Tabs t;
    t.tabs->start();
    const QString path = t.file(QStringLiteral("live.txt"), "old\n");
    ASSERT_TRUE(t.openAndWait(path));
    NoteWindowController* tab = t.tabs->controllers.first();
    tab->storedNote.writesThrough = true;
    tab->editor->textView()->replaceCharacters({0, 3}, QStringLiteral("new"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->storedNote.isDirty; }, 5000));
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
            c->editor->textView()->replaceCharacters({0, 0}, QStringLiteral("text of ") + c->displayName());
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return a1->storedNote.isDirty && a2->storedNote.isDirty && b1->storedNote.isDirty; }, 5000));
        a1->window()->tabGroup()->setSelectedWindow(a1->window());
        for (NoteWindowController* c : {a1, a2, b1})
            t.tabs->persistDraft(c);
        t.drafts->drain();
        session = t.tabs->windowSession();
        for (NoteWindowController* c : t.tabs->controllers)
            order << c->storedNote.draftID;
        selectedID = a1->storedNote.draftID;
        ASSERT_EQ(session.windows.size(), 3);
        EXPECT_EQ(session.windows[0].group, 0);
        EXPECT_EQ(session.windows[1].group, 0);
        EXPECT_EQ(session.windows[2].group, 1);
        EXPECT_TRUE(session.windows[0].isSelected);
        EXPECT_FALSE(session.windows[1].isSelected);
    }
    Tabs restored(drafts.path());
    restored.tabs->restoreOrCreate(notes::StartupBehavior::restoreSession, session);
    ASSERT_EQ(restored.tabs->controllers.size(), 3);
    QList<QUuid> restoredOrder;
    for (NoteWindowController* c : restored.tabs->controllers)
        restoredOrder << c->storedNote.draftID;
    EXPECT_EQ(restoredOrder, order);
    const auto& c = restored.tabs->controllers;
    EXPECT_EQ(c[0]->window()->tabGroup(), c[1]->window()->tabGroup());
    EXPECT_NE(c[0]->window()->tabGroup(), c[2]->window()->tabGroup());
    EXPECT_EQ(c[0]->window()->tabGroup()->selectedWindow(), c[0]->window());
    EXPECT_TRUE(c[0]->window()->isKeyWindow());
    EXPECT_EQ(c[1]->editor->textView()->string(), QStringLiteral("text of ") + c[1]->displayName());
    EXPECT_TRUE(c[1]->storedNote.isDirty);
}

TEST(TabControllerTest, nothingToRestoreGivesOneBlankTab)
{
    Tabs t;
    t.tabs->restoreOrCreate(notes::StartupBehavior::startFresh, std::nullopt);
    ASSERT_EQ(t.tabs->controllers.size(), 1);
    EXPECT_FALSE(t.tabs->controllers.first()->storedNote.fileURL);
    EXPECT_EQ(t.tabs->controllers.first()->untitledNumber(), 1);
}

} // namespace
} // namespace qv::notesapp
