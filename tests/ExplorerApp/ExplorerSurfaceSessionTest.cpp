// The explorer's windows on the test session's display: the keys of the suite's shortcut policy, changed by another
// program through the signed announcement, as a user types them, and the size hints the window manager reads.
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "Common/DisplayTools.h"
#include "Common/PrivateBus.h"
#include "Common/PrivateFolders.h"
#include "Common/SessionDisplay.h"
#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/CommandSurfaceView.h"
#include "ExplorerApp/ExplorerAppDelegate.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerWindowTestSupport.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SharedPreferences.h"
#include "QvTestPaths.h"

namespace qv::explorerapp::test {
namespace {

using explorer::CommandID;

constexpr int kBound = 10000;

void activate(QWidget* window)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(qv::test::xdotool(
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window->winId())}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, kBound));
}

TEST(ExplorerPolicySessionTest, anotherProgramsNewPrimaryModifierChangesTheKeysThatWork)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
    qv::test::PrivateFolders folders;
    QString problem;
    ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << qPrintable(problem);
    ASSERT_TRUE(SessionKeychain::rotate());
    const std::shared_ptr<PreferencesProviding> preferences = RerurSettings::sharedPreferences();
    ASSERT_TRUE(preferences->set(RerurPreferences{}, RerurPreferences::key).result());

    ExplorerWindowBench bench;
    ExplorerAppDelegate::Environment environment;
    environment.preferences = preferences;
    environment.standardDefaults = std::make_shared<InMemoryStore>();
    environment.window = bench.services();
    environment.window.preferences = preferences;
    environment.exit = [] {};
    ExplorerAppDelegate delegate(std::move(environment));
    QSignalSpy finished(&delegate, &ExplorerAppDelegate::launchFinished);
    QSignalSpy menus(&delegate, &ExplorerAppDelegate::menusNeedRebuild);
    delegate.open({bench.folder(QStringLiteral("teclas ç"))});
    delegate.applicationDidFinishLaunching({});
    ASSERT_TRUE(finished.count() > 0 || finished.wait(kBound));
    ExplorerWindowController* window = delegate.windowControllers().front();
    activate(window->window()->tabGroup());
    window->focusList();
    auto* actions = window->findChild<CommandActions*>();
    QSignalSpy chosen(actions, &CommandActions::commandChosen);
    ASSERT_TRUE(qv::test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+equal")}));
    ASSERT_TRUE(chosen.wait(kBound));
    EXPECT_EQ(chosen.last().at(0).value<CommandID>(), CommandID::zoomIn);

    // The agent's pane stores the explorer's own policy: the command key, without the Control keys.
    RerurPreferences rerur;
    rerur.shortcutScope = ShortcutScope::perApp;
    rerur.setShortcutPolicy({ModifierCombo::command, TwinRule::universalFive}, SatelliteModuleID::explorer);
    QSignalSpy loaded(&delegate, &ExplorerAppDelegate::preferencesLoaded);
    const auto put = qv::test::runProgram(
        QVCTL_PATH, {QStringLiteral("prefs"), QStringLiteral("put"), RerurPreferences::key,
                     QString::fromUtf8(QJsonDocument(rerur.toJson()).toJson(QJsonDocument::Compact))});
    ASSERT_EQ(put.exitCode, 0) << qPrintable(put.err);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty() && menus.size() == 2; }, kBound));
    EXPECT_EQ(window->commandSurface()->keys()->policy, rerur.shortcutPolicy(SatelliteModuleID::explorer));

    // The old key first: had it worked, its command would come before the new key's.
    const qsizetype before = chosen.size();
    ASSERT_TRUE(qv::test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+minus")}));
    ASSERT_TRUE(qv::test::xdotool({QStringLiteral("key"), QStringLiteral("super+equal")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.size() > before; }, kBound));
    EXPECT_EQ(chosen.size(), before + 1);
    EXPECT_EQ(chosen.last().at(0).value<CommandID>(), CommandID::zoomIn);
}

TEST(ExplorerSizeHintsSessionTest, theWindowManagerReadsTheMinimumSizeTheRibbonNeeds)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
    ExplorerWindowBench bench;
    explorer::ExplorerSettings settings;
    auto window = bench.make(bench.folder(QStringLiteral("dicas")), ExplorerWindowMode::browse, settings);
    window->showWindow(true);
    QWidget* group = window->window()->tabGroup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));

    const auto minimumHint = [&]() -> std::optional<QSize> {
        const QString hints =
            qv::test::run(QStringLiteral("xprop"),
                          {QStringLiteral("-id"), QString::number(group->winId()), QStringLiteral("WM_NORMAL_HINTS")})
                .value_or(QString());
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("minimum size: (\\d+) by (\\d+)")).match(hints);
        if (!match.hasMatch())
            return std::nullopt;
        return QSize(match.captured(1).toInt(), match.captured(2).toInt());
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return minimumHint() == group->minimumSize(); }, kBound));
    EXPECT_GE(minimumHint()->width(), ExplorerWindowController::minimumWidth);
    EXPECT_GE(minimumHint()->height(), ExplorerWindowController::minimumHeight);

    settings.commandSurface = explorer::CommandSurface::ribbon;
    window->apply(settings);
    const int ribbon = window->commandSurface()->surface()->minimumSurfaceWidth();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return minimumHint() == group->minimumSize() && minimumHint()->width() >= ribbon; }, kBound))
        << group->minimumSize().width() << " " << ribbon;
    ASSERT_TRUE(QTest::qWaitFor([&] { return group->width() >= ribbon; }, kBound));
}

}  // namespace
}  // namespace qv::explorerapp::test
