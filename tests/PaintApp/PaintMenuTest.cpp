// The paint program's main menu: its keys under the suite's shortcut policy, its enabling with and without a
// window, its rebuild, and the keys typed in the test session.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "Common/SessionDisplay.h"
#include "Common/TypedKeys.h"
#include "Common/WaitUntil.h"
#include "PaintApp/PaintAppDelegate.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintMenuItem.h"
#include "PaintApp/PaintMenuKeys.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintCore/PaintShortcuts.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Documents/RecentFiles.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"
#include "QuorvelleCore/Settings/RecordCoding.h"
#include "QuorvelleCoreUI/WindowFrames.h"
#include "ScriptedPaintQuestions.h"

using namespace qv;
using namespace std::chrono_literals;
using paint::PaintCommand;
using paintapp::PaintAppDelegate;
namespace PaintMenuItem = paintapp::PaintMenuItem;
namespace PaintMenuKeys = paintapp::PaintMenuKeys;
using C = PaintCommand;

namespace {

constexpr int kMenuBound = 10000;

QKeySequence keys(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    return QKeySequence(QKeyCombination(modifiers, key));
}

const ShortcutPolicy kPolicies[] = {
    {ModifierCombo::control, TwinRule::universalFive},
    {ModifierCombo::control, TwinRule::commandEverywhere},
    {ModifierCombo::command, TwinRule::universalFive},
    {ModifierCombo::command, TwinRule::commandEverywhere},
};

/// Every item of a menu and its submenus, depth first.
void collect(const QMenu* menu, QList<QAction*>& into)
{
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        if (item->menu())
            collect(item->menu(), into);
        else
            into << item;
    }
}

/// The paint program over in-memory records, launched to its first window.
class PaintMenuTest : public testing::Test {
protected:
    void SetUp() override { WindowFrames::setStore(frames); }
    void TearDown() override
    {
        delegate.reset();
        L::setPreferredLanguage(std::nullopt);
        WindowFrames::setStore(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void store(const RerurPreferences& rerur)
    {
        ASSERT_TRUE(preferences->setData(*RecordCoding::encode(rerur), RerurPreferences::key).result());
    }

    void launch(const RerurPreferences& rerur = {})
    {
        store(rerur);
        PaintAppDelegate::Environment environment;
        environment.preferences = preferences;
        environment.standardDefaults = defaults;
        environment.questions = questions;
        delegate = std::make_unique<PaintAppDelegate>(std::move(environment));
        QSignalSpy finished(delegate.get(), &PaintAppDelegate::launchFinished);
        delegate->applicationDidFinishLaunching({});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, kMenuBound));
        ASSERT_NE(delegate->controller(), nullptr);
    }

    QList<QAction*> items() const
    {
        QList<QAction*> all;
        for (const QMenu* menu : delegate->menus())
            collect(menu, all);
        return all;
    }

    QAction* item(PaintCommand command) const
    {
        for (QAction* a : items())
            if (PaintMenuItem::command(a) == command)
                return a;
        return nullptr;
    }

    QAction* named(const QString& name) const
    {
        for (QAction* a : items())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }

    std::shared_ptr<InProcessPreferences> preferences = std::make_shared<InProcessPreferences>();
    std::shared_ptr<InMemoryStore> defaults = std::make_shared<InMemoryStore>();
    std::shared_ptr<InMemoryStore> frames = std::make_shared<InMemoryStore>();
    std::shared_ptr<paintapp::test::ScriptedPaintQuestions> questions =
        std::make_shared<paintapp::test::ScriptedPaintQuestions>();
    std::unique_ptr<PaintAppDelegate> delegate;
};

}  // namespace

// The program's special characters become their keys; the modifiers map to Ctrl, Alt, Shift and Meta.
TEST(PaintMenuKeysTest, EquivalentsBecomeQtKeys)
{
    const ShortcutPolicy control{ModifierCombo::control, TwinRule::universalFive};
    const ShortcutPolicy command{ModifierCombo::command, TwinRule::universalFive};
    struct Case {
        const char* name;
        PaintCommand command;
        ShortcutPolicy policy;
        std::optional<QKeySequence> first;
        QList<QKeySequence> among;
    };
    const Case cases[] = {
        {"undo under control with its command twin",
         C::undo,
         control,
         keys(Qt::ControlModifier, Qt::Key_Z),
         {keys(Qt::MetaModifier, Qt::Key_Z)}},
        {"redo under command shows shift-command-Z first",
         C::redo,
         command,
         keys(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_Z),
         {keys(Qt::MetaModifier, Qt::Key_Y)}},
        {"resize under control", C::resize, control, keys(Qt::ControlModifier, Qt::Key_W), {}},
        {"resize under command has none", C::resize, command, std::nullopt, {}},
        {"delete is command-backspace", C::deleteSelection, control, keys(Qt::MetaModifier, Qt::Key_Backspace), {}},
        {"zoom in with plus, equal and page up",
         C::zoomIn,
         control,
         keys(Qt::ControlModifier, Qt::Key_Plus),
         {keys(Qt::MetaModifier, Qt::Key_Plus), keys(Qt::MetaModifier, Qt::Key_Equal),
          keys(Qt::ControlModifier, Qt::Key_Equal), keys(Qt::ControlModifier, Qt::Key_PageUp)}},
        {"zoom out with page down",
         C::zoomOut,
         control,
         keys(Qt::ControlModifier, Qt::Key_Minus),
         {keys(Qt::ControlModifier, Qt::Key_PageDown), keys(Qt::MetaModifier, Qt::Key_Minus)}},
        {"actual size", C::zoomNormal, control, keys(Qt::MetaModifier, Qt::Key_0), {}},
        {"full screen takes control and command",
         C::fullScreen,
         control,
         keys(Qt::ControlModifier | Qt::MetaModifier, Qt::Key_F),
         {}},
        {"save as takes shift", C::saveAs, control, keys(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QKeySequence> sequences = PaintMenuKeys::keySequences(c.command, c.policy);
        if (!c.first) {
            EXPECT_TRUE(sequences.isEmpty());
            continue;
        }
        ASSERT_FALSE(sequences.isEmpty());
        EXPECT_EQ(sequences.first(), *c.first);
        for (const QKeySequence& k : c.among)
            EXPECT_TRUE(sequences.contains(k)) << k.toString().toStdString();
        for (const QKeySequence& k : sequences)
            EXPECT_NE(k[0].key(), Qt::Key_unknown);
    }
}

// The menus in order, with the grid-spacing submenu's six presets, and no key sequence on two items under any
// policy: Qt would trigger neither.
TEST_F(PaintMenuTest, MenusInOrderAndNoSequenceTwice)
{
    for (const ShortcutPolicy& policy : kPolicies) {
        SCOPED_TRACE(policy.primary.displayName().toStdString() + " " + rawString(policy.twins).toStdString());
        RerurPreferences rerur;
        rerur.setSharedShortcutPolicy(policy);
        launch(rerur);
        QStringList names;
        for (const QMenu* menu : delegate->menus())
            names << menu->objectName();
        EXPECT_EQ(names, (QStringList{"paint.window.title", "paint.menu.file", "paint.menu.edit", "paint.menu.image",
                                      "paint.menu.view", "paint.menu.window"}));
        QMenuBar* bar = delegate->controller()->menuBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->actions().size(), names.size());

        const auto* spacing = delegate->menus()[4]->findChild<QMenu*>(QStringLiteral("paint.menu.gridSpacing"));
        ASSERT_NE(spacing, nullptr);
        ASSERT_EQ(spacing->actions().size(), 6);
        EXPECT_EQ(PaintMenuItem::value(spacing->actions().first()), QStringLiteral("automatic"));

        QHash<QKeySequence, QString> owners;
        for (QAction* a : items()) {
            for (const QKeySequence& k : a->shortcuts()) {
                EXPECT_FALSE(owners.contains(k))
                    << k.toString().toStdString() << " on " << owners.value(k).toStdString() << " and "
                    << a->objectName().toStdString();
                owners.insert(k, a->objectName());
            }
        }
        for (PaintCommand command : allCases<PaintCommand>()) {
            if (QAction* a = item(command))
                EXPECT_EQ(a->shortcuts(), PaintMenuKeys::keySequences(command, policy))
                    << rawString(command).toStdString();
        }
        EXPECT_EQ(named(QStringLiteral("paint.menu.close"))->shortcut(), keys(Qt::MetaModifier, Qt::Key_W));
        delegate.reset();
    }
}

// Without a window only New and Open are enabled, the grid-spacing items are not; a window brings the rest back.
// The main menu's recent pictures are the window's, filled as the submenu opens, each by the name the window shows.
TEST_F(PaintMenuTest, RecentPicturesAreTheWindows)
{
    launch();
    const QString folder = QDir::tempPath();
    delegate->controller()->setRecentFiles(RecentFiles(
        {folder + QStringLiteral("/Tom & Jerry.png"), FileNameCodec::decode(QByteArray("/tmp/a\xe9\nb.png"))}));
    QMenu* recents = nullptr;
    for (QAction* a : delegate->menus()[1]->actions())
        if (a->menu() && a->menu()->objectName() == rawString(C::openRecent))
            recents = a->menu();
    ASSERT_NE(recents, nullptr);
    Q_EMIT recents->aboutToShow();
    QStringList texts;
    for (const QAction* a : recents->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, QStringList({QStringLiteral("Tom && Jerry.png"),
                                  QStringLiteral("a") + QChar(0xFFFD) + QChar(0x240A) + QStringLiteral("b.png"),
                                  L::string(QStringLiteral("paint.command.clearRecentFiles"))}));
}

TEST_F(PaintMenuTest, WindowlessEnabling)
{
    launch();
    delegate->validateMenus();
    EXPECT_TRUE(item(C::save)->isEnabled());
    EXPECT_TRUE(named(QStringLiteral("paint.gridSpacing.automatic"))->isEnabled());
    EXPECT_TRUE(named(QStringLiteral("paint.gridSpacing.automatic"))->isChecked());

    delegate->controller()->window()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->controller() == nullptr; }, kMenuBound));
    for (QAction* a : items()) {
        const auto command = PaintMenuItem::command(a);
        if (command)
            EXPECT_EQ(a->isEnabled(), *command == C::newDocument || *command == C::open)
                << rawString(*command).toStdString();
        if (PaintMenuItem::isGridSpacing(a))
            EXPECT_FALSE(a->isEnabled());
    }
    EXPECT_FALSE(named(QStringLiteral("paint.menu.windowItem"))->isVisible());

    // Other commands do nothing without a window; New makes one.
    item(C::save)->trigger();
    EXPECT_EQ(delegate->controller(), nullptr);
    item(C::newDocument)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->controller() != nullptr; }, kMenuBound));
    EXPECT_TRUE(item(C::save)->isEnabled());
}

// A change of language or shortcut policy replaces the menus at once; enabling follows the window's state.
TEST_F(PaintMenuTest, LanguageAndPolicyRebuildAtOnce)
{
    launch();
    struct Case {
        const char* name;
        std::function<void(RerurPreferences&)> change;
        QString editTitle;
        QKeySequence undo;
    };
    const Case cases[] = {
        {"english", [](RerurPreferences& r) { r.language = QStringLiteral("en"); },
         L::string(QStringLiteral("paint.menu.edit"), QStringLiteral("en")), keys(Qt::ControlModifier, Qt::Key_Z)},
        {"portuguese", [](RerurPreferences& r) { r.language = QStringLiteral("pt-BR"); },
         L::string(QStringLiteral("paint.menu.edit"), QStringLiteral("pt-BR")), keys(Qt::ControlModifier, Qt::Key_Z)},
        {"command", [](RerurPreferences& r) { r.primaryModifier = ModifierCombo::command; },
         L::string(QStringLiteral("paint.menu.edit"), QStringLiteral("pt-BR")), keys(Qt::MetaModifier, Qt::Key_Z)},
    };
    RerurPreferences rerur;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy rebuilt(delegate.get(), &PaintAppDelegate::menusRebuilt);
        c.change(rerur);
        store(rerur);
        delegate->loadPreferences();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rebuilt.isEmpty(); }, kMenuBound));
        EXPECT_EQ(delegate->menus()[2]->title(), c.editTitle);
        EXPECT_EQ(item(C::undo)->shortcuts().value(0), c.undo);
        EXPECT_EQ(delegate->controller()->menuBar()->actions().value(2)->menu(), delegate->menus()[2]);
    }
    // Enabling follows a state push without a menu being opened.
    EXPECT_FALSE(item(C::undo)->isEnabled());
    delegate->controller()->setBusy(true);
    EXPECT_FALSE(item(C::newDocument)->isEnabled());
    delegate->controller()->setBusy(false);
    EXPECT_TRUE(item(C::newDocument)->isEnabled());
}

using qv::test::ShortcutRecorder;
using qv::test::XdotoolInput;
using qv::test::xdotoolKey;

// Typed on the test session's keyboard, every sequence of every command reaches its item exactly once, under
// both primary modifiers and both twin rules.
TEST_F(PaintMenuTest, EveryKeyReachesItsCommandOnce)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
    for (const ShortcutPolicy& policy : kPolicies) {
        SCOPED_TRACE(policy.primary.displayName().toStdString() + " " + rawString(policy.twins).toStdString());
        RerurPreferences rerur;
        rerur.setSharedShortcutPolicy(policy);
        launch(rerur);
        QWidget* window = delegate->controller()->window();
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));

        ShortcutRecorder recorder;
        for (QAction* a : items())
            a->installEventFilter(&recorder);
        XdotoolInput xdotool;
        qsizetype typed = 0;
        for (QAction* a : items()) {
            const auto command = PaintMenuItem::command(a);
            if (!command)
                continue;
            for (const QKeySequence& k : a->shortcuts()) {
                const QString pressed = xdotoolKey(k);
                SCOPED_TRACE(pressed.toStdString());
                // Enabling is not what this checks: a disabled item would not see its key at all.
                for (QAction* each : items())
                    each->setEnabled(true);
                const qsizetype before = recorder.fired.size();
                ASSERT_TRUE(xdotool.run({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), pressed}));
                ++typed;
                EXPECT_TRUE(qv::test::waitUntil([&] { return recorder.fired.size() > before; }, 5s));
                if (recorder.fired.size() > before)
                    EXPECT_EQ(recorder.fired.last(), rawString(*command));
            }
        }
        xdotool.finish();
        // Once each: nothing fired twice, whatever arrived late.
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder.fired.size(), typed);
        delegate.reset();
    }
}
