#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTest>

#include "Agent/AppModel.h"
#include "Agent/OnboardingWindow.h"
#include "AgentFixture.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleCore/Modules/OnboardingStorage.h"
#include "QuorvelleCore/Satellites/FakeSatelliteInstaller.h"
#include "QuorvelleCore/Satellites/SatelliteOpenable.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "Satellites/ExplorerModule.h"
#include "Satellites/NotesModule.h"
#include "Satellites/PaintModule.h"

namespace qv::test {
namespace {

using agent::AppDelegate;

/// A module for the status menu and onboarding: its menu entries (one of them possibly shown in another menu
/// already), its onboarding items, whether it opens an application, and the explorer's trash access.
class MenuFakeModule final : public Module, public SatelliteOpenable, public TrashAccessReporting {
    Q_OBJECT

public:
    MenuFakeModule(QString id, std::shared_ptr<QStringList> log) : m_id(std::move(id)), m_log(std::move(log)) {}
    QString id() const override { return m_id; }
    QString symbolName() const override { return QStringLiteral("square"); }
    ModuleKind kind() const override { return ModuleKind::builtIn; }
    bool isRunning() const override { return running; }
    Expected<void, SuiteError> start() override
    {
        m_log->append(m_id + QLatin1String(".start"));
        running = true;
        return {};
    }
    void stop() override { running = false; }
    QList<QAction*> menuItems(QObject* parent) override
    {
        QList<QAction*> out;
        for (const QString& title : freeItems)
            out.append(new QAction(title, parent));
        if (takenItem)
            out.append(takenItem);
        return out;
    }
    QList<OnboardingItem> onboardingItems() const override { return items; }
    SatelliteOpenable* satelliteOpenable() override { return openable ? this : nullptr; }
    void openFromMenu() override { m_log->append(m_id + QLatin1String(".open")); }
    TrashAccessReporting* trashAccessReporting() override { return this; }
    std::optional<bool> trashAccessGranted() const override { return trashGranted; }
    void requestTrashAccessProbe() override {}
    bool isProcessRunning() const override { return true; }

    bool running = false;
    bool openable = false;
    QStringList freeItems;
    QAction* takenItem = nullptr;
    QList<OnboardingItem> items;
    std::optional<bool> trashGranted;

private:
    QString m_id;
    std::shared_ptr<QStringList> m_log;
};

OnboardingItem permissionItem(const QString& id, const QString& moduleID, PermissionKind kind)
{
    return OnboardingItem(id, moduleID, onboardingkind::Permission{kind}, id + QLatin1String(".title"),
                          id + QLatin1String(".body"), false);
}

/// The menu as one line per entry: "---" a separator, "[title]" a section header, else the title.
QStringList describe(const QMenu& menu)
{
    QStringList out;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            out.append(action->text().isEmpty() ? QStringLiteral("---") : u'[' + action->text() + u']');
        else
            out.append(action->text());
    }
    return out;
}

QAction* entry(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

/// Presses Next until the last page shows; its Finish button, null when none shows.
QPushButton* onboardingFinishButton(QWidget& window)
{
    for (int page = 0; page < 10; ++page) {
        if (auto* finish = window.findChild<QPushButton*>(QStringLiteral("onboarding.finish")))
            return finish;
        auto* next = window.findChild<QPushButton*>(QStringLiteral("onboarding.next"));
        if (!next)
            return nullptr;
        next->click();
    }
    return nullptr;
}

QStringList ids(const QList<OnboardingItem>& items)
{
    QStringList out;
    for (const auto& item : items)
        out.append(item.id);
    return out;
}

class StatusMenuTest : public ::testing::Test {
protected:
    void TearDown() override { L::setPreferredLanguage(std::nullopt); }

    std::shared_ptr<MenuFakeModule> module(const QString& id)
    {
        auto m = std::make_shared<MenuFakeModule>(id, f.log);
        factories.append(moduleFactory(id, m));
        return m;
    }
    AppDelegate& launch()
    {
        auto& delegate = f.build(factories);
        delegate.applicationDidFinishLaunching();
        return delegate;
    }
    RerurPreferences stored() { return f.writer().load(RerurPreferences::key, RerurPreferences{}); }

    AgentFixture f;
    QList<agent::BuiltInModule> factories;
};

// With no module running the menu holds the preferences, the general section with the shortcut style, and quit,
// with the platform's standard keys.
TEST_F(StatusMenuTest, NoRunningModuleGivesTheSixEntries)
{
    f.storeEnabled({});
    module(QStringLiteral("notes"))->openable = true;
    auto& delegate = launch();
    QMenu menu;
    delegate.buildMenu(menu);
    EXPECT_EQ(describe(menu),
              (QStringList{"Preferences…", "---", "[General]", "Shortcut Style", "---", "Quit Quorvelle"}));
    EXPECT_EQ(entry(menu, "Preferences…")->shortcut(), QKeySequence(QKeySequence::Preferences));
    EXPECT_EQ(entry(menu, "Quit Quorvelle")->shortcut(), QKeySequence(QKeySequence::Quit));
    // Rebuilding replaces the entries rather than adding to them.
    delegate.buildMenu(menu);
    EXPECT_EQ(menu.actions().size(), 6);
}

// The icon's tooltip and its menu's accessible name follow a language chosen while the icon shows, both ways.
TEST_F(StatusMenuTest, TheIconsTextsFollowTheLanguage)
{
    f.storeEnabled({});
    auto& delegate = launch();
    QSystemTrayIcon* icon = delegate.statusItem();
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->contextMenu(), nullptr);
    const QString key = QStringLiteral("menu.iconDescription");
    ASSERT_NE(L::string(key, QStringLiteral("pt-BR")), L::string(key, QStringLiteral("en")))
        << "the two languages describe the icon alike";
    for (const QString language : {QStringLiteral("pt-BR"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        ASSERT_TRUE(delegate.applyLanguage(language));
        EXPECT_EQ(icon->toolTip(), L::string(key, language));
        EXPECT_EQ(icon->contextMenu()->accessibleName(), L::string(key, language));
    }
}

// Running modules add their free entries under their own header; entries another menu shows are left out, and a
// module left with none adds no header. Only running modules that open an application get an "open" entry.
TEST_F(StatusMenuTest, RunningModulesEntriesAndOpenEntries)
{
    f.storeEnabled({"clipboard", "snap", "explorer", "notes"});
    QMenu elsewhere;
    QAction* takenA = elsewhere.addAction(QStringLiteral("taken A"));
    QAction* takenB = elsewhere.addAction(QStringLiteral("taken B"));
    auto clipboard = module(QStringLiteral("clipboard"));
    clipboard->freeItems = {QStringLiteral("Show History"), QStringLiteral("Clear")};
    clipboard->takenItem = takenA;
    auto snap = module(QStringLiteral("snap"));
    snap->takenItem = takenB;
    auto notes = module(QStringLiteral("notes"));
    notes->openable = true;
    auto paint = module(QStringLiteral("paint"));  // not enabled, so not running
    paint->openable = true;
    paint->freeItems = {QStringLiteral("Paint entry")};
    auto explorer = module(QStringLiteral("explorer"));
    explorer->openable = true;
    auto& delegate = launch();
    ASSERT_TRUE(notes->running && explorer->running && !paint->running);

    QMenu menu;
    delegate.buildMenu(menu);
    EXPECT_EQ(describe(menu),
              (QStringList{"Preferences…", "---", "[General]", "Shortcut Style", "---", "[Clipboard History]",
                           "Show History", "Clear", "---", "Open Explorer", "Open Notes", "---", "Quit Quorvelle"}));
    EXPECT_EQ(elsewhere.actions(), (QList<QAction*>{takenA, takenB}));
    f.log->clear();
    entry(menu, "Open Notes")->trigger();
    EXPECT_EQ(*f.log, QStringList{"notes.open"});
}

// The real document-application modules: the running ones get "open" entries, and choosing one opens the application
// through the module's installer.
TEST_F(StatusMenuTest, TheSatelliteModulesOfferOpenWhileRunning)
{
    f.storeEnabled({"explorer", "paint"});
    auto installer = std::make_shared<FakeSatelliteInstaller>();
    std::shared_ptr<satellites::PaintModule> paint;
    factories.append(
        {QStringLiteral("explorer"), [&](const agent::ModuleServices& services) -> std::shared_ptr<Module> {
             return std::make_shared<satellites::ExplorerModule>(installer, services.settings,
                                                                 satellites::ExplorerModule::TrashProbe{});
         }});
    factories.append({QStringLiteral("notes"), [&](const agent::ModuleServices& services) -> std::shared_ptr<Module> {
                          return std::make_shared<satellites::NotesModule>(installer, nullptr, services.settings,
                                                                           satellites::NotesModule::Services{});
                      }});
    factories.append({QStringLiteral("paint"), [&](const agent::ModuleServices& services) -> std::shared_ptr<Module> {
                          paint = std::make_shared<satellites::PaintModule>(installer, nullptr, services.settings);
                          return paint;
                      }});
    auto& delegate = launch();
    QMenu menu;
    delegate.buildMenu(menu);
    EXPECT_EQ(describe(menu), (QStringList{"Preferences…", "---", "[General]", "Shortcut Style", "---", "Open Explorer",
                                           "Open Paint", "---", "Quit Quorvelle"}));
    ASSERT_NE(entry(menu, "Open Paint"), nullptr);
    entry(menu, "Open Paint")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return installer->opened.contains(SatelliteDescriptor::paint()); }));
}

// The style item marks the stored style; choosing another writes it through the fresh record. In per-application
// scope the three applications decide together: disagreeing, none is marked, and a choice sets all three primary
// modifiers while each keeps its twin rule. The stored record is already valid.
TEST_F(StatusMenuTest, ShortcutStyleChoice)
{
    struct Case {
        const char* name;
        ShortcutScope scope;
        ModifierCombo shared;
        QMap<QString, ShortcutPolicy> perApp;
        QString marked;  // empty: none
        QString choose;
        ModifierCombo expectedShared;
        QMap<QString, ShortcutPolicy> expectedPerApp;
    };
    const ShortcutPolicy explorerMac{ModifierCombo::command, TwinRule::commandEverywhere};
    const ShortcutPolicy notesWin{ModifierCombo::control, TwinRule::universalFive};
    const ShortcutPolicy paintWin{ModifierCombo::control, TwinRule::commandEverywhere};
    const QString windows = QStringLiteral("Windows style (Ctrl)");
    const QString mac = QStringLiteral("Mac style (⌘)");
    const Case cases[] = {
        {"shared, windows to mac",
         ShortcutScope::shared,
         ModifierCombo::control,
         {},
         windows,
         mac,
         ModifierCombo::command,
         {}},
        {"shared, mac to windows",
         ShortcutScope::shared,
         ModifierCombo::command,
         {},
         mac,
         windows,
         ModifierCombo::control,
         {}},
        {"per application, disagreeing, to windows",
         ShortcutScope::perApp,
         ModifierCombo::command,
         {{"explorer", explorerMac}, {"notes", notesWin}, {"paint", paintWin}},
         {},
         windows,
         ModifierCombo::command,
         {{"explorer", {ModifierCombo::control, TwinRule::commandEverywhere}},
          {"notes", notesWin},
          {"paint", paintWin}}},
        {"per application, agreeing, to mac",
         ShortcutScope::perApp,
         ModifierCombo::control,
         {{"notes", notesWin}},
         windows,
         mac,
         ModifierCombo::control,
         {{"explorer", {ModifierCombo::command, TwinRule::commandEverywhere}},
          {"notes", {ModifierCombo::command, TwinRule::universalFive}},
          {"paint", {ModifierCombo::command, TwinRule::universalFive}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AgentFixture local;
        RerurPreferences prefs;
        prefs.language = QStringLiteral("en");
        prefs.shortcutScope = c.scope;
        prefs.primaryModifier = c.shared;
        prefs.perApp = c.perApp;
        ASSERT_TRUE(local.writer().save(prefs, RerurPreferences::key));
        auto& delegate = local.build();
        delegate.applicationDidFinishLaunching();

        QMenu menu;
        delegate.buildMenu(menu);
        QAction* item = entry(menu, "Shortcut Style");
        ASSERT_TRUE(item && item->menu());
        QStringList marked;
        for (const QAction* option : item->menu()->actions())
            if (option->isChecked())
                marked.append(option->text());
        EXPECT_EQ(marked, c.marked.isEmpty() ? QStringList{} : QStringList{c.marked});

        entry(*item->menu(), c.choose)->trigger();
        const RerurPreferences after = local.writer().load(RerurPreferences::key, RerurPreferences{});
        EXPECT_EQ(after.primaryModifier, c.expectedShared);
        EXPECT_EQ(after.perApp, c.expectedPerApp);
        EXPECT_EQ(after.shortcutScope, c.scope);
        EXPECT_EQ(after, after.validated());
        EXPECT_EQ(delegate.model().preferences(), after);
    }
}

/// Tray icons embedded into a tray host: this process's icon windows whose X parent is not the root window.
int embeddedTrayIcons()
{
    int embedded = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") != 0 || !widget->isVisible())
            continue;
        QProcess info;
        info.start(QStringLiteral("xwininfo"),
                   {QStringLiteral("-children"), QStringLiteral("-id"), QString::number(widget->winId())});
        if (!info.waitForFinished(5000))
            continue;
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        const auto root = QRegularExpression(QStringLiteral("Root window id: (0x[0-9a-f]+)")).match(out);
        const auto parent = QRegularExpression(QStringLiteral("Parent window id: (0x[0-9a-f]+)")).match(out);
        if (root.hasMatch() && parent.hasMatch() && root.captured(1) != parent.captured(1))
            ++embedded;
    }
    return embedded;
}

// With a tray host, the menu-bar presences show one embedded icon and Dock alone shows none; Dock and back makes
// the icon again, and moving between the menu-bar presences keeps it.
TEST_F(StatusMenuTest, TrayIconFollowsThePresence)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the session's display";
    QProcess tray;
    tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top")});
    ASSERT_TRUE(tray.waitForStarted(5000)) << "trayer is installed by scripts/deps";
    const auto stopTray = qScopeGuard([&tray] {
        tray.kill();
        tray.waitForFinished(5000);
    });
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));

    f.storeEnabled({});
    auto& delegate = launch();
    auto presence = [&delegate](RerurPresence p) {
        RerurPreferences prefs = delegate.model().preferences();
        prefs.presence = p;
        delegate.model().setPreferences(prefs);
        delegate.refreshStatusItem();
    };
    QSystemTrayIcon* first = delegate.statusItem();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([] { return embeddedTrayIcons() == 1; }, 10000));
    EXPECT_EQ(delegate.activationPolicy(), AppDelegate::ActivationPolicy::accessory);

    presence(RerurPresence::both);
    EXPECT_EQ(delegate.statusItem(), first);
    EXPECT_EQ(embeddedTrayIcons(), 1);
    EXPECT_EQ(delegate.activationPolicy(), AppDelegate::ActivationPolicy::regular);

    presence(RerurPresence::dock);
    EXPECT_EQ(delegate.statusItem(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([] { return embeddedTrayIcons() == 0; }, 10000));
    EXPECT_EQ(delegate.activationPolicy(), AppDelegate::ActivationPolicy::regular);

    presence(RerurPresence::menuBar);
    EXPECT_NE(delegate.statusItem(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([] { return embeddedTrayIcons() == 1; }, 10000));
    EXPECT_EQ(delegate.activationPolicy(), AppDelegate::ActivationPolicy::accessory);
}

class OnboardingHooksTest : public StatusMenuTest {};

// Nothing stored: the onboarding window shows and nothing starts. Finishing it stores the answers and the
// preferences, starts the enabled modules and shows the status item.
TEST_F(OnboardingHooksTest, FirstRunShowsOnboardingAndFinishingCompletesIt)
{
    module(QStringLiteral("snap"));
    auto& delegate = launch();
    EXPECT_TRUE(f.log->filter(QStringLiteral(".start")).isEmpty());
    agent::OnboardingWindow* window = delegate.onboardingWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isReopened());
    EXPECT_EQ(window->state().mode, OnboardingState::Mode::pending);
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(window->window()->windowTitle(), L::string(QStringLiteral("onboarding.title")));
    EXPECT_FALSE(f.store->data(RerurPreferences::key).has_value());

    auto* finish = onboardingFinishButton(*window->window());
    ASSERT_NE(finish, nullptr);
    EXPECT_TRUE(finish->isDefault());
    EXPECT_TRUE(finish->isEnabled());
    finish->click();
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_EQ(delegate.onboardingWindow(), nullptr);
    EXPECT_TRUE(f.store->data(OnboardingStorage::statusKey).has_value());
    EXPECT_TRUE(f.store->data(RerurPreferences::key).has_value());
    EXPECT_EQ(f.log->filter(QStringLiteral(".start")), QStringList{"snap.start"});
    EXPECT_NE(delegate.statusItem(), nullptr);
}

// A first run whose items were all answered before shows nothing and still completes; reopening shows every
// item again for review.
TEST_F(OnboardingHooksTest, AnsweredFirstRunCompletesAndReopenReviews)
{
    module(QStringLiteral("snap"));
    const OnboardingStatuses answered{{"rerur.accessibility", OnboardingItemStatus::granted},
                                      {"rerur.loginItem", OnboardingItemStatus::declined},
                                      {"rerur.wallpaperNote", OnboardingItemStatus::granted}};
    ASSERT_TRUE(OnboardingStorage::save(answered, f.writer()));
    auto& delegate = launch();
    EXPECT_EQ(delegate.onboardingWindow(), nullptr);
    EXPECT_TRUE(f.store->data(RerurPreferences::key).has_value());
    EXPECT_EQ(f.log->filter(QStringLiteral(".start")), QStringList{"snap.start"});
    EXPECT_EQ(OnboardingStorage::load(f.writer()), answered);

    delegate.showOnboarding(delegate.allOnboardingItems(), true);
    ASSERT_NE(delegate.onboardingWindow(), nullptr);
    EXPECT_TRUE(delegate.onboardingWindow()->isReopened());
    EXPECT_EQ(delegate.onboardingWindow()->state().mode, OnboardingState::Mode::review);
    EXPECT_FALSE(delegate.onboardingWindow()->state().pages().isEmpty());
    // Not a first run: nothing to ask shows nothing and stores nothing new.
    QPushButton* finish = onboardingFinishButton(*delegate.onboardingWindow()->window());
    ASSERT_NE(finish, nullptr);
    finish->click();
    EXPECT_EQ(f.log->filter(QStringLiteral(".start")), QStringList{"snap.start"});
}

// The suite's items come first, then each module's in registration order whatever order the modules came in.
TEST_F(OnboardingHooksTest, SuiteItemsComeFirst)
{
    module(QStringLiteral("notes"))->items = {permissionItem("notes.a", "notes", PermissionKind::folderAccess)};
    module(QStringLiteral("clipboard"))->items = {permissionItem("clip.a", "clipboard", PermissionKind::accessibility),
                                                  permissionItem("clip.b", "clipboard", PermissionKind::loginItem)};
    f.storeEnabled({});
    auto& delegate = launch();
    EXPECT_EQ(ids(delegate.allOnboardingItems()), (QStringList{"rerur.accessibility", "rerur.loginItem",
                                                               "rerur.wallpaperNote", "clip.a", "clip.b", "notes.a"}));
}

// The Full Disk Access items follow the explorer's probe: granted grants, denied keeps a refusal and forgets the
// rest, unknown forgets only a pending answer.
TEST_F(OnboardingHooksTest, FullDiskAccessIsReconciledWithTheExplorer)
{
    struct Case {
        const char* name;
        std::optional<OnboardingItemStatus> stored;
        std::optional<bool> probe;
        std::optional<OnboardingItemStatus> expected;
    };
    using S = OnboardingItemStatus;
    const Case cases[] = {
        {"granted probe grants a refusal", S::declined, true, S::granted},
        {"granted probe grants an unanswered item", std::nullopt, true, S::granted},
        {"denied probe keeps a refusal", S::declined, false, S::declined},
        {"denied probe forgets a grant", S::granted, false, std::nullopt},
        {"unknown probe keeps a grant", S::granted, std::nullopt, S::granted},
        {"unknown probe forgets a pending answer", S::pending, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusMenuTest::TearDown();
        AgentFixture local;
        local.storeEnabled({"explorer"});
        auto explorer = std::make_shared<MenuFakeModule>(QStringLiteral("explorer"), local.log);
        explorer->items = {permissionItem("explorer.fda", "explorer", PermissionKind::fullDiskAccess)};
        explorer->trashGranted = c.probe;
        if (c.stored) {
            ASSERT_TRUE(OnboardingStorage::save({{"explorer.fda", *c.stored}}, local.writer()));
        }
        auto& delegate = local.build({moduleFactory(QStringLiteral("explorer"), explorer)});
        delegate.applicationDidFinishLaunching();
        const auto status =
            delegate.onboardingState(delegate.allOnboardingItems(), OnboardingState::Mode::pending).status;
        EXPECT_EQ(status.contains("explorer.fda") ? std::optional(status.value("explorer.fda")) : std::nullopt,
                  c.expected);
    }
}

// Switching a module on asks only its own unanswered items; with every one answered nothing shows.
TEST_F(OnboardingHooksTest, NewlyEnabledModuleAsksOnlyItsPendingItems)
{
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "all answered" : "pending");
        AgentFixture local;
        local.storeEnabled({"snap"});
        auto clipboard = std::make_shared<MenuFakeModule>(QStringLiteral("clipboard"), local.log);
        clipboard->items = {permissionItem("clip.a", "clipboard", PermissionKind::accessibility),
                            permissionItem("clip.b", "clipboard", PermissionKind::screenRecording)};
        auto snap = std::make_shared<MenuFakeModule>(QStringLiteral("snap"), local.log);
        snap->items = {permissionItem("snap.a", "snap", PermissionKind::accessibility)};
        OnboardingStatuses statuses{{"clip.b", OnboardingItemStatus::granted}};
        if (answered)
            statuses.insert("clip.a", OnboardingItemStatus::declined);
        ASSERT_TRUE(OnboardingStorage::save(statuses, local.writer()));
        auto& delegate = local.build(
            {moduleFactory(QStringLiteral("clipboard"), clipboard), moduleFactory(QStringLiteral("snap"), snap)});
        delegate.applicationDidFinishLaunching();
        ASSERT_EQ(delegate.onboardingWindow(), nullptr);

        delegate.setModuleEnabled(true, QStringLiteral("clipboard"));
        ASSERT_TRUE(clipboard->running);
        if (answered) {
            EXPECT_EQ(delegate.onboardingWindow(), nullptr);
            continue;
        }
        ASSERT_NE(delegate.onboardingWindow(), nullptr);
        EXPECT_EQ(ids(delegate.onboardingWindow()->state().items), QStringList{"clip.a"});
        EXPECT_FALSE(delegate.onboardingWindow()->isReopened());
    }
}

// Finishing merges the answers: a pending answer keeps what was stored, any other replaces it.
TEST_F(OnboardingHooksTest, PendingAnswerKeepsTheStoredStatus)
{
    f.storeEnabled({});
    ASSERT_TRUE(OnboardingStorage::save({{"a", OnboardingItemStatus::declined}, {"b", OnboardingItemStatus::declined}},
                                        f.writer()));
    auto& delegate = launch();
    delegate.onboardingFinished({{"a", OnboardingItemStatus::pending}, {"b", OnboardingItemStatus::granted}});
    const OnboardingStatuses expected{{"a", OnboardingItemStatus::declined}, {"b", OnboardingItemStatus::granted}};
    EXPECT_EQ(OnboardingStorage::load(f.writer()), expected);
    EXPECT_EQ(delegate.onboardingStatus(), expected);
}

}  // namespace
}  // namespace qv::test

#include "StatusMenuTest.moc"
