#include <algorithm>
#include <array>
#include <future>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPromise>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Common/LogCapture.h"
#include "EditorFixture.h"
#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesActionTable.h"
#include "NotesApp/NotesAppDelegate.h"
#include "NotesApp/NotesMenuKeys.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/TabController.h"
#include "NotesCore/DraftStore.h"
#include "NotesCore/FileDraftStorage.h"
#include "NotesCore/InMemoryDraftStorage.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Bus/PreferencesRequest.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/PrivateSessionBus.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SharedPreferences.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QuorvelleCoreUI/SuitePreferencesOpener.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"
#include "QvTestPaths.h"

namespace qv::notesapp {
namespace {

/// Draft storage whose writes can be made to fail, as a full disk would.
class FailingDraftStorage final : public notes::DraftStorage {
public:
    notes::InMemoryDraftStorage memory;
    bool failWrites = false;

    Expected<void, SuiteError> write(const notes::DraftRecord& record) override
    {
        if (failWrites)
            return Unexpected(SuiteError{QStringLiteral("file"), 28, QStringLiteral("No space left on device")});
        return memory.write(record);
    }
    Expected<void, SuiteError> remove(const QUuid& id) override { return memory.remove(id); }
    Expected<QList<notes::DraftRecord>, SuiteError> all() override { return memory.all(); }
    ErrorHandler onWriteError() const override { return m_handler; }
    void setOnWriteError(ErrorHandler handler) override { m_handler = std::move(handler); }

private:
    ErrorHandler m_handler;
};

/// Whether the signal came, before the call (a ready answer) or within the bound.
bool arrived(QSignalSpy& spy)
{
    return !spy.isEmpty() || spy.wait(10000);
}

QList<QKeySequence> expected(NotesAction action, ModifierCombo primary)
{
    return NotesMenuKeys::keySequences(action, ShortcutPolicy{primary, TwinRule::universalFive});
}

/// The shared suite domain and the session key of this test alone, over its own bus.
struct SharedDomain {
    QTemporaryDir root;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    SharedDomain()
    {
        for (const char* folder : {"config", "runtime", "home"})
            QDir(root.path()).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const std::array<std::pair<const char*, QString>, 3> variables{{
            {"XDG_CONFIG_HOME", root.filePath(QStringLiteral("config"))},
            {"XDG_RUNTIME_DIR", root.filePath(QStringLiteral("runtime"))},
            {"HOME", root.filePath(QStringLiteral("home"))},
        }};
        for (const auto& [name, value] : variables) {
            qputenv(name, qv::FileNameCodec::encode(value));
            environment.insert(QString::fromLatin1(name), value);
        }
        ApplicationIdentity::setProcessBundleIdentifier(QStringLiteral("app.quorvelle.notes"));
    }

    int qvctl(const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QVCTL_PATH, arguments);
        process.waitForFinished(20000);
        return process.exitCode();
    }
};

NotesAppDelegate::Environment inMemoryEnvironment(std::shared_ptr<PreferencesProviding> preferences,
                                                  std::shared_ptr<notes::DraftStorage> storage)
{
    NotesAppDelegate::Environment environment;
    environment.preferences = std::move(preferences);
    environment.draftStorage = std::move(storage);
    environment.requestPreferencesPane = [](const QString&, QPointer<QWidget>) {};
    return environment;
}

// Each action of the key table gives its keys to exactly one menu item, so no key is left without an item.
TEST(NotesAppDelegateTest, everyKeyedActionHasOneMenuItemWithItsKeys)
{
    NotesAppDelegate delegate(
        inMemoryEnvironment(std::make_shared<InProcessPreferences>(), std::make_shared<notes::InMemoryDraftStorage>()));
    QSignalSpy loaded(&delegate, &NotesAppDelegate::preferencesLoaded);
    delegate.loadPreferences();
    ASSERT_TRUE(arrived(loaded));

    QList<QAction*> items;
    for (QMenu* menu : delegate.menus()) {
        for (QAction* item : menu->actions()) {
            items << item;
            if (item->menu())
                items << item->menu()->actions();
        }
    }
    for (NotesAction action : notes::NotesMenuShortcuts::keyedActions) {
        const QString name = rawString(action);
        SCOPED_TRACE(name.toStdString());
        const auto named =
            std::count_if(items.begin(), items.end(), [&](const QAction* item) { return item->objectName() == name; });
        EXPECT_EQ(named, 1);
        ASSERT_NE(delegate.action(action), nullptr);
        EXPECT_FALSE(delegate.action(action)->shortcuts().isEmpty());
    }
}

// The menus take their keys from the suite's shortcut policy in the "rerur" record, and follow a change that
// another process announces with a signed notification; the fixed keys stay.
TEST(NotesAppDelegateTest, menuKeysFollowTheSuitePolicyAcrossProcesses)
{
    QString problem;
    ASSERT_TRUE(test::startPrivateSessionBus(&problem)) << problem.toStdString();
    SharedDomain domain;
    ASSERT_TRUE(SessionKeychain::rotate().has_value());
    auto preferences = std::make_shared<SharedPreferences>(KeyValueStore::rerur(), PreferencesChanged::notificationName,
                                                           SignedChannel::rerur());
    NotesAppDelegate delegate(inMemoryEnvironment(preferences, std::make_shared<notes::InMemoryDraftStorage>()));
    QSignalSpy loaded(&delegate, &NotesAppDelegate::preferencesLoaded);
    QSignalSpy rebuilt(&delegate, &NotesAppDelegate::menusRebuilt);
    delegate.loadPreferences();
    ASSERT_TRUE(arrived(loaded));
    delegate.observePreferences();

    struct Item {
        NotesAction action;
        const char* name;
    };
    const std::array<Item, 5> items{{
        {NotesAction::save, "saveDocument:"},
        {NotesAction::newTab, "newNotesTab:"},
        {NotesAction::copy, "copy:"},
        {NotesAction::replace, "notesShowReplace:"},
        {NotesAction::zoomIn, "notesZoomIn:"},
    }};
    const QKeySequence preferencesKey(QKeyCombination(Qt::MetaModifier, Qt::Key_Comma));
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        QAction* action = delegate.action(item.action);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->objectName(), QString::fromLatin1(item.name));
        EXPECT_EQ(action->shortcuts(), expected(item.action, ModifierCombo::control));
    }
    EXPECT_EQ(delegate.action(NotesAction::preferences)->shortcut(), preferencesKey);

    // Another field of the record changes: reloaded, the menus stay.
    const int builds = int(rebuilt.count());
    ASSERT_EQ(domain.qvctl({"prefs", "put", "rerur", R"({"enabledModuleIDs":["snap","notes"]})"}), 0);
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(rebuilt.count(), builds);

    ASSERT_EQ(domain.qvctl({"prefs", "put", "rerur", R"({"primaryModifier":8})"}), 0);
    ASSERT_TRUE(rebuilt.wait(10000));
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(delegate.action(item.action)->shortcuts(), expected(item.action, ModifierCombo::command));
    }
    EXPECT_EQ(delegate.action(NotesAction::preferences)->shortcut(), preferencesKey);
}

TEST(NotesAppDelegateTest, recentFilesMenuNamesTwinsByFolderAndClears)
{
    auto preferences = std::make_shared<InProcessPreferences>();
    const QString home = QDir::homePath();
    RecentFiles recents(QStringList{home + QStringLiteral("/a/notes.txt"), QStringLiteral("/srv/b/Notes.txt"),
                                    home + QStringLiteral("/c/plan.txt")});
    preferences->set(recents, QStringLiteral("notes.recentFiles")).waitForFinished();
    NotesAppDelegate delegate(inMemoryEnvironment(preferences, std::make_shared<notes::InMemoryDraftStorage>()));
    QSignalSpy loaded(&delegate, &NotesAppDelegate::preferencesLoaded);
    delegate.loadPreferences();
    ASSERT_TRUE(arrived(loaded));

    QMenu menu;
    delegate.rebuildRecentsMenu(&menu);
    QStringList titles;
    QStringList tips;
    for (QAction* item : menu.actions()) {
        if (!item->isSeparator() && item->objectName() == QLatin1String("openRecentFile:")) {
            titles << item->text();
            tips << item->toolTip();
        }
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("notes.txt — a"), QStringLiteral("Notes.txt — b"),
                                   QStringLiteral("plan.txt")}));
    EXPECT_EQ(tips, (QStringList{QStringLiteral("~/a/notes.txt"), QStringLiteral("/srv/b/Notes.txt"),
                                 QStringLiteral("~/c/plan.txt")}));
    EXPECT_TRUE(menu.actions().last()->isEnabled());

    // A recent file that no longer exists leaves the list when chosen.
    delegate.openRecentFile(QStringLiteral("/srv/b/Notes.txt"));
    EXPECT_EQ(delegate.recentFiles().paths().size(), 2);

    delegate.clearRecentFiles();
    delegate.rebuildRecentsMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().first()->objectName(), QStringLiteral("clearRecentFiles:"));
    EXPECT_FALSE(menu.actions().first()->isEnabled());
}

// A quit waits for the tabs' running writes; a request while it waits starts nothing, and a failed file
// write or a draft write that fails during the quit refuses it and the tabs go on.
TEST(NotesAppDelegateTest, failedWritesRefuseTheQuitAndASecondRequestStartsNothing)
{
    auto storage = std::make_shared<FailingDraftStorage>();
    NotesAppDelegate::Environment environment = inMemoryEnvironment(std::make_shared<InProcessPreferences>(), storage);
    QTemporaryDir folder;
    environment.standardDefaults = UserDefaults::open(QStringLiteral("app.quorvelle.notes"), folder.path());
    auto questions = std::make_shared<ScriptedQuestions>();
    environment.questions = questions;
    NotesAppDelegate delegate(std::move(environment));
    QSignalSpy launched(&delegate, &NotesAppDelegate::launchFinished);
    delegate.applicationDidFinishLaunching({});
    ASSERT_TRUE(arrived(launched));
    ASSERT_NE(delegate.tabs(), nullptr);
    ASSERT_EQ(delegate.tabs()->controllers().size(), 1);
    NoteWindowController* tab = delegate.tabs()->controllers().first();
    ASSERT_TRUE(EditorFixture::type(tab, QStringLiteral("unsaved")));

    test::LogCapture capture;
    QSignalSpy replied(&delegate, &NotesAppDelegate::terminationReplied);
    // A write that cannot succeed, whoever runs the test: its folder is a file.
    const QString notAFolder = folder.filePath(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(QFile(notAFolder).open(QIODevice::WriteOnly));
    tab->saveAs(notAFolder + QStringLiteral("/note.txt"), std::nullopt);
    delegate.terminate();
    EXPECT_TRUE(delegate.tabs()->isTerminating());
    EXPECT_EQ(tab->pendingDisposition(), notes::TabClosePolicy::Disposition::keepLive);
    delegate.terminate();  // a second signal while the quit waits
    ASSERT_TRUE(arrived(replied));
    QCoreApplication::processEvents();
    ASSERT_EQ(replied.count(), 1);
    EXPECT_FALSE(replied.first().first().toBool());
    EXPECT_EQ(questions->alertMessages(QStringLiteral("notes.alert.saveFailed.title")).size(), 1);

    const auto resumed = [&] {
        EXPECT_FALSE(delegate.tabs()->isTerminating());
        EXPECT_FALSE(tab->pendingDisposition().has_value());
        EXPECT_TRUE(delegate.tabs()->isPolling());
    };
    resumed();

    // No write fails now (the tab's last one succeeded), but the draft cannot be written.
    std::optional<bool> saved;
    tab->saveAs(folder.filePath(QStringLiteral("note.txt")), std::nullopt, [&](bool ok) { saved = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, 10000));
    ASSERT_TRUE(*saved);
    storage->failWrites = true;
    delegate.terminate();
    ASSERT_TRUE(replied.count() == 2 || replied.wait(10000));
    EXPECT_FALSE(replied.last().first().toBool());
    resumed();
    EXPECT_TRUE(capture.messages(QStringLiteral("app.quorvelle.notes"))
                    .contains(QStringLiteral("encerramento recusado: uma gravação falhou")));
    // The window session saved at the start stays saved.
    EXPECT_TRUE(UserDefaults::open(QStringLiteral("app.quorvelle.notes"), folder.path())
                    ->data(SatelliteWindowSession::defaultsKey)
                    .has_value());
}

// A file write that failed and was told before the quit was asked does not refuse it: the tab's text is in its
// draft, and the editor would otherwise never end until some later save succeeded.
TEST(NotesAppDelegateTest, aWriteThatFailedBeforeTheQuitDoesNotRefuseIt)
{
    auto storage = std::make_shared<FailingDraftStorage>();
    NotesAppDelegate::Environment environment = inMemoryEnvironment(std::make_shared<InProcessPreferences>(), storage);
    QTemporaryDir folder;
    environment.standardDefaults = UserDefaults::open(QStringLiteral("app.quorvelle.notes"), folder.path());
    auto questions = std::make_shared<ScriptedQuestions>();
    environment.questions = questions;
    NotesAppDelegate delegate(std::move(environment));
    QSignalSpy launched(&delegate, &NotesAppDelegate::launchFinished);
    delegate.applicationDidFinishLaunching({});
    ASSERT_TRUE(arrived(launched));
    NoteWindowController* tab = delegate.tabs()->controllers().first();
    ASSERT_TRUE(EditorFixture::type(tab, QStringLiteral("unsaved")));

    const QString notAFolder = folder.filePath(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(QFile(notAFolder).open(QIODevice::WriteOnly));
    std::optional<bool> saved;
    tab->saveAs(notAFolder + QStringLiteral("/note.txt"), std::nullopt, [&](bool ok) { saved = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, 10000));
    ASSERT_FALSE(*saved);
    EXPECT_EQ(questions->alertMessages(QStringLiteral("notes.alert.saveFailed.title")).size(), 1);

    QSignalSpy replied(&delegate, &NotesAppDelegate::terminationReplied);
    delegate.terminate();
    ASSERT_TRUE(arrived(replied));
    EXPECT_TRUE(replied.first().first().toBool());
    const auto drafts = storage->memory.all();
    ASSERT_TRUE(drafts.has_value());
    EXPECT_TRUE(std::any_of(drafts->cbegin(), drafts->cend(), [&](const notes::DraftRecord& r) {
        return r.id == tab->document().draftID && r.isDirty && r.text == QStringLiteral("unsaved");
    }));
}

// A draft write that does not move (a stalled disk) holds a quit back for the bound only: the quit then ends, with
// its log line.
TEST(NotesAppDelegateTest, aStalledDraftWriteHoldsTheQuitForTheBoundOnly)
{
    QTemporaryDir folder;
    auto queue = std::make_shared<SerialExecutor>();
    auto storage = std::make_shared<notes::FileDraftStorage>(folder.filePath(QStringLiteral("drafts")), queue);
    NotesAppDelegate::Environment environment = inMemoryEnvironment(std::make_shared<InProcessPreferences>(), storage);
    environment.terminationDraftWait = std::chrono::milliseconds(0);
    NotesAppDelegate delegate(std::move(environment));
    QSignalSpy launched(&delegate, &NotesAppDelegate::launchFinished);
    delegate.applicationDidFinishLaunching({});
    ASSERT_TRUE(arrived(launched));
    ASSERT_EQ(delegate.tabs()->controllers().size(), 1);
    ASSERT_TRUE(EditorFixture::type(delegate.tabs()->controllers().first(), QStringLiteral("unsaved")));

    auto release = std::make_shared<std::promise<void>>();
    queue->run([held = release->get_future().share()] { held.wait(); });
    test::LogCapture capture;
    QSignalSpy replied(&delegate, &NotesAppDelegate::terminationReplied);
    delegate.terminate();
    ASSERT_TRUE(arrived(replied));
    EXPECT_TRUE(replied.first().first().toBool());
    EXPECT_TRUE(capture.messages(QStringLiteral("app.quorvelle.notes"))
                    .contains(QStringLiteral("gravação de rascunhos abandonada no encerramento após 0 ms")));
    release->set_value();
    queue->waitForIdle();
    // The quit asked the application to leave its loop; with no loop running that request would stay, and every
    // event loop the later tests start would end at once. It is spent here.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// A file a second launch was told was taken, but whose tab is not made yet when a quit comes (its open waits for the
// next turn, or its file is still being read), is kept in the session: the next launch restores it as a tab.
TEST(NotesAppDelegateTest, aFileTakenJustBeforeAQuitIsRestoredByTheNextLaunch)
{
    struct Case {
        const char* name;
        void (*request)(NotesAppDelegate&, const QString&);
    };
    const Case cases[] = {
        {"handed over, its open a turn away",
         [](NotesAppDelegate& delegate, const QString& path) { delegate.takeHandedOver({path}); }},
        {"being read", [](NotesAppDelegate& delegate, const QString& path) { delegate.open({path}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        // A line feed and bytes that are no UTF-8 in its name.
        const QString path = folder.filePath(FileNameCodec::decode(QByteArrayLiteral("nota\nsa\xe7\xe3o.txt")));
        // Through the name's bytes, which QFile and QTemporaryDir would take for another name.
        const QByteArray bytes = FileNameCodec::encode(path);
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "taken\n", 6), 6);
        ASSERT_EQ(::close(fd), 0);
        const auto remove = qScopeGuard([&] { ::unlink(bytes.constData()); });
        auto storage = std::make_shared<notes::InMemoryDraftStorage>();
        auto preferences = std::make_shared<InProcessPreferences>();
        {
            NotesAppDelegate delegate(inMemoryEnvironment(preferences, storage));
            QSignalSpy launched(&delegate, &NotesAppDelegate::launchFinished);
            delegate.applicationDidFinishLaunching({});
            ASSERT_TRUE(arrived(launched));
            QSignalSpy replied(&delegate, &NotesAppDelegate::terminationReplied);
            c.request(delegate, path);
            delegate.terminate();
            ASSERT_TRUE(arrived(replied));
            EXPECT_TRUE(replied.first().first().toBool());
            // The exit the quit asked for is spent, so that later loops run.
            QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
        const auto stored = storage->all();
        ASSERT_TRUE(stored);
        const auto kept = std::count_if(stored->cbegin(), stored->cend(), [&](const notes::DraftRecord& record) {
            return record.fileURL == path && !record.isDirty;
        });
        EXPECT_EQ(kept, 1);

        NotesAppDelegate next(inMemoryEnvironment(preferences, storage));
        QSignalSpy launched(&next, &NotesAppDelegate::launchFinished);
        next.applicationDidFinishLaunching({});
        ASSERT_TRUE(arrived(launched));
        const auto restored = [&] {
            for (const NoteWindowController* tab : next.tabs()->controllers())
                if (tab->document().fileURL == path && tab->editor()->textView()->string() == QStringLiteral("taken\n"))
                    return true;
            return false;
        };
        EXPECT_TRUE(QTest::qWaitFor(restored, 10000)) << [&] {
            std::string tabs;
            for (const NoteWindowController* tab : next.tabs()->controllers())
                tabs += tab->document().fileURL.value_or(QStringLiteral("(untitled)")).toStdString() + " ["
                        + tab->editor()->textView()->string().toStdString() + "] ";
            return tabs;
        }();
    }
}

// Files asked for together and still being read when a quit comes are kept in the order they were asked for, so that
// the next launch shows their tabs in that order.
TEST(NotesAppDelegateTest, filesStillBeingReadAtAQuitAreKeptInTheOrderAsked)
{
    QTemporaryDir folder;
    const QStringList names{QStringLiteral("zeta.txt"), QStringLiteral("alfa.txt"),       QStringLiteral("meio.txt"),
                            QStringLiteral("beta.txt"), QStringLiteral("\u00f4mega.txt"), QStringLiteral("gama.txt")};
    QStringList paths;
    for (const QString& name : names) {
        paths << folder.filePath(name);
        QFile file(paths.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(name.toUtf8()), name.toUtf8().size());
    }
    auto storage = std::make_shared<notes::InMemoryDraftStorage>();
    {
        NotesAppDelegate delegate(inMemoryEnvironment(std::make_shared<InProcessPreferences>(), storage));
        QSignalSpy launched(&delegate, &NotesAppDelegate::launchFinished);
        delegate.applicationDidFinishLaunching({});
        ASSERT_TRUE(arrived(launched));
        QSignalSpy replied(&delegate, &NotesAppDelegate::terminationReplied);
        delegate.open(paths);
        delegate.terminate();
        ASSERT_TRUE(arrived(replied));
        EXPECT_TRUE(replied.first().first().toBool());
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    const auto stored = storage->all();
    ASSERT_TRUE(stored);
    QList<notes::DraftRecord> kept;
    for (const notes::DraftRecord& record : *stored)
        if (record.fileURL && paths.contains(*record.fileURL))
            kept.append(record);
    std::sort(kept.begin(), kept.end(),
              [](const notes::DraftRecord& a, const notes::DraftRecord& b) { return a.tabOrder < b.tabOrder; });
    QStringList order;
    for (const notes::DraftRecord& record : kept)
        order << *record.fileURL;
    EXPECT_EQ(order, paths) << order.join(u'|').toStdString();
}

// The editor's preferences item takes the suite's shared handling, with the editor's own alert texts.
TEST(NotesAppDelegateTest, thePreferencesItemExplainsAMissingAgentInTheEditorsWords)
{
    QStringList shown;
    SuitePreferencesOpener::Environment opening;
    PreferencesRequest::Environment request;
    request.agentBundleID = QStringLiteral("app.quorvelle.test.noagent%1").arg(QCoreApplication::applicationPid());
    request.agentPath = QStringLiteral("/nonexistent/quorvelle");
    opening.request = request;
    opening.alert = [&](QWidget*, const QString& title, const QString& informative, const QString& button) {
        shown << title << informative << button;
    };
    auto environment =
        inMemoryEnvironment(std::make_shared<InProcessPreferences>(), std::make_shared<notes::InMemoryDraftStorage>());
    environment.requestPreferencesPane =
        [opener = SuitePreferencesOpener(NotesAppDelegate::preferencesTexts(), opening)](
            const QString& pane, QPointer<QWidget> window) { opener.open(pane, window); };
    NotesAppDelegate delegate(std::move(environment));
    QSignalSpy loaded(&delegate, &NotesAppDelegate::preferencesLoaded);
    delegate.loadPreferences();
    ASSERT_TRUE(arrived(loaded));

    QAction* item = nullptr;
    for (QMenu* menu : delegate.menus())
        for (QAction* action : menu->actions())
            if (action->objectName() == rawString(NotesAction::preferences))
                item = action;
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(shown, (QStringList{L::string(QStringLiteral("notes.alert.rerurMissing.title")),
                                  L::string(QStringLiteral("notes.alert.rerurMissing.message")),
                                  L::string(QStringLiteral("notes.alert.ok"))}));
}

}  // namespace
}  // namespace qv::notesapp
