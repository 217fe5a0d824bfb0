// The phones module switched on and off in the running agent's settings window, as a user does: the built agent
// with a phone plugged that it cannot read (a umockdev testbed phone whose device node has no USB device behind it;
// the suite runs under umockdev-run, and the agent with it), its check boxes clicked through XTest, its window read
// through the accessibility bus, the notices through dbusmock's notification server.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Common/AgentJourney.h"
#include "Common/DbusMock.h"
#include "Common/LogCapture.h"
#include "Common/SessionDisplay.h"
#include "Common/UmockdevTestbed.h"
#include "Common/WaitUntil.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::phones::switchjourney {

using namespace std::chrono_literals;
using qv::test::Accessible;
using qv::test::AccessibleState;

const qv::test::UmockdevTestbed::Usb kPhone{
    "1-2", "18d1", "4ee1", "R58M12AB", "Pixel 8", {{"ffff00", "MTP"}, {"ff4201", "ADB Interface"}}, false, true};

class PhonesModuleSwitchJourney : public qv::test::AgentJourney {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        ASSERT_TRUE(umockdev_in_mock_environment()) << "the suite runs under umockdev-run";
        // As root (CI), the mounts of the phone's short-lived domain stay in a namespace of the test's own; it is
        // entered before any thread starts, and the agent inherits it.
        if (::geteuid() == 0) {
            ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
            ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
        }
        // A new testbed names itself in this process's environment, which the journey hands on to the agent.
        testbed = std::make_unique<qv::test::UmockdevTestbed>();
        // Not the first run (no onboarding), and no module on: the user switches the phones on.
        prepareJourney({});
        if (HasFatalFailure())
            return;
        QString problem;
        notifications = qv::test::DbusMock::startTemplate(QStringLiteral("notification_daemon"), &problem);
        ASSERT_TRUE(notifications) << problem.toStdString();
    }

    bool phonesEnabled() const { return moduleEnabled(u"phones"_qs); }
    qsizetype notices(const QString& method) const { return notifications->calls(method).size(); }

    std::unique_ptr<qv::test::UmockdevTestbed> testbed;
    std::unique_ptr<qv::test::DbusMock> notifications;
};

// A user with a phone plugged that the computer cannot read switches the phones on in the settings: at once a
// notice titled with the phone's name says why, and the phones page shows it. Switched off on that page, the notice
// goes and the setting is off; switched on again in the general page, the phone is heard again.
TEST_F(PhonesModuleSwitchJourney, switchingThePhonesOnAndOffTakesEffectAtOnce)
{
    testbed->add(kPhone);
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull()) << journey->describe();

    // The sidebar's rows are checkable buttons of the module's name too: the pages are told apart by where they are.
    const Accessible rows = sidebar(window);
    const Accessible pane = detail(window);
    ASSERT_FALSE(rows.isNull() || pane.isNull()) << journey->describe();
    const QString phones = L::text("module.phones.name");
    const Accessible generalPhones = journey->waitFor(pane, kCheckBox, phones);
    ASSERT_FALSE(generalPhones.isNull()) << journey->describe();
    ASSERT_FALSE(generalPhones.has(AccessibleState::checked));
    toggle(pane, phones);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(phonesEnabled());
    ASSERT_TRUE(qv::test::waitUntil([&] { return notices(u"Notify"_qs) == 1; }, 60s)) << journey->describe();
    const QVariantList notice = notifications->calls(u"Notify"_qs).at(0);
    EXPECT_EQ(notice.at(3).toString(), QStringLiteral("Pixel 8"));
    EXPECT_EQ(notice.at(4).toString(), L::text("phones.notice.unreadable"));

    // The phones page: its USB access row names the phone and why.
    const Accessible page = journey->waitFor(rows, kCheckBox, phones);
    ASSERT_TRUE(journey->waitFor([&] { return page.has(AccessibleState::sensitive); })) << journey->describe();
    journey->display().click(page.center());
    const QString why = L::text("phones.pane.volumes.unreadable")
                            .arg(QStringLiteral("Pixel 8"), L::text("phones.unreadable.unreadable"));
    ASSERT_FALSE(journey->waitFor(window, QStringLiteral("label"), why).isNull()) << journey->describe();
    ASSERT_FALSE(
        journey
            ->waitFor(window,
                      [](const Accessible& object) { return object.name() == L::text("phones.pane.state.unreadable"); })
            .isNull())
        << journey->describe();

    // Off on the page itself: the notice goes, the setting is off, the window is back on its general page.
    const Accessible pageSwitch = journey->waitFor(window, kCheckBox, L::text("prefs.general.moduleEnabled"));
    ASSERT_FALSE(pageSwitch.isNull()) << journey->describe();
    journey->display().click(pageSwitch.center());
    const Accessible generalAgain = journey->waitFor(pane, kCheckBox, phones);
    ASSERT_FALSE(generalAgain.isNull()) << journey->describe();
    ASSERT_TRUE(journey->waitFor([&] { return !generalAgain.has(AccessibleState::checked); })) << journey->describe();
    EXPECT_FALSE(phonesEnabled());
    EXPECT_TRUE(qv::test::waitUntil([&] { return notices(u"CloseNotification"_qs) == 1; }, 60s));

    // On again in the general page: heard again.
    toggle(pane, phones);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(phonesEnabled());
    EXPECT_TRUE(qv::test::waitUntil([&] { return notices(u"Notify"_qs) == 2; }, 60s));
    EXPECT_EQ(notifications->calls(u"Notify"_qs).value(1).value(3).toString(), QStringLiteral("Pixel 8"));
    EXPECT_TRUE(journey->isRunning());
}

}  // namespace qv::phones::switchjourney
