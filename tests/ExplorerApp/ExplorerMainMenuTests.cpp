// The main menu every explorer window carries: its menus, keys, the walk its commands take and its rebuilds.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

#include "ExplorerApp/CommandMenuKeys.h"
#include "ExplorerApp/ExplorerAppDelegate.h"
#include "ExplorerApp/ExplorerMainMenu.h"
#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerWindowTestSupport.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::explorerapp::test {
namespace {

using explorer::CommandCatalog;
using explorer::CommandID;
using explorer::ExplorerSettings;

std::optional<CommandID> commandOf(const QAction* action)
{
    const QVariant data = action->data();
    if (data.metaType() != QMetaType::fromType<CommandID>())
        return std::nullopt;
    return data.value<CommandID>();
}

/// Every item of the menu and its submenus, depth first.
QList<QAction*> allItems(const QMenu* menu)
{
    QList<QAction*> items;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        items << item;
        if (item->menu())
            items << allItems(item->menu());
    }
    return items;
}

/// Announces the opening of `menu` and of every submenu, as a user opening each of them would.
void announceOpening(QMenu* menu)
{
    Q_EMIT menu->aboutToShow();
    for (QAction* item : menu->actions())
        if (item->menu())
            announceOpening(item->menu());
}

/// Announces the closing of `menu` and of every submenu.
void announceClosing(QMenu* menu)
{
    for (QAction* item : menu->actions())
        if (item->menu())
            announceClosing(item->menu());
    Q_EMIT menu->aboutToHide();
}

QAction* headOf(const QMenu* menu, CommandID id)
{
    for (QAction* item : allItems(menu))
        if (item->menu() && commandOf(item) == id)
            return item;
    return nullptr;
}

class ExplorerMainMenuTests : public ::testing::Test {
protected:
    ExplorerWindowBench bench;
    std::shared_ptr<InMemoryStore> defaults = std::make_shared<InMemoryStore>();
    std::unique_ptr<LogCapture> offscreen = std::make_unique<LogCapture>();
    std::unique_ptr<ExplorerAppDelegate> delegate;

    ~ExplorerMainMenuTests() override
    {
        delegate.reset();
        L::setPreferredLanguage(std::nullopt);
        for (const QString& message : offscreen->messages())
            EXPECT_TRUE(message.contains(QStringLiteral("This plugin does not support"))
                        || message.contains(QStringLiteral("ignorado")))
                << message.toStdString();
    }

    /// A launched delegate with its first window at the start folder.
    void launch(RerurPreferences rerur = {}, ExplorerSettings settings = {})
    {
        settings.startFolder = bench.folder(QStringLiteral("início ç"));
        EXPECT_TRUE(bench.preferences->set(settings, ExplorerSettings::key()).result());
        EXPECT_TRUE(bench.preferences->set(rerur, RerurPreferences::key).result());
        ExplorerAppDelegate::Environment environment;
        environment.preferences = bench.preferences;
        environment.standardDefaults = defaults;
        environment.window = bench.services();
        environment.exit = [] {};
        delegate = std::make_unique<ExplorerAppDelegate>(std::move(environment));
        QSignalSpy finished(delegate.get(), &ExplorerAppDelegate::launchFinished);
        delegate->applicationDidFinishLaunching({});
        ASSERT_TRUE(finished.count() > 0 || finished.wait());
        ASSERT_EQ(delegate->windowControllers().size(), 1);
        delegate->windowControllers().front()->window()->makeKeyAndOrderFront();
    }

    ExplorerMainMenu& menu() const { return *delegate->mainMenu(); }

    /// Closes every window and waits until none is key.
    void closeAll()
    {
        for (ExplorerWindowController* controller : delegate->windowControllers())
            controller->window()->closeWindow();
        ASSERT_TRUE(waitUntil([&] { return delegate->windowControllers().isEmpty() && !TabbedWindow::keyWindow(); }));
    }
};

TEST_F(ExplorerMainMenuTests, theApplicationMenuHoldsAboutPreferencesAndQuitAndEveryWindowShowsTheMenus)
{
    launch();
    QStringList names;
    for (QMenu* shown : menu().menus())
        names << shown->objectName();
    EXPECT_EQ(names, (QStringList{QStringLiteral("explorer.menu.app"), QStringLiteral("menu.file"),
                                  QStringLiteral("menu.edit"), QStringLiteral("menu.view"),
                                  QStringLiteral("explorer.menu.window")}));

    const QString appName = L::string(QStringLiteral("explorer.window.title"));
    QMenu* app = menu().menu(QStringLiteral("explorer.menu.app"));
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->title(), appName);
    // No Hide, Hide Others, Show All nor Services: three items between separators.
    QStringList items;
    for (QAction* item : app->actions())
        items << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(items, (QStringList{L::string(QStringLiteral("explorer.menu.about")).arg(appName), QStringLiteral("-"),
                                  L::string(QStringLiteral("explorer.menu.preferences")), QStringLiteral("-"),
                                  L::string(QStringLiteral("explorer.menu.quit")).arg(appName)}));
    EXPECT_EQ(menu().preferencesItem()->shortcut(), QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Comma)));
    EXPECT_EQ(menu().quitItem()->shortcut(), QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Q)));
    EXPECT_TRUE(menu().aboutItem()->shortcut().isEmpty());

    // The Window menu: Minimize, then the tabs of the group, then the explorer's windows.
    QMenu* window = menu().menu(QStringLiteral("explorer.menu.window"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->actions().at(0), menu().minimizeItem());
    EXPECT_EQ(menu().minimizeItem()->shortcut(), QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_M)));
    EXPECT_EQ(window->actions().at(2)->menu(), menu().showAllTabsMenu());
    ExplorerWindowController* first = delegate->windowControllers().front();
    delegate->openWindow(bench.folder(QStringLiteral("segunda")), first->window(), true, std::nullopt);
    first->window()->makeKeyAndOrderFront();
    Q_EMIT menu().showAllTabsMenu()->aboutToShow();
    ASSERT_EQ(menu().showAllTabsMenu()->actions().size(), 2);
    EXPECT_TRUE(menu().showAllTabsMenu()->actions().at(0)->isChecked());
    EXPECT_EQ(menu().showAllTabsMenu()->actions().at(1)->text(), delegate->windowControllers().at(1)->title());
    delegate->openWindow(bench.folder(QStringLiteral("terceira")), nullptr, true, std::nullopt);
    Q_EMIT window->aboutToShow();
    int windows = 0;
    for (QAction* item : window->actions())
        windows += item->objectName() == QLatin1String("explorer.menu.windowItem") ? 1 : 0;
    EXPECT_EQ(windows, 2);

    // Every group window carries a bar with the same menus.
    QSet<QMenuBar*> bars;
    for (ExplorerWindowController* controller : delegate->windowControllers()) {
        auto* bar = controller->window()->tabGroup()->findChild<QMenuBar*>(QStringLiteral("explorerMenuBar"));
        ASSERT_NE(bar, nullptr);
        bars << bar;
        ASSERT_EQ(bar->actions().size(), menu().menus().size());
        for (qsizetype i = 0; i < bar->actions().size(); ++i)
            EXPECT_EQ(bar->actions().at(i)->menu(), menu().menus().at(i));
    }
    EXPECT_EQ(bars.size(), 2);
}

// Preferences, Quit and Minimize take the primary modifier of the policy in force, as every command does, and no
// command has their keys.
TEST_F(ExplorerMainMenuTests, theApplicationsOwnKeysTakeThePrimaryModifier)
{
    launch();
    struct Case {
        ModifierCombo primary;
        Qt::KeyboardModifier expected;
    };
    for (const Case& c :
         {Case{ModifierCombo::control, Qt::ControlModifier}, Case{ModifierCombo::command, Qt::MetaModifier}}) {
        SCOPED_TRACE(int(c.expected));
        const ShortcutPolicy policy{c.primary, TwinRule::universalFive};
        menu().rebuild(policy);
        const QList<std::pair<QAction*, Qt::Key>> items{{menu().preferencesItem(), Qt::Key_Comma},
                                                        {menu().quitItem(), Qt::Key_Q},
                                                        {menu().minimizeItem(), Qt::Key_M}};
        for (const auto& [item, key] : items) {
            const QKeySequence sequence(QKeyCombination(c.expected, key));
            EXPECT_EQ(item->shortcuts(), QList<QKeySequence>{sequence});
            for (const CommandID id : allCases<CommandID>())
                EXPECT_FALSE(CommandMenuKeys{policy}.keySequences(id).contains(sequence))
                    << rawString(id).toStdString();
        }
    }
}

TEST_F(ExplorerMainMenuTests, theCommandMenusAreTheCataloguesWithTheirCommandsAsData)
{
    launch();
    const QList<explorer::CommandNode> nodes =
        CommandCatalog::mainMenu(explorer::CommandContext::neutral(bench.root.path()));
    ASSERT_EQ(nodes.size(), 3);
    for (const explorer::CommandNode& node : nodes) {
        QMenu* shown = menu().menu(QStringLiteral("menu.") + rawString(node.id));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->title(), L::string(CommandCatalog::descriptor(node.id).titleKey));
        QList<std::optional<CommandID>> expected;
        for (const explorer::CommandNode& child : node.children)
            expected << (child.isSeparator() ? std::nullopt : std::optional(child.id));
        QList<std::optional<CommandID>> got;
        for (QAction* item : shown->actions())
            got << (item->isSeparator() ? std::nullopt : commandOf(item));
        EXPECT_EQ(got, expected) << rawString(node.id).toStdString();
    }
    // A dynamic head is an empty submenu until it opens.
    QAction* moveTo = headOf(menu().menu(QStringLiteral("menu.edit")), CommandID::moveTo);
    ASSERT_NE(moveTo, nullptr);
    EXPECT_TRUE(moveTo->menu()->actions().isEmpty());
}

TEST_F(ExplorerMainMenuTests, alternatesAndHiddenSecondKeysAreOneItemWithEveryKeyAndNoKeyIsTwice)
{
    launch();
    const ShortcutPolicy policy{ModifierCombo::control, TwinRule::commandEverywhere};
    QSignalSpy rebuilt(&menu(), &ExplorerMainMenu::rebuilt);
    menu().rebuild(policy);
    ASSERT_EQ(rebuilt.size(), 1);
    const CommandMenuKeys keys{policy};
    struct Case {
        const char* name;
        CommandID command;
    };
    // Copy: the control key and its command twin (an alternate); redo: Y and Shift+Z (a hidden second key).
    for (QMenu* shown : menu().menus())
        announceOpening(shown);
    for (const Case& c : {Case{"copy", CommandID::copy}, Case{"redo", CommandID::redo}}) {
        SCOPED_TRACE(c.name);
        QAction* item = menu().commandItem(c.command);
        ASSERT_NE(item, nullptr);
        EXPECT_GE(item->shortcuts().size(), 2);
        EXPECT_EQ(item->shortcuts(), keys.keySequences(c.command));
        EXPECT_EQ(item->shortcutContext(), Qt::WidgetShortcut);
    }
    QHash<QKeySequence, QString> owners;
    for (QMenu* shown : menu().menus())
        for (QAction* item : allItems(shown))
            for (const QKeySequence& key : item->shortcuts()) {
                EXPECT_FALSE(owners.contains(key))
                    << key.toString().toStdString() << " on " << item->text().toStdString() << " and "
                    << owners.value(key).toStdString();
                owners.insert(key, item->text());
            }
    // Closed, the items hold no key: the window's own actions alone answer them.
    for (QMenu* shown : menu().menus())
        announceClosing(shown);
    for (const Case& c : {Case{"copy", CommandID::copy}, Case{"redo", CommandID::redo}})
        EXPECT_TRUE(menu().commandItem(c.command)->shortcuts().isEmpty()) << c.name;
}

TEST_F(ExplorerMainMenuTests, renameShowsNoKeyUnderAnyPolicy)
{
    launch();
    for (const ShortcutPolicy policy :
         {ShortcutPolicy{}, ShortcutPolicy{ModifierCombo::control, TwinRule::commandEverywhere},
          ShortcutPolicy{ModifierCombo::command, TwinRule::universalFive}}) {
        menu().rebuild(policy);
        for (QMenu* shown : menu().menus())
            announceOpening(shown);
        QAction* rename = menu().commandItem(CommandID::rename);
        ASSERT_NE(rename, nullptr);
        EXPECT_TRUE(rename->shortcuts().isEmpty());
    }
}

TEST_F(ExplorerMainMenuTests, withNoWindowNewWindowOpensAtTheStartFolderAndTheCloseItemsAreDisabled)
{
    launch();
    const QString start = delegate->settings().startFolder.value_or(QString());
    ASSERT_NO_FATAL_FAILURE(closeAll());
    QMenu* file = menu().menu(QStringLiteral("menu.file"));
    menu().validate(file);
    EXPECT_TRUE(menu().commandItem(CommandID::newWindow)->isEnabled());
    EXPECT_FALSE(menu().commandItem(CommandID::closeWindow)->isEnabled());
    EXPECT_FALSE(menu().commandItem(CommandID::closeTab)->isEnabled());
    EXPECT_FALSE(menu().commandItem(CommandID::delete_)->isEnabled());
    EXPECT_FALSE(menu().perform(CommandID::closeWindow));

    menu().commandItem(CommandID::newWindow)->trigger();
    ASSERT_EQ(delegate->windowControllers().size(), 1);
    EXPECT_EQ(delegate->windowControllers().front()->currentFolder(), start);
    delegate->windowControllers().front()->window()->makeKeyAndOrderFront();
    menu().validate(file);
    EXPECT_TRUE(menu().commandItem(CommandID::closeWindow)->isEnabled());
}

TEST_F(ExplorerMainMenuTests, aKeyWindowAnswersItsCommandsBeforeTheApplication)
{
    launch();
    ExplorerWindowController* first = delegate->windowControllers().front();
    const QString elsewhere = bench.folder(QStringLiteral("outra pasta"));
    first->open(elsewhere, explorer::OpenTarget::sameWindow);
    ASSERT_EQ(first->currentFolder(), elsewhere);
    // The window opens its new window at its own folder, the application at the start folder.
    QSignalSpy opened(delegate.get(), &ExplorerAppDelegate::windowOpened);
    ASSERT_TRUE(menu().perform(CommandID::newWindow));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].value<ExplorerWindowController*>()->currentFolder(), elsewhere);

    // A toggle chosen from the menu reaches the key window and is stored for every window.
    first->window()->makeKeyAndOrderFront();
    const bool shown = first->settings().showsStatusBar;
    QSignalSpy committed(first, &ExplorerWindowController::settingsCommitted);
    menu().commandItem(CommandID::showStatusBar)->trigger();
    ASSERT_EQ(committed.size(), 1);
    EXPECT_EQ(committed[0][0].value<ExplorerSettings>().showsStatusBar, !shown);
    // Its check mark follows the window when the menu opens.
    QMenu* holder = nullptr;
    for (QObject* owner : menu().commandItem(CommandID::showStatusBar)->associatedObjects())
        holder = holder ? holder : qobject_cast<QMenu*>(owner);
    ASSERT_NE(holder, nullptr);
    menu().commandItem(CommandID::showStatusBar)->setChecked(shown);
    menu().validate(holder);
    EXPECT_EQ(menu().commandItem(CommandID::showStatusBar)->isChecked(), !shown);
}

TEST_F(ExplorerMainMenuTests, dynamicSubmenusComeFromTheKeyWindowOrShowTheEmptyItem)
{
    launch();
    QMenu* view = menu().menu(QStringLiteral("menu.view"));
    QAction* optimize = headOf(view, CommandID::optimizeFolder);
    ASSERT_NE(optimize, nullptr);
    Q_EMIT optimize->menu()->aboutToShow();
    ASSERT_FALSE(optimize->menu()->actions().isEmpty());
    EXPECT_NE(optimize->menu()->actions().front()->objectName(), QStringLiteral("emptySubmenu"));
    // Filled afresh at each opening: nothing piles up.
    const qsizetype count = optimize->menu()->actions().size();
    Q_EMIT optimize->menu()->aboutToShow();
    EXPECT_EQ(optimize->menu()->actions().size(), count);

    ASSERT_NO_FATAL_FAILURE(closeAll());
    Q_EMIT optimize->menu()->aboutToShow();
    ASSERT_EQ(optimize->menu()->actions().size(), 1);
    EXPECT_EQ(optimize->menu()->actions().front()->objectName(), QStringLiteral("emptySubmenu"));
    EXPECT_EQ(optimize->menu()->actions().front()->text(), L::string(QStringLiteral("explorer.menu.emptySubmenu")));
    EXPECT_FALSE(optimize->menu()->actions().front()->isEnabled());
}

TEST_F(ExplorerMainMenuTests, theSuiteLanguageTitlesEveryMenuFormattedTitlesToo)
{
    RerurPreferences rerur;
    rerur.language = QStringLiteral("pt-BR");
    launch(rerur);
    EXPECT_EQ(menu().aboutItem()->text(), QStringLiteral("Sobre o Quorvelle Explorer"));
    EXPECT_EQ(menu().quitItem()->text(), QStringLiteral("Encerrar o Quorvelle Explorer"));
    EXPECT_EQ(menu().menu(QStringLiteral("explorer.menu.window"))->title(), QStringLiteral("Janela"));
    EXPECT_EQ(menu().menu(QStringLiteral("menu.file"))->title(), L::string(QStringLiteral("explorer.menu.file")));
    EXPECT_EQ(menu().commandItem(CommandID::newWindow)->text(),
              L::string(CommandCatalog::descriptor(CommandID::newWindow).titleKey));

    // A load that changes neither the policy nor the language builds nothing; a change of language does.
    QSignalSpy rebuilt(&menu(), &ExplorerMainMenu::rebuilt);
    delegate->updateMainMenu();
    EXPECT_TRUE(rebuilt.isEmpty());
    L::setPreferredLanguage(QStringLiteral("en"));
    menu().rebuild(*menu().policy());
    EXPECT_EQ(menu().aboutItem()->text(), QStringLiteral("About Quorvelle Explorer"));
    EXPECT_EQ(menu().menu(QStringLiteral("explorer.menu.window"))->title(), QStringLiteral("Window"));
    // The bars show the new menus.
    auto* bar = delegate->windowControllers().front()->window()->tabGroup()->findChild<QMenuBar*>(
        QStringLiteral("explorerMenuBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions().front()->menu(), menu().menus().front());
}

}  // namespace
}  // namespace qv::explorerapp::test
