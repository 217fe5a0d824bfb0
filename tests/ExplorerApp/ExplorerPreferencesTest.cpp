// The explorer following the suite preferences and its settings: key equivalents, the main menu's rebuilds, the
// language, the recents limit, the Dock presence, and the stored column layout shared by the windows.
#include <QAction>
#include <QLabel>
#include <QSignalSpy>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/CommandSurfaceView.h"
#include "ExplorerApp/DrivesViewController.h"
#include "ExplorerApp/ExplorerAppDelegate.h"
#include "ExplorerApp/ListGridView.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerWindowStateTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/SatelliteDockPresence.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/System/ConnectedPhones.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp::test {
namespace {

using explorer::ColumnLayout;
using explorer::CommandID;
using explorer::ExplorerSettings;
using explorer::ListColumn;

constexpr int kBound = 10000;

QStringList shortcutsOf(const ExplorerWindowController& window, CommandID id)
{
    QStringList texts;
    for (const QKeySequence& sequence : window.findChild<CommandActions*>()->action(id)->shortcuts())
        texts.append(sequence.toString(QKeySequence::PortableText));
    return texts;
}

RerurPreferences commandPrimary()
{
    RerurPreferences rerur;
    rerur.shortcutScope = ShortcutScope::perApp;
    rerur.setShortcutPolicy({ModifierCombo::command, TwinRule::universalFive}, SatelliteModuleID::explorer);
    return rerur;
}

class ExplorerPreferencesTest : public ::testing::Test {
protected:
    StateBench bench;
    std::shared_ptr<InMemoryStore> defaults = std::make_shared<InMemoryStore>();
    int exits = 0;
    // The offscreen platform reports what it cannot do with a window.
    std::unique_ptr<LogCapture> offscreen = std::make_unique<LogCapture>();

    ExplorerPreferencesTest() { SatelliteDockPresence::apply(true, *QCoreApplication::instance()); }
    ~ExplorerPreferencesTest() override
    {
        SatelliteDockPresence::apply(true, *QCoreApplication::instance());
        L::setPreferredLanguage(std::nullopt);
    }

    void store(const ExplorerSettings& settings)
    {
        ASSERT_TRUE(bench.counting->set(settings, ExplorerSettings::key()).result());
    }
    void store(const RerurPreferences& rerur)
    {
        ASSERT_TRUE(bench.counting->set(rerur, RerurPreferences::key).result());
    }

    std::unique_ptr<ExplorerAppDelegate> make(ExplorerSettings settings = {}, RerurPreferences rerur = {})
    {
        store(settings);
        store(rerur);
        ExplorerAppDelegate::Environment environment;
        environment.preferences = bench.counting;
        environment.standardDefaults = defaults;
        environment.window = bench.stateServices();
        environment.exit = [this] { ++exits; };
        return std::make_unique<ExplorerAppDelegate>(std::move(environment));
    }

    static void launch(ExplorerAppDelegate& delegate, const QStringList& arguments = {})
    {
        QSignalSpy finished(&delegate, &ExplorerAppDelegate::launchFinished);
        delegate.applicationDidFinishLaunching(arguments);
        ASSERT_TRUE(finished.count() > 0 || finished.wait(kBound));
    }

    /// Stores the record and waits for the load it starts.
    template <class Record>
    void change(ExplorerAppDelegate& delegate, const Record& record)
    {
        QSignalSpy loaded(&delegate, &ExplorerAppDelegate::preferencesLoaded);
        store(record);
        ASSERT_TRUE(loaded.wait(kBound));
    }
};

TEST_F(ExplorerPreferencesTest, aNewPrimaryModifierRebuildsTheMenusAndEveryWindowsKeys)
{
    auto delegate = make();
    QSignalSpy menus(delegate.get(), &ExplorerAppDelegate::menusNeedRebuild);
    launch(*delegate);
    EXPECT_EQ(menus.size(), 1);
    ExplorerWindowController* first = delegate->windowControllers().front();
    ExplorerWindowController* second =
        delegate->openWindow(bench.folder(QStringLiteral("segunda ç")), nullptr, false, std::nullopt);
    EXPECT_TRUE(shortcutsOf(*second, CommandID::newFolder).contains(QStringLiteral("Ctrl+Shift+N")));

    change(*delegate, commandPrimary());
    EXPECT_EQ(menus.size(), 2);
    const ShortcutPolicy policy = commandPrimary().shortcutPolicy(SatelliteModuleID::explorer);
    for (ExplorerWindowController* window : {first, second}) {
        const QStringList keys = shortcutsOf(*window, CommandID::newFolder);
        EXPECT_TRUE(keys.contains(QStringLiteral("Meta+Shift+N"))) << keys.join(u',').toStdString();
        EXPECT_FALSE(keys.contains(QStringLiteral("Ctrl+Shift+N"))) << keys.join(u',').toStdString();
        ASSERT_TRUE(window->commandSurface()->keys());
        EXPECT_EQ(window->commandSurface()->keys()->policy, policy);
        EXPECT_EQ(window->list()->grid()->primaryModifier(), ModifierCombo::command);
    }

    // The same policy stored again rebuilds nothing.
    RerurPreferences same = commandPrimary();
    same.launchesAtLogin = !same.launchesAtLogin;
    change(*delegate, same);
    EXPECT_EQ(menus.size(), 2);
}

TEST_F(ExplorerPreferencesTest, aSettingsChangeReachesEveryWindowWithoutRebuildingTheMenus)
{
    auto delegate = make();
    QSignalSpy menus(delegate.get(), &ExplorerAppDelegate::menusNeedRebuild);
    launch(*delegate);
    delegate->openWindow(bench.folder(QStringLiteral("outra")), nullptr, false, std::nullopt);
    ExplorerSettings settings;
    settings.showsTree = false;
    settings.commandSurface = explorer::CommandSurface::ribbon;
    change(*delegate, settings);
    EXPECT_EQ(menus.size(), 1);
    ASSERT_EQ(delegate->windowControllers().size(), 2);
    for (ExplorerWindowController* window : delegate->windowControllers()) {
        EXPECT_FALSE(window->settings().showsTree);
        EXPECT_EQ(window->commandSurface()->surface()->kind(), explorer::CommandSurface::ribbon);
    }
}

TEST_F(ExplorerPreferencesTest, aLanguageChangeAndTheReturnToTheSystemLanguageRelocaliseTheWindows)
{
    RerurPreferences english;
    english.language = QStringLiteral("en");
    auto delegate = make({}, english);
    QSignalSpy menus(delegate.get(), &ExplorerAppDelegate::menusNeedRebuild);
    launch(*delegate);
    ExplorerWindowController* window = delegate->windowControllers().front();
    const QString header = window->drives()->header()->text();

    RerurPreferences portuguese;
    portuguese.language = QStringLiteral("pt-BR");
    change(*delegate, portuguese);
    EXPECT_EQ(menus.size(), 2);
    EXPECT_NE(window->drives()->header()->text(), header);
    EXPECT_EQ(window->drives()->header()->text(), L::string(QStringLiteral("explorer.drives.header")));

    change(*delegate, RerurPreferences{});
    EXPECT_EQ(menus.size(), 3);
    EXPECT_EQ(window->drives()->header()->text(), L::string(QStringLiteral("explorer.drives.header")));
}

TEST_F(ExplorerPreferencesTest, anOutOfRangeRecentsLimitIsCorrectedInMemoryOnly)
{
    auto delegate = make();
    launch(*delegate);
    struct Case {
        int stored;
        int used;
    };
    for (const Case& c : {Case{0, 1}, Case{500, 50}, Case{-3, 1}, Case{50, 50}}) {
        ExplorerSettings settings;
        settings.recentsLimit = c.stored;
        const int writes = bench.counting->writes(ExplorerSettings::key());
        change(*delegate, settings);
        EXPECT_EQ(delegate->settings().recentsLimit, c.used) << c.stored;
        EXPECT_EQ(delegate->windowControllers().front()->settings().recentsLimit, c.used);
        // Nothing was written back: the stored record keeps the value the agent gave it.
        EXPECT_EQ(bench.counting->writes(ExplorerSettings::key()), writes + 1);
        const auto stored = bench.counting->value<ExplorerSettings>(ExplorerSettings::key()).result();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->recentsLimit, c.stored);
    }
}

TEST_F(ExplorerPreferencesTest, hiddenFromTheDockWithoutAWindowItQuits)
{
    auto delegate = make();
    launch(*delegate);
    for (ExplorerWindowController* window : delegate->windowControllers())
        window->window()->closeWindow();
    ASSERT_TRUE(waitUntil([&] { return delegate->windowControllers().isEmpty(); }));
    RerurPreferences hidden;
    hidden.setKeepsInDock(false, SatelliteModuleID::explorer);
    change(*delegate, hidden);
    ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
}

TEST_F(ExplorerPreferencesTest, hiddenFromTheDockWithAWindowItQuitsOnlyWithItsLastWindow)
{
    auto delegate = make();
    QSignalSpy terminating(delegate.get(), &ExplorerAppDelegate::terminating);
    launch(*delegate);
    ASSERT_FALSE(delegate->windowControllers().isEmpty());
    RerurPreferences hidden;
    hidden.setKeepsInDock(false, SatelliteModuleID::explorer);
    change(*delegate, hidden);
    EXPECT_EQ(SatelliteDockPresence::current(*QCoreApplication::instance()),
              SatelliteDockPresence::ActivationPolicy::accessory);
    // Another load after it shows that no quit was queued by the first.
    change(*delegate, ExplorerSettings{});
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(terminating.isEmpty());
    EXPECT_TRUE(delegate->shouldTerminateAfterLastWindowClosed());
}

TEST_F(ExplorerPreferencesTest, aChangeDuringALoadIsReadByOneMoreLoad)
{
    auto delegate = make();
    launch(*delegate);
    QSignalSpy loaded(delegate.get(), &ExplorerAppDelegate::preferencesLoaded);
    ExplorerSettings settings;
    for (int limit = 2; limit <= 6; ++limit) {
        settings.recentsLimit = limit;
        store(settings);
    }
    ASSERT_TRUE(waitUntil([&] { return delegate->settings().recentsLimit == 6; }));
    EXPECT_LE(loaded.size(), 5);
}

// MARK: columns shared by the windows

TEST_F(ExplorerPreferencesTest, aColumnLayoutStoredByAnotherWindowIsTakenByTheOthers)
{
    auto one = bench.makeWindow(bench.folder(QStringLiteral("um")));
    auto two = bench.makeWindow(bench.folder(QStringLiteral("dois")));
    QSignalSpy ready(two.get(), &ExplorerWindowController::storedStateLoaded);
    ASSERT_TRUE(ready.wait(kBound));
    ColumnLayout wide = ColumnLayout::defaultLayout();
    wide.widths[ListColumn::size] = 321;
    one->saveColumns(wide);
    bench.schedule.runAll();
    ASSERT_TRUE(waitUntil([&] { return two->storedColumnLayout() == wide; }));

    // A change another program stores reaches both; one still waiting in a window wins there.
    ColumnLayout mine = wide;
    mine.widths[ListColumn::name] = 444;
    two->saveColumns(mine);
    ColumnLayout other = ColumnLayout::defaultLayout();
    other.widths[ListColumn::kind] = 99;
    ASSERT_TRUE(bench.counting->set(other, ExplorerWindowController::columnsKey).result());
    ASSERT_TRUE(waitUntil([&] { return one->storedColumnLayout() == other; }));
    EXPECT_EQ(two->storedColumnLayout(), mine);
    bench.schedule.runAll();
    ASSERT_TRUE(waitUntil([&] { return one->storedColumnLayout() == mine; }));
    EXPECT_EQ(two->storedColumnLayout(), mine);
}

// MARK: connected phones

TEST_F(ExplorerPreferencesTest, aPhonesFreeSpaceUpdatesTheWindowAndAPhonePluggedInOrRemovedReloadsTheRoots)
{
    auto window = bench.makeWindow(bench.folder(QStringLiteral("telefones")));
    QSignalSpy reloaded(window->tree(), &TreeViewController::rootsReloaded);
    ASSERT_TRUE(reloaded.wait(kBound));
    explorer::TreeModel* model = window->treeModel();
    QSignalSpy dropped(model, &explorer::TreeModel::rootsChanged);
    QSignalSpy phonesSeen(model, &explorer::TreeModel::connectedPhonesChanged);

    ConnectedPhone phone;
    phone.id = QStringLiteral("R58M\n1");
    phone.name = QStringLiteral("Telefone da Ana");
    phone.url = QUrl::fromLocalFile(bench.folder(QStringLiteral("phone/Telefone")));
    phone.storages = {{QStringLiteral("Interno"), 64'000'000'000, 1'000}};
    const QString storage = phone.url.toLocalFile() + QStringLiteral("/Interno");
    const auto publish = [&](const QList<ConnectedPhone>& phones) {
        ASSERT_TRUE(bench.counting->set(ConnectedPhones{phones}, ConnectedPhones::key).result());
        ASSERT_TRUE(phonesSeen.wait(kBound));
    };

    publish({phone});
    EXPECT_EQ(dropped.size(), 1);

    // Only the free space: the window follows it, the tree keeps its roots.
    phone.storages[0].free = 2'000;
    publish({phone});
    EXPECT_EQ(dropped.size(), 1);
    EXPECT_EQ(window->phoneFreeSpace(storage), std::optional<quint64>(2'000));

    publish({});
    EXPECT_EQ(dropped.size(), 2);
    EXPECT_EQ(window->phoneFreeSpace(storage), std::nullopt);
}

}  // namespace
}  // namespace qv::explorerapp::test
