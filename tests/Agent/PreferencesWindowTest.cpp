#include <array>
#include <set>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>

#include "Agent/AppModel.h"
#include "Agent/PreferencesSidebar.h"
#include "Agent/PreferencesWindow.h"
#include "Agent/PreferencesWindowPlacement.h"
#include "AgentFixture.h"
#include "AgentWaits.h"
#include "QuorvelleCore/FakeModule.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCoreUI/ModulePaneContext.h"
#include "QuorvelleCoreUI/X11HotkeyService.h"
#include "QuorvelleUI/PreferencesWindowEvents.h"
#include "QvTestPaths.h"

namespace qv::test {
namespace {

using agent::PreferencesSection;
using agent::PreferencesWindowPlacement::Screen;

// Two screens side by side; the window's frame is 800 x 600.
TEST(PreferencesWindowPlacementTest, MovesOnlyToAnotherScreen)
{
    const Screen left{QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875)};
    const Screen right{QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1040)};
    const Screen small{QRect(1440, 0, 640, 480), QRect(1440, 0, 640, 480)};
    struct Case {
        const char* name;
        QRect window;
        std::optional<QRect> windowScreen;
        std::optional<Screen> target;
        std::optional<QRect> expected;
    };
    const Case cases[] = {
        {"no screen under the pointer", QRect(100, 100, 800, 600), left.frame, std::nullopt, std::nullopt},
        {"already on the pointer's screen, moved by the user", QRect(10, 300, 800, 600), left.frame, left,
         std::nullopt},
        {"to the other screen's available centre", QRect(100, 100, 800, 600), left.frame, right,
         QRect(1440 + 560, 220, 800, 600)},
        {"back to the first screen", QRect(2000, 220, 800, 600), right.frame, left, QRect(320, 162, 800, 600)},
        {"on no screen at all", QRect(-5000, -5000, 800, 600), std::nullopt, left, QRect(320, 162, 800, 600)},
        {"larger than the target: top-left kept inside", QRect(0, 0, 800, 600), left.frame, small,
         QRect(1440, 0, 800, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(agent::PreferencesWindowPlacement::moved(c.window, c.windowScreen, c.target), c.expected);
    }
}

/// Runs a helper program to its end; its standard output.
QString runChecked(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ' ' << args.join(u' ').toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PreferencesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())
            || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the test session's display";
    }
    void TearDown() override { L::setPreferredLanguage(std::nullopt); }

    agent::AppDelegate& launch(QList<agent::BuiltInModule> modules = {})
    {
        auto& delegate = f.build(std::move(modules));
        delegate.applicationDidFinishLaunching();
        return delegate;
    }
    QWidget* window() { return f.delegate().preferencesWindow()->window(); }
    template <class T = QWidget>
    T* child(const QString& name)
    {
        return window()->findChild<T*>(name);
    }

    AgentFixture f;
};

// The first show gives a 760 x 520 content area centred in the available area.
TEST_F(PreferencesWindowTest, FirstShowCentresTheContent)
{
    launch().showPreferences(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return window()->isVisible() && window()->frameGeometry() != window()->geometry(); }));
    EXPECT_EQ(window()->geometry().size(), QSize(760, 520));
    EXPECT_EQ(window()->windowTitle(), L::string(QStringLiteral("prefs.title")));
    const QRect available = window()->screen()->availableGeometry();
    const QPoint offset = window()->geometry().center() - available.center();
    EXPECT_LE(std::abs(offset.x()), 1);
    EXPECT_LE(std::abs(offset.y()), 1);
}

// A window the user moved on its screen stays there; a closed window comes back with its size and section,
// and every close tells the process once.
TEST_F(PreferencesWindowTest, ReopensWhereTheUserLeftIt)
{
    auto& delegate = launch();
    QSignalSpy willClose(&agent::PreferencesWindowEvents::instance(), &agent::PreferencesWindowEvents::willClose);
    delegate.showPreferences(PreferencesSection::about());
    ASSERT_TRUE(waitFor([&] { return window()->isVisible(); }));
    window()->resize(900, 600);
    window()->move(40, 60);
    ASSERT_TRUE(waitFor([&] { return window()->pos() == QPoint(40, 60) && window()->size() == QSize(900, 600); }));

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        window()->close();
        EXPECT_FALSE(window()->isVisible());
        EXPECT_EQ(willClose.count(), round);
        delegate.showPreferences(std::nullopt);
        ASSERT_TRUE(waitFor([&] { return window()->isVisible(); }));
        EXPECT_EQ(window()->pos(), QPoint(40, 60));
        EXPECT_EQ(window()->size(), QSize(900, 600));
        EXPECT_EQ(delegate.preferencesWindow()->selection().section(), PreferencesSection::about());
        EXPECT_NE(child(QStringLiteral("prefs.detail.about")), nullptr);
    }
    EXPECT_EQ(willClose.count(), 2);
}

// A switched-off module's row is listed but cannot be chosen; switching the module on makes it choosable at
// once, and switching the selected module off shows General.
TEST_F(PreferencesWindowTest, ModuleRowsFollowTheEnabledSet)
{
    f.storeEnabled({QStringLiteral("snap")});
    auto clipboard = std::make_shared<ActionFakeModule>(QStringLiteral("clipboard"), ModuleKind::builtIn, true);
    auto snap = std::make_shared<ActionFakeModule>(QStringLiteral("snap"), ModuleKind::builtIn, true);
    auto& delegate =
        launch({moduleFactory(QStringLiteral("clipboard"), clipboard), moduleFactory(QStringLiteral("snap"), snap)});
    delegate.showPreferences(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return window()->isVisible(); }));
    auto* clipboardRow = child<QToolButton>(QStringLiteral("prefs.sidebar.clipboard"));
    auto* snapRow = child<QToolButton>(QStringLiteral("prefs.sidebar.snap"));
    ASSERT_NE(clipboardRow, nullptr);
    ASSERT_NE(snapRow, nullptr);
    EXPECT_FALSE(clipboardRow->accessibleName().isEmpty());

    EXPECT_FALSE(clipboardRow->isEnabled());
    clipboardRow->click();
    EXPECT_EQ(delegate.preferencesWindow()->selection().section(), PreferencesSection::general());

    delegate.setModuleEnabled(true, QStringLiteral("clipboard"));
    EXPECT_TRUE(clipboardRow->isEnabled());
    clipboardRow->click();
    EXPECT_EQ(delegate.preferencesWindow()->selection().section(),
              PreferencesSection::module(QStringLiteral("clipboard")));
    EXPECT_TRUE(clipboardRow->isChecked());
    EXPECT_NE(child(QStringLiteral("prefs.detail.module.clipboard")), nullptr);

    delegate.setModuleEnabled(false, QStringLiteral("clipboard"));
    EXPECT_EQ(delegate.preferencesWindow()->selection().section(), PreferencesSection::general());
    EXPECT_NE(child(QStringLiteral("prefs.detail.general")), nullptr);
    EXPECT_FALSE(clipboardRow->isEnabled());
}

/// Whether the image has a pixel that is not fully transparent.
bool sidebarImageDrawsSomething(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// Every built-in module's row shows its symbol, also in a session without any icon theme, and the header shows the
// suite's application icon.
TEST_F(PreferencesWindowTest, EveryModuleRowShowsItsSymbolAndTheHeaderTheIcon)
{
    const QStringList themePaths = QIcon::themeSearchPaths();
    QTemporaryDir noThemes;
    QIcon::setThemeSearchPaths({noThemes.path()});
    struct Row {
        const char* id;
        const char* symbol;
    };
    // The symbols the built-in modules name.
    const std::array rows{Row{"clipboard", "doc.on.clipboard"}, Row{"snap", "rectangle.split.2x1"},
                          Row{"switcher", "rectangle.on.rectangle"}, Row{"dock", "dock.rectangle"},
                          Row{"energy", "bolt"}};
    QList<agent::BuiltInModule> modules;
    std::set<QString> ids;
    for (const Row& row : rows) {
        auto module = std::make_shared<ActionFakeModule>(QString::fromLatin1(row.id), ModuleKind::builtIn, true);
        module->symbol = QString::fromLatin1(row.symbol);
        modules.append(moduleFactory(module->id(), module));
        ids.insert(module->id());
    }
    f.storeEnabled(ids);
    auto& delegate = launch(modules);
    delegate.showPreferences(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return window()->isVisible(); }));

    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        auto* button = child<QToolButton>(QStringLiteral("prefs.sidebar.") + QString::fromLatin1(row.id));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(sidebarImageDrawsSomething(button->icon().pixmap(24, 24).toImage()));
    }
    auto* icon = child<QLabel>(QStringLiteral("prefs.sidebar.icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(sidebarImageDrawsSomething(icon->pixmap().toImage()));
    QIcon::setThemeSearchPaths(themePaths);
}

// A language change re-renders the sidebar, the open window's title and the open page's accessible name at once;
// the title stays at the next show. The sidebar, its header and icon, the detail column, its page and the split
// between them are read by human names in the new language, under the same object names.
TEST_F(PreferencesWindowTest, FollowsTheInterfaceLanguage)
{
    auto& delegate = launch();
    delegate.showPreferences(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return window()->isVisible(); }));
    auto* general = child<QToolButton>(QStringLiteral("prefs.general.title"));
    ASSERT_NE(general, nullptr);
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("pt-BR")}) {
        SCOPED_TRACE(language.toStdString());
        ASSERT_TRUE(delegate.applyLanguage(language));
        const QString expected = L::string(QStringLiteral("prefs.general.title"), language);
        EXPECT_EQ(general->text(), expected);
        EXPECT_EQ(general->accessibleName(), expected);
        QString pageName;
        EXPECT_TRUE(waitFor([&] {
            const QWidget* page = child(QStringLiteral("prefs.general"));
            pageName = page ? page->accessibleName() : QString();
            return pageName == expected;
        })) << "the page is named \""
            << pageName.toStdString() << '"';
        const QString title = L::string(QStringLiteral("prefs.title"), language);
        EXPECT_EQ(window()->windowTitle(), title);
        EXPECT_EQ(window()->accessibleName(), title);
        delegate.showPreferences(std::nullopt);
        EXPECT_EQ(window()->windowTitle(), L::string(QStringLiteral("prefs.title"), language));

        const struct {
            const char* objectName;
            const char* key;
        } regions[] = {{"prefs.sidebar", "prefs.sidebar"},
                       {"prefs.sidebar.header", "app.name"},
                       {"prefs.sidebar.icon", "prefs.sidebar.icon"},
                       {"prefs.detail", "prefs.detail"},
                       {"prefs.detail.general", "prefs.general.title"},
                       {"prefs.splitter", "prefs.splitter"}};
        for (const auto& region : regions) {
            SCOPED_TRACE(region.objectName);
            const QWidget* widget = child(QString::fromLatin1(region.objectName));
            ASSERT_NE(widget, nullptr);
            const QString name = L::string(QString::fromLatin1(region.key), language);
            EXPECT_NE(name, QString::fromLatin1(region.key));
            EXPECT_EQ(widget->accessibleName(), name);
        }
    }
}

// No row's title is cut short, in either language: "Histórico da área de transferência" was drawn as
// "Histórico da á… transferência" at the sidebar's first width.
TEST_F(PreferencesWindowTest, EveryRowsTitleFitsInBothLanguages)
{
    QList<agent::BuiltInModule> modules;
    std::set<QString> ids;
    for (const char* id : {"clipboard", "snap", "switcher", "dock", "energy"}) {
        auto module = std::make_shared<ActionFakeModule>(QString::fromLatin1(id), ModuleKind::builtIn, true);
        modules.append(moduleFactory(module->id(), module));
        ids.insert(module->id());
    }
    f.storeEnabled(ids);
    auto& delegate = launch(modules);
    for (const QString& language : {QStringLiteral("pt-BR"), QStringLiteral("en"), QStringLiteral("pt-BR")}) {
        SCOPED_TRACE(language.toStdString());
        ASSERT_TRUE(delegate.applyLanguage(language));
        delegate.showPreferences(std::nullopt);
        ASSERT_TRUE(waitFor([&] { return window()->isVisible(); }));
        auto* sidebar = child<agent::PreferencesSidebar>(QStringLiteral("prefs.sidebar"));
        ASSERT_NE(sidebar, nullptr);
        const auto rows = sidebar->findChildren<QToolButton*>();
        ASSERT_FALSE(rows.isEmpty());
        for (const QToolButton* row : rows) {
            SCOPED_TRACE(row->text().toStdString());
            EXPECT_TRUE(waitFor([&] { return row->width() >= row->sizeHint().width(); }))
                << row->width() << " < " << row->sizeHint().width();
        }
        // The detail column is not narrowed for it.
        auto* detail = child<QWidget>(QStringLiteral("prefs.detail"));
        auto* splitter = child<QSplitter>(QStringLiteral("prefs.splitter"));
        ASSERT_NE(detail, nullptr);
        ASSERT_NE(splitter, nullptr);
        const int detailWidth =
            agent::PreferencesWindow::contentWidth - agent::PreferencesSidebar::idealWidth - splitter->handleWidth();
        EXPECT_TRUE(waitFor([&] { return detail->width() >= detailWidth; })) << detail->width();
    }
}

// Assigning the current section again tells nobody; another section tells once.
TEST(PreferencesSelectionTest, TellsOnlyOfAnotherSection)
{
    agent::PreferencesSelection selection;
    QSignalSpy changed(&selection, &agent::PreferencesSelection::sectionChanged);
    selection.setSection(PreferencesSection::general());
    EXPECT_EQ(changed.count(), 0);
    selection.setSection(PreferencesSection::module(QStringLiteral("snap")));
    selection.setSection(PreferencesSection::module(QStringLiteral("snap")));
    EXPECT_EQ(changed.count(), 1);
    selection.setSection(PreferencesSection::module(QStringLiteral("dock")));
    EXPECT_EQ(changed.count(), 2);
}

// The group separators stay 70 % as wide as the sidebar and centred on it at both ends of its range.
TEST_F(PreferencesWindowTest, GroupSeparatorsFollowTheSidebar)
{
    auto snap = std::make_shared<ActionFakeModule>(QStringLiteral("snap"), ModuleKind::builtIn, true);
    auto notes = std::make_shared<ActionFakeModule>(QStringLiteral("notes"), ModuleKind::satellite, true);
    auto& delegate =
        launch({moduleFactory(QStringLiteral("snap"), snap), moduleFactory(QStringLiteral("notes"), notes)});
    delegate.showPreferences(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return window()->isVisible(); }));
    auto* splitter = child<QSplitter>(QStringLiteral("prefs.splitter"));
    auto* sidebar = child<agent::PreferencesSidebar>(QStringLiteral("prefs.sidebar"));
    ASSERT_NE(splitter, nullptr);
    ASSERT_NE(sidebar, nullptr);
    const auto headers = sidebar->findChildren<agent::PreferencesGroupHeader*>();
    ASSERT_EQ(headers.size(), 2);
    for (const int width : {180, 260}) {
        SCOPED_TRACE(width);
        splitter->setSizes({width, 1000});
        ASSERT_TRUE(waitFor([&] { return sidebar->width() == width; }));
        for (const auto* header : headers) {
            const QRect line = header->separatorRect();
            EXPECT_EQ(line.width(), int(std::lround(0.7 * width)));
            const int centre = header->mapTo(sidebar, QPoint(line.x(), 0)).x() + line.width() / 2;
            EXPECT_LE(std::abs(centre - width / 2), 1);
        }
    }
}

// Switching a module off in its own pane leaves that pane for General.
TEST_F(PreferencesWindowTest, SwitchingOffInTheModulePaneShowsGeneral)
{
    f.storeEnabled({QStringLiteral("clipboard")});
    auto clipboard = std::make_shared<ActionFakeModule>(QStringLiteral("clipboard"), ModuleKind::builtIn, true);
    auto& delegate = launch({moduleFactory(QStringLiteral("clipboard"), clipboard)});
    delegate.showPreferences(PreferencesSection::module(QStringLiteral("clipboard")));
    ASSERT_TRUE(waitFor([&] { return window()->isVisible(); }));
    ASSERT_NE(child(QStringLiteral("prefs.module.title.clipboard")), nullptr);
    auto* enabled = child<QCheckBox>(QStringLiteral("prefs.general.moduleEnabled.clipboard"));
    ASSERT_NE(enabled, nullptr);
    EXPECT_TRUE(enabled->isChecked());
    enabled->click();
    EXPECT_FALSE(delegate.registry().isEnabled(QStringLiteral("clipboard")));
    EXPECT_EQ(delegate.preferencesWindow()->selection().section(), PreferencesSection::general());
    EXPECT_NE(child(QStringLiteral("prefs.detail.general")), nullptr);
    EXPECT_EQ(child(QStringLiteral("prefs.module.title.clipboard")), nullptr);
    auto* general = child<QCheckBox>(QStringLiteral("prefs.general.module.clipboard"));
    ASSERT_NE(general, nullptr);
    EXPECT_FALSE(general->isChecked());
}

// A module pane taller than the screen scrolls inside the window, which keeps its size within the screen's
// available area.
TEST_F(PreferencesWindowTest, ATallModulePaneScrollsInsideTheWindow)
{
    f.storeEnabled({QStringLiteral("clipboard")});
    auto tall = std::make_shared<FakeModule>(QStringLiteral("clipboard"), std::make_shared<QStringList>());
    tall->pane = [](const ModulePaneContext&, QWidget* parent) {
        auto* pane = new QWidget(parent);
        pane->setObjectName(QStringLiteral("test.tallPane"));
        pane->setAccessibleName(pane->objectName());
        pane->setMinimumSize(600, 2400);
        return pane;
    };
    auto& delegate = launch({moduleFactory(QStringLiteral("clipboard"), tall)});
    delegate.showPreferences(PreferencesSection::module(QStringLiteral("clipboard")));
    ASSERT_TRUE(waitFor([&] { return window()->isVisible() && child(QStringLiteral("test.tallPane")); }));
    QCoreApplication::processEvents();
    const QRect available = window()->screen()->availableGeometry();
    EXPECT_LE(window()->frameGeometry().height(), available.height());
    EXPECT_EQ(window()->geometry().size(), QSize(760, 520));
    auto* scroll = child<QScrollArea>(QStringLiteral("prefs.module.scroll.clipboard"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->isAncestorOf(child(QStringLiteral("test.tallPane"))));
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

// While recording, the keyboard is the recorder's: a combination the agent itself has grabbed reaches it and a
// plain key reaches no other control. Escape, and closing the window, end recording, and the hot key works again.
TEST_F(PreferencesWindowTest, RecorderTakesTheKeyboardUntilTheWindowCloses)
{
    const HotkeyBinding binding{KeyCode::k, {ModifierCombo::control, ModifierCombo::option}};
    f.hotkeyFactory = [] { return std::make_unique<X11HotkeyService>(); };
    f.storeEnabled({QStringLiteral("clipboard")});
    auto clipboard = std::make_shared<FakeModule>(QStringLiteral("clipboard"), f.log);
    clipboard->claims = {HotkeyClaim(QStringLiteral("clipboard"), QStringLiteral("show"), binding)};
    auto& delegate = launch({moduleFactory(QStringLiteral("clipboard"), clipboard)});
    ASSERT_EQ(delegate.model().hotkeyError(), std::nullopt);
    delegate.showPreferences(PreferencesSection::shortcuts());
    ASSERT_TRUE(waitFor([&] { return window()->isVisible() && window()->isActiveWindow(); }));
    auto* edit = new QLineEdit(window());
    edit->setObjectName(QStringLiteral("test.edit"));
    edit->setAccessibleName(edit->objectName());
    edit->show();
    edit->setFocus();
    const QString record = QStringLiteral("prefs.shortcuts.record.clipboard.show");
    const QString message = QStringLiteral("prefs.shortcuts.message.clipboard.show");

    child<QPushButton>(record)->click();
    runChecked(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("a")});
    ASSERT_TRUE(waitFor(
        [&] { return child<QLabel>(message)->text() == L::string(QStringLiteral("prefs.shortcuts.noModifier")); }));
    EXPECT_TRUE(edit->text().isEmpty());

    // Escape ends recording with the window still open: the hot key is the module's again.
    runChecked(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitFor([&] { return child<QPushButton>(record)->text() == binding.displayName(); }));
    runChecked(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
    ASSERT_TRUE(waitFor([&] { return clipboard->fired.size() == 1; }));
    EXPECT_EQ(clipboard->fired.first().binding, binding);

    child<QPushButton>(record)->click();
    runChecked(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
    ASSERT_TRUE(waitFor([&] { return delegate.model().hotkeysVersion() == 1; }));
    EXPECT_EQ(clipboard->fired.size(), 1);

    child<QPushButton>(record)->click();
    window()->close();
    runChecked(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
    ASSERT_TRUE(waitFor([&] { return clipboard->fired.size() == 2; }));
}

// The window on its General section as the session's display shows it, kept beside the build.
TEST_F(PreferencesWindowTest, ScreenshotOfTheGeneralPane)
{
    f.storeEnabled({QStringLiteral("snap")});
    launch().showPreferences(PreferencesSection::general());
    ASSERT_TRUE(waitFor([&] { return window()->isVisible() && window()->frameGeometry() != window()->geometry(); }));
    ASSERT_NE(child(QStringLiteral("prefs.general")), nullptr);
    // The English title holds no character a search pattern would read otherwise.
    const QString title = L::string(QStringLiteral("prefs.title"));
    ASSERT_EQ(title, QStringLiteral("Quorvelle Settings"));
    const QStringList found = runChecked(QStringLiteral("xdotool"),
                                         {QStringLiteral("search"), QStringLiteral("--name"), QLatin1Char('^') + title})
                                  .split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(found.contains(QString::number(window()->winId()))) << found.join(u' ').toStdString();

    // Painted once the main loop has run after the window manager framed it.
    QCoreApplication::processEvents();
    const QRect frame = window()->frameGeometry();
    const QImage shot =
        window()->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    ASSERT_EQ(shot.size(), frame.size() * window()->devicePixelRatio());
    // Drawn content, not one flat colour.
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height() && colours.size() < 2; y += 4)
        for (int x = 0; x < shot.width() && colours.size() < 2; x += 4)
            colours.insert(shot.pixel(x, y));
    EXPECT_GE(colours.size(), 2);
    const QString folder = qv::test::buildPath(u"screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/preferences-general.png")));
}

}  // namespace
}  // namespace qv::test
