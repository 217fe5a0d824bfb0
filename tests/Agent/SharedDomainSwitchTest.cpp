// Modules another program switches in the shared domain, taken up by the running agent through the same switch the
// settings window uses: the module's own user calls, its hot keys, the start failure that takes it out of the set, the
// hot-key text; and the agent's writes that come back start nothing again.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJsonValue>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Agent/AppModel.h"
#include "AgentFixture.h"
#include "AgentWaits.h"
#include "Common/PrivateFolders.h"
#include "QuorvelleCore/FakeModule.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleCore/PrivateSessionBus.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "WindowKit/ManualDelayScheduler.h"

namespace qv::test {
namespace {

const HotkeyBinding kPaste{KeyCode::v, {ModifierCombo::control, ModifierCombo::option}};
const QString kClipboard = QStringLiteral("clipboard");
const QString kSnap = QStringLiteral("snap");
const QString kEnergy = QStringLiteral("energy");

class SharedDomainSwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs widgets";
        // Announcements signed with a key of this test's own, on a bus of its own.
        ASSERT_TRUE(SessionKeychain::rotate());
        QString problem;
        ASSERT_TRUE(startPrivateSessionBus(&problem)) << problem.toStdString();
        domain = UserDefaults::open(UserDefaults::rerurDomain, config.filePath(QStringLiteral("quorvelle")));
        ASSERT_TRUE(domain->isPersistent());
        f.settingsStore = domain;
        f.sharedDomainScheduler = pacing;
        other = RerurSettings::settingsStore(domain);
        clipboard->claims = {HotkeyClaim(kClipboard, QStringLiteral("open"), kPaste)};
        snap->claims = {HotkeyClaim(kSnap, QStringLiteral("left"), HotkeyBinding{KeyCode::left, {ModifierCombo::control}})};
        energy->failStart = SuiteError{kEnergy, 3, QStringLiteral("no helper")};
    }
    void TearDown() override { L::setPreferredLanguage(std::nullopt); }

    agent::AppDelegate& launch(const std::set<QString>& enabled)
    {
        RerurPreferences record;
        record.language = QStringLiteral("en");
        record.enabledModuleIDs = enabled;
        EXPECT_TRUE(other->save(record, RerurPreferences::key));
        auto& delegate = f.build({moduleFactory(kClipboard, clipboard), moduleFactory(kSnap, snap),
                                  moduleFactory(kEnergy, energy)});
        delegate.applicationDidFinishLaunching();
        f.log->clear();
        return delegate;
    }
    /// Another program stores the set, as qvctl does: the record read afresh, only the set changed.
    void otherProgramSwitches(const std::set<QString>& enabled)
    {
        RerurPreferences record = other->load(RerurPreferences::key, RerurPreferences{});
        record.enabledModuleIDs = enabled;
        ASSERT_TRUE(other->save(record, RerurPreferences::key));
    }
    std::set<QString> stored() const
    {
        return other->load(RerurPreferences::key, RerurPreferences{}).enabledModuleIDs;
    }
    /// Every observation of what was stored so far, and of a sentinel after it, has come back, and the looks it
    /// asked for are over.
    void takeUp()
    {
        int sentinels = 0;
        auto heard = other->observeSharedDomain([&] { ++sentinels; });
        ASSERT_TRUE(other->saveJson(QJsonValue(++m_sentinel), QStringLiteral("test.sentinel")));
        ASSERT_TRUE(waitFor([&] { return sentinels >= 2; }));
        pacing->advance(std::chrono::seconds(10));
    }

    PrivateFolders folders;
    QTemporaryDir config;
    std::shared_ptr<UserDefaults> domain;
    std::unique_ptr<SettingsStore> other;
    std::shared_ptr<windowkit::ManualDelayScheduler> pacing = std::make_shared<windowkit::ManualDelayScheduler>();
    AgentFixture f;
    std::shared_ptr<FakeModule> clipboard = std::make_shared<FakeModule>(kClipboard, f.log);
    std::shared_ptr<FakeModule> snap = std::make_shared<FakeModule>(kSnap, f.log);
    std::shared_ptr<FakeModule> energy = std::make_shared<FakeModule>(kEnergy, f.log);

private:
    int m_sentinel = 0;
};

TEST_F(SharedDomainSwitchTest, AModuleSwitchedOnAndOffElsewhereStartsAndStopsAsTheUsersSwitchDoes)
{
    auto& delegate = launch({kSnap});
    ASSERT_TRUE(snap->running);
    delegate.model().setHotkeyError(QStringLiteral("an old text"));

    otherProgramSwitches({kSnap, kClipboard});
    takeUp();
    ASSERT_TRUE(clipboard->running);
    EXPECT_EQ(*f.log, (QStringList{QStringLiteral("clipboard.userEnabled"), QStringLiteral("clipboard.start")}));
    EXPECT_EQ(f.hotkeys->registeredClaims().size(), 2);
    EXPECT_EQ(delegate.model().hotkeyError(), std::nullopt);
    EXPECT_TRUE(delegate.model().preferences().enabledModuleIDs.contains(kClipboard));

    otherProgramSwitches({kClipboard});
    takeUp();
    ASSERT_FALSE(snap->running);
    EXPECT_EQ(f.log->mid(2), (QStringList{QStringLiteral("snap.userDisabled"), QStringLiteral("snap.stop")}));
    ASSERT_EQ(f.hotkeys->registeredClaims().size(), 1);
    EXPECT_EQ(f.hotkeys->registeredClaims().first().ownerID, kClipboard);

    // The agent's own writes, which come back to it, switch nothing more.
    takeUp();
    EXPECT_EQ(f.log->size(), 4) << f.log->join(u' ').toStdString();
    EXPECT_EQ(stored(), std::set<QString>{kClipboard});
    EXPECT_EQ(delegate.model().preferences().enabledModuleIDs, std::set<QString>{kClipboard});
}

// A module that cannot start, switched on elsewhere: the registry's error, the set without it stored back, the module
// stopped, as when the user's switch fails; and no second try at each write that follows.
TEST_F(SharedDomainSwitchTest, AStartThatFailsIsReportedAndLeavesTheSetOnce)
{
    auto& delegate = launch({kSnap});
    QSignalSpy errors(&delegate.registry(), &ModuleRegistry::errorOccurred);

    otherProgramSwitches({kSnap, kEnergy});
    takeUp();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.first().first().toString(), kEnergy);
    EXPECT_FALSE(energy->running);
    takeUp();
    EXPECT_EQ(stored(), std::set<QString>{kSnap});
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(f.log->count(QStringLiteral("energy.userEnabled")), 1);
}

// Stopped at termination, the modules stay in the stored set, and a change stored afterwards starts none of them.
TEST_F(SharedDomainSwitchTest, NothingStartsAfterTheStop)
{
    auto& delegate = launch({kSnap});
    delegate.terminate();
    ASSERT_FALSE(snap->running);
    otherProgramSwitches({kSnap, kClipboard});
    takeUp();
    EXPECT_FALSE(clipboard->running);
    EXPECT_FALSE(snap->running);
}

}  // namespace
}  // namespace qv::test
