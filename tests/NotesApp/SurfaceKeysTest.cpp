// Keys as the user presses them: sent by xdotool through the test session's X server to this process's
// windows, so that the surface, the shortcut map and the menus decide as they do for a user.
#include <array>
#include <memory>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscicommandset.h>
#undef signals
#undef slots

#include "Common/TypedKeys.h"
#include "Common/WaitUntil.h"
#include "EditorFixture.h"
#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesAppDelegate.h"
#include "NotesApp/NotesMenuKeys.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/StatusBarView.h"
#include "NotesApp/SurfaceKeyBindings.h"
#include "NotesApp/TabController.h"
#include "NotesCore/InMemoryDraftStorage.h"
#include "NotesCore/StartupBehavior.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::notesapp {
namespace {

constexpr int kKeysBound = 10000;

bool onTestSessionDisplay()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

using qv::test::ShortcutRecorder;
using qv::test::XdotoolInput;
using qv::test::xdotoolKey;
using qv::test::xdotoolOrFail;

/// The editor as the program runs it, with its menus, over drafts in memory and a suite record with `primary`.
struct RunningEditor {
    explicit RunningEditor(ModifierCombo primary)
    {
        auto preferences = std::make_shared<InProcessPreferences>();
        RerurPreferences rerur;
        rerur.primaryModifier = primary;
        preferences->set(rerur, RerurPreferences::key).waitForFinished();
        NotesAppDelegate::Environment environment;
        environment.preferences = preferences;
        environment.draftStorage = std::make_shared<notes::InMemoryDraftStorage>();
        environment.standardDefaults = UserDefaults::open(QStringLiteral("app.quorvelle.notes"), folder.path());
        environment.questions = questions;
        environment.requestPreferencesPane = [](const QString&, QPointer<QWidget>) {};
        delegate = std::make_unique<NotesAppDelegate>(std::move(environment));
        QSignalSpy launched(delegate.get(), &NotesAppDelegate::launchFinished);
        delegate->applicationDidFinishLaunching({});
        EXPECT_TRUE(!launched.isEmpty() || launched.wait(kKeysBound));
    }
    ~RunningEditor()
    {
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    NoteWindowController* tab() const
    {
        return delegate->tabs() && !delegate->tabs()->controllers().isEmpty() ? delegate->tabs()->controllers().first()
                                                                              : nullptr;
    }

    /// Shows the tab's window active with the caret in its text.
    bool activate(NoteWindowController* shown)
    {
        shown->window()->makeKeyAndOrderFront();
        WindowTabGroup* group = shown->window()->tabGroup();
        group->activateWindow();
        return QTest::qWaitForWindowActive(group, kKeysBound)
               && QTest::qWaitFor([&] { return QApplication::focusWidget() == shown->editor()->textView(); },
                                  kKeysBound);
    }

    QTemporaryDir folder;
    std::shared_ptr<ScriptedQuestions> questions = std::make_shared<ScriptedQuestions>();
    std::unique_ptr<NotesAppDelegate> delegate;
};

// Showing a tab in any way gives the text the keyboard: typed keys land in the tab shown. The tabs come back
// as a relaunch restores them, so that those not shown yet have never had the focus.
TEST(TabFocusTest, everyWayOfShowingATabLeavesTheFocusInItsText)
{
    if (!onTestSessionDisplay())
        GTEST_SKIP() << "needs the test session's X server";
    QTemporaryDir drafts;
    SatelliteWindowSession session;
    {
        EditorFixture before(drafts.path());
        NoteWindowController* first = before.tabs->newBlank(NoteWindowController::Placement::makeNewWindow());
        QList<NoteWindowController*> made{first};
        for (int i = 0; i < 2; ++i)
            made << before.tabs->newBlank(NoteWindowController::Placement::tab(first->window()));
        for (NoteWindowController* tab : std::as_const(made)) {
            ASSERT_TRUE(EditorFixture::type(tab, QStringLiteral("text of ") + tab->displayName()));
            before.tabs->persistDraft(tab);
        }
        before.drafts->drain();
        session = before.tabs->windowSession();
    }
    EditorFixture e(drafts.path());
    e.tabs->restoreOrCreate(notes::StartupBehavior::restoreSession, session);
    QList<NoteWindowController*> tabs = e.tabs->controllers();
    ASSERT_EQ(tabs.size(), 3);
    WindowTabGroup* group = tabs[0]->window()->tabGroup();
    ASSERT_EQ(group->windows().size(), 3);
    group->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(group, kKeysBound));

    const auto typesInto = [&](NoteWindowController* tab, const QString& marker) {
        if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == tab->editor()->textView(); }, kKeysBound))
            return false;
        // Through the window, as the display delivers keys: the window's focus widget takes them.
        for (QChar c : marker)
            QTest::keyClick(group->windowHandle(), Qt::Key(c.toUpper().unicode()), Qt::NoModifier);
        return QTest::qWaitFor([&] { return tab->note().text.contains(marker); }, kKeysBound);
    };

    const auto controllerShown = [&]() -> NoteWindowController* {
        for (NoteWindowController* tab : std::as_const(tabs))
            if (tab->window() == group->selectedWindow())
                return tab;
        return nullptr;
    };
    struct Way {
        const char* name;
        std::function<void()> show;
    };
    const auto notShown = [&] {
        for (NoteWindowController* tab : std::as_const(tabs))
            if (tab->window() != group->selectedWindow())
                return tab;
        return tabs.first();
    };
    const std::array<Way, 4> ways{{
        {"click on a tab not shown yet",
         [&] {
             QTabBar* bar = group->tabBar();
             const int index = int(group->indexOf(notShown()->window()));
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
         }},
        {"selected by a command", [&] { group->setSelectedWindow(notShown()->window()); }},
        {"ordered front", [&] { notShown()->window()->makeKeyAndOrderFront(); }},
        {"the shown tab closes",
         [&] {
             NoteWindowController* closing = controllerShown();
             closing->window()->closeWindow();
             tabs.removeOne(closing);
         }},
    }};
    int typed = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.show();
        NoteWindowController* shown = controllerShown();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(typesInto(shown, QStringLiteral("x%1").arg(++typed)))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");
    }

    // A file opened next to the window.
    NoteWindowController* opened = nullptr;
    QObject::connect(e.tabs.get(), &TabController::controllerAdded, [&](NoteWindowController* tab) { opened = tab; });
    e.tabs->open(e.file(QStringLiteral("four.txt"), "four\n"), tabs.first()->window());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened != nullptr; }, kKeysBound));
    EXPECT_TRUE(typesInto(opened, QStringLiteral("x9")));
}

// Every menu key of both policies reaches its menu item, and the surface leaves the text alone.
TEST(SurfaceKeysTest, everyMenuKeyOfBothPoliciesReachesItsMenuItem)
{
    if (!onTestSessionDisplay())
        GTEST_SKIP() << "needs the test session's X server";
    for (const ModifierCombo primary : {ModifierCombo::control, ModifierCombo::command}) {
        SCOPED_TRACE(primary.displayName().toStdString());
        RunningEditor editor(primary);
        NoteWindowController* tab = editor.tab();
        ASSERT_NE(tab, nullptr);
        NotesTextView* view = tab->editor()->textView();
        const QString text = QStringLiteral("Sample Text\nsecond line\n");
        view->setString(text);
        ASSERT_TRUE(editor.activate(tab));

        ShortcutRecorder recorder;
        for (QMenu* menu : editor.delegate->menus())
            for (QAction* item : menu->findChildren<QAction*>())
                item->installEventFilter(&recorder);
        for (QMenu* menu : editor.delegate->menus())
            for (QAction* item : menu->actions())
                item->installEventFilter(&recorder);

        const ShortcutPolicy policy = editor.delegate->rerur().shortcutPolicy(QStringLiteral("notes"));
        XdotoolInput xdotool;
        for (notes::NotesAction action : notes::NotesMenuShortcuts::keyedActions) {
            for (const QKeySequence& key : NotesMenuKeys::keySequences(action, policy)) {
                const QString pressed = xdotoolKey(key);
                SCOPED_TRACE(pressed.toStdString());
                // A selection that line and case commands would change.
                view->setSelectedRange({0, 6});
                const qsizetype before = recorder.fired.size();
                ASSERT_TRUE(xdotool.run({QStringLiteral("key"), pressed}));
                EXPECT_TRUE(
                    qv::test::waitUntil([&] { return recorder.fired.size() > before; }, std::chrono::seconds(5)));
                if (recorder.fired.size() > before) {
                    EXPECT_EQ(recorder.fired.last(), rawString(action));
                }
                EXPECT_EQ(view->string(), text);
                EXPECT_EQ(tab->editor()->zoomPercent(), 100);
            }
        }
        xdotool.finish();
    }
}

// With the default policy the menu's keys act: Control-T opens a tab, Control-minus zooms out as the status
// bar shows.
TEST(SurfaceKeysTest, defaultPolicyKeysOpenATabAndZoomAsTheStatusBarShows)
{
    if (!onTestSessionDisplay())
        GTEST_SKIP() << "needs the test session's X server";
    RunningEditor editor(ModifierCombo::control);
    NoteWindowController* tab = editor.tab();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(editor.activate(tab));
    auto* zoom = EditorFixture::control<QToolButton>(tab, QStringLiteral("notesStatusZoom"));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->text(), L::string(QStringLiteral("notes.status.zoom")).arg(100));

    xdotoolOrFail({QStringLiteral("key"), QStringLiteral("ctrl+minus")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return zoom->text() == L::string(QStringLiteral("notes.status.zoom")).arg(91); },
                                kKeysBound))
        << zoom->text().toStdString();
    EXPECT_EQ(tab->editor()->zoomPercent(), 91);
    EXPECT_EQ(tab->editor()->textView()->SendScintilla(QsciScintillaBase::SCI_GETZOOM), 0);

    xdotoolOrFail({QStringLiteral("key"), QStringLiteral("ctrl+t")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.delegate->tabs()->controllers().size() == 2; }, kKeysBound));
    EXPECT_EQ(tab->editor()->textView()->string(), QString());
}

// The surface keeps plain navigation and editing keys and gives up the rest.
TEST(SurfaceKeysTest, surfaceKeepsOnlyPlainKeysOutsideTheMenus)
{
    NotesTextView view;
    const QList<QKeySequence> menuKeys = SurfaceKeyBindings::menuKeys();
    struct Case {
        const char* name;
        QKeySequence key;
        bool bound;
    };
    const std::array<Case, 8> cases{{
        {"transpose line", QKeySequence(Qt::CTRL | Qt::Key_T), false},
        {"cut line", QKeySequence(Qt::CTRL | Qt::Key_L), false},
        {"duplicate", QKeySequence(Qt::CTRL | Qt::Key_D), false},
        {"lower case", QKeySequence(Qt::CTRL | Qt::Key_U), false},
        {"own zoom out", QKeySequence(Qt::CTRL | Qt::Key_Minus), false},
        {"word left", QKeySequence(Qt::CTRL | Qt::Key_Left), true},
        {"delete word", QKeySequence(Qt::CTRL | Qt::Key_Backspace), true},
        {"paste by insert", QKeySequence(Qt::SHIFT | Qt::Key_Insert), true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view.standardCommands()->boundTo(c.key[0].toCombined()) != nullptr, c.bound);
    }
    for (const QKeySequence& key : menuKeys) {
        SCOPED_TRACE(key.toString().toStdString());
        EXPECT_EQ(view.standardCommands()->boundTo(key[0].toCombined()), nullptr);
    }
}

}  // namespace
}  // namespace qv::notesapp
