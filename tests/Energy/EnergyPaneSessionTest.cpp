// The keep-awake page in a top-level window of the test session, over a running module with the production
// registrar and client, against the daemon and the logind and systemd mocks on the private system bus. Alerts are
// answered with keys through the window manager.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "Common/PowerMocks.h"
#include "Common/SystemBusTest.h"
#include "DaemonFixture.h"
#include "Energy/EnergyModule.h"
#include "Energy/EnergyStateLine.h"
#include "Energy/EnergySystem.h"
#include "Energy/SocketPowerHelperClient.h"
#include "Energy/SystemdPowerHelperRegistrar.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCoreUI/ModulePaneContext.h"

namespace qv::energy {
namespace {

using qv::test::DbusMock;
constexpr int kBound = 15000;

class EnergyPaneWindowTest : public qv::test::SystemBusTest {
protected:
    void SetUp() override
    {
        QString problem;
        logind = DbusMock::startTemplate(QStringLiteral("logind"), &problem);
        ASSERT_TRUE(logind) << problem.toStdString();
        ASSERT_TRUE(folder.ok());
        ASSERT_TRUE(daemon.start(folder));
        ASSERT_TRUE(marks.isValid());
    }
    void TearDown() override
    {
        window.reset();
        module.reset();
    }

    /// The systemd mock, with the socket unit in `unitState` until the service is allowed.
    void startSystemd(const QString& unitState)
    {
        QString problem;
        systemd = qv::test::startSystemdWithUnit(SystemdPowerHelperRegistrar::unitName(), unitState, &problem);
        ASSERT_TRUE(systemd) << problem.toStdString();
    }

    /// The production module as the agent makes it, over this test's store, daemon and mark folder; it is started.
    void startModule()
    {
        EnergyModule::Environment e{
            settings,
            std::make_unique<SystemdPowerHelperRegistrar>(marks.path()),
            std::make_unique<SocketPowerHelperClient>(SocketPowerHelperClient::socketConnector(folder.socket(), 0)),
            QStringLiteral(QV_SUITE_BUILD),
            [] { return true; },
            EnergySystem::applicationActivation(),
            [] { return true; },
            [] { return false; },
            std::chrono::milliseconds(0),
            [] { return std::optional(true); },
            [] { return false; },
            nullptr,
        };
        module = std::make_unique<EnergyModule>(std::move(e));
        ASSERT_TRUE(module->start());
        // systemd is asked without waiting; the pane's steps below start from its answer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return module->registrar().isStatusKnown(); }, kBound));
        QCoreApplication::processEvents();
    }

    /// The page in a top-level window, shown once the window manager has framed it.
    void showPane()
    {
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("energy.test.window"));
        window->setWindowTitle(QStringLiteral("energy pane"));
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(module->makePreferencesPane(ModulePaneContext{}, window.get()));
        window->resize(560, 520);
        window->show();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->isVisible() && window->frameGeometry() != window->geometry(); }, kBound));
    }

    void store(const EnergySettings& s) { ASSERT_TRUE(settings.save(s, EnergySettings::key())); }
    EnergySettings stored() { return settings.load(EnergySettings::key(), EnergySettings{}); }

    /// The visible top-level widgets of a type with an objectName.
    template <class W>
    static QList<W*> visible(const QString& name)
    {
        QList<W*> out;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* typed = qobject_cast<W*>(w);
            if (typed && typed->isVisible() && typed->objectName() == name)
                out << typed;
        }
        return out;
    }

    /// Runs a program while this process's event loop goes on, so the window manager's requests are answered.
    static void runTool(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        (void)QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, kBound);
    }
    /// Makes `target`'s window active through the window manager and presses `key` in it.
    static void press(QWidget* target, const QString& key)
    {
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(target->winId())});
        (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == target; }, kBound);
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
    }

    /// The window as the screen shows it, left in the build's test artifacts.
    void screenshot(const QString& name)
    {
        QCoreApplication::processEvents();
        const QRect frame = window->frameGeometry();
        const QImage shot =
            window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
        ASSERT_FALSE(shot.isNull());
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height() && colours.size() < 2; y += 4)
            for (int x = 0; x < shot.width() && colours.size() < 2; x += 4)
                colours.insert(shot.pixel(x, y));
        EXPECT_GE(colours.size(), 2) << "drawn content, not one flat colour";
        const QString artifacts = qv::test::buildPath(u"test-artifacts");
        ASSERT_TRUE(QDir().mkpath(artifacts));
        EXPECT_TRUE(shot.save(artifacts + u'/' + name));
    }

    QString stateText() const
    {
        const auto* label = window->findChild<QLabel*>(QStringLiteral("energy.pane.state"));
        return label && label->isVisible() ? label->text() : QString();
    }

    std::unique_ptr<DbusMock> logind;
    std::unique_ptr<DbusMock> systemd;
    test::DaemonFolder folder;
    test::Daemon daemon;
    QTemporaryDir marks;
    std::shared_ptr<InMemoryStore> memory = std::make_shared<InMemoryStore>();
    SettingsStore settings{memory, PreferencesChanged::notificationName,
                           SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())};
    std::unique_ptr<EnergyModule> module;
    std::unique_ptr<QWidget> window;
};

TEST_F(EnergyPaneWindowTest, theSavedPolicyRaisesTheConsentOnceAndEscapeSavesSleep)
{
    startSystemd(QStringLiteral("disabled"));
    store(EnergySettings(LidPolicy::stayAwake, false, 20));
    startModule();
    ASSERT_EQ(module->helperState(), EnergyHelperState::needsApproval(true));
    showPane();
    QList<QMessageBox*> boxes;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !(boxes = visible<QMessageBox>(QStringLiteral("energy.consent"))).isEmpty(); }, kBound));
    // Activations re-apply the policy; they raise no second alert.
    module->apply(QStringLiteral("ativação"));
    QCoreApplication::processEvents();
    EXPECT_EQ(visible<QMessageBox>(QStringLiteral("energy.consent")).size(), 1);

    press(boxes.front(), QStringLiteral("Escape"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return visible<QMessageBox>(QStringLiteral("energy.consent")).isEmpty(); }, kBound));
    EXPECT_EQ(stored(), EnergySettings(LidPolicy::sleep, false, 20));
    EXPECT_TRUE(settings.load(EnergyModule::consentShownKey(), false));
    EXPECT_EQ(module->helperState(), EnergyHelperState::of(EnergyHelperState::Kind::inactive));
    EXPECT_EQ(systemd->callCount(QStringLiteral("EnableUnitFiles")), 0);

    // The question was answered: showing the page again asks nothing.
    window->hide();
    store(EnergySettings(LidPolicy::stayAwake, false, 20));
    window->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(visible<QMessageBox>(QStringLiteral("energy.consent")).isEmpty());
}

TEST_F(EnergyPaneWindowTest, thePickersAlertCancelledSavesNothingAndReturnLeadsToTheApproval)
{
    startSystemd(QStringLiteral("disabled"));
    startModule();
    showPane();
    auto* group = window->findChild<QButtonGroup*>(QStringLiteral("energy.pane.lidOnAC"));
    ASSERT_NE(group, nullptr);
    const auto answerAlert = [&](const QString& key) {
        group->button(1)->click();
        QList<QMessageBox*> boxes;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !(boxes = visible<QMessageBox>(QStringLiteral("energy.consent"))).isEmpty(); }, kBound));
        if (boxes.isEmpty())
            return;
        EXPECT_EQ(boxes.size(), 1);
        press(boxes.front(), key);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return visible<QMessageBox>(QStringLiteral("energy.consent")).isEmpty(); }, kBound));
    };

    answerAlert(QStringLiteral("Escape"));
    EXPECT_EQ(stored(), EnergySettings{});
    EXPECT_TRUE(group->button(0)->isChecked());
    EXPECT_TRUE(visible<QDialog>(QStringLiteral("energy.approval")).isEmpty());

    answerAlert(QStringLiteral("Return"));
    EXPECT_EQ(stored().lidPolicyOnAC(), LidPolicy::stayAwake);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return visible<QDialog>(QStringLiteral("energy.approval")).size() == 1; }, kBound));
    EXPECT_EQ(module->helperState(), EnergyHelperState::needsApproval(true));
    const auto* open = window->findChild<QPushButton*>(QStringLiteral("energy.pane.openSettings"));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(stateText(), L::string(QStringLiteral("energy.state.needsApproval")));
    for (QDialog* dialog : visible<QDialog>(QStringLiteral("energy.approval")))
        dialog->reject();
    window->activateWindow();
    screenshot(QStringLiteral("energy-pane-approval.png"));
}

TEST_F(EnergyPaneWindowTest, theStateLineShowsTheHoldingDaemon)
{
    startSystemd(QStringLiteral("enabled"));
    store(EnergySettings(LidPolicy::stayAwake, false, 20));
    startModule();
    showPane();
    const QString holding = L::string(QStringLiteral("energy.state.holding"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return stateText() == holding; }, kBound)) << stateText().toStdString();
    EXPECT_TRUE(visible<QMessageBox>(QStringLiteral("energy.consent")).isEmpty());
    EXPECT_EQ(qv::test::ourInhibitors(*logind), 1);
    screenshot(QStringLiteral("energy-pane-holding.png"));
}

}  // namespace
}  // namespace qv::energy
