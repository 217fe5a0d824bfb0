// The phones page of the running agent's settings window following a language chosen in the window: the built agent
// with the phones on and a phone plugged that it cannot read (a umockdev testbed phone; the suite runs under
// umockdev-run, and the agent with it), the page opened from the sidebar, the other language picked in the general
// page's language box through XTest, the page opened again and everything it shows read through the accessibility
// bus, in a session whose system locale speaks the language chosen.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Common/AgentJourney.h"
#include "Common/DbusMock.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "Common/UmockdevTestbed.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::phones::languagejourney {

using qv::test::Accessible;
using qv::test::AccessibleState;
using qv::test::LocaleJourneyCase;

const qv::test::UmockdevTestbed::Usb kPhone{
    "1-2", "18d1", "4ee1", "R58M12AB", "Pixel 8", {{"ffff00", "MTP"}, {"ff4201", "ADB Interface"}}, false, true};

class PhonesPageLanguageJourney : public qv::test::AgentJourney,
                                  public ::testing::WithParamInterface<LocaleJourneyCase> {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        ASSERT_TRUE(umockdev_in_mock_environment()) << "the suite runs under umockdev-run";
        // As root (CI), the mounts of the phone's short-lived domain stay in a namespace of the test's own.
        if (::geteuid() == 0) {
            ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
            ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
        }
        testbed = std::make_unique<qv::test::UmockdevTestbed>();
        // This process finds the settings window by its title in the suite's language.
        L::setPreferredLanguage(GetParam().suiteLanguage());
        prepareJourney({QStringLiteral("phones")}, GetParam().suiteLanguage());
        if (HasFatalFailure())
            return;
        GetParam().apply(*journey);
        QString problem;
        notifications = qv::test::DbusMock::startTemplate(QStringLiteral("notification_daemon"), &problem);
        ASSERT_TRUE(notifications) << problem.toStdString();
    }

    static QString text(const char* key, const QString& language)
    {
        return L::string(QString::fromLatin1(key), language);
    }

    /// The sidebar's row of that name clicked, once it can be; its page is then the one shown.
    void openPage(const Accessible& window, const QString& row)
    {
        const Accessible button = journey->waitFor(sidebar(window), kCheckBox, row);
        ASSERT_FALSE(button.isNull()) << journey->describe();
        ASSERT_TRUE(journey->waitFor([&] { return button.has(AccessibleState::sensitive); })) << journey->describe();
        journey->display().click(button.center());
        ASSERT_TRUE(journey->waitFor([&] {
            const Accessible shown = sidebar(window).find(kCheckBox, row);
            return !shown.isNull() && shown.has(AccessibleState::checked);
        })) << journey->describe();
    }

    /// The phones page's line that names the plugged phone and why it cannot be read, in `language`.
    Accessible unreadableLine(const Accessible& window, const QString& language)
    {
        const QString why =
            text("phones.pane.volumes.unreadable", language)
                .arg(QStringLiteral("Pixel 8"), text("phones.unreadable.unreadable", language));
        return journey->waitFor(window, QStringLiteral("label"), why);
    }

    std::unique_ptr<qv::test::UmockdevTestbed> testbed;
    std::unique_ptr<qv::test::DbusMock> notifications;
};

// The phones page, read once in the suite's language with the unreadable phone on it, is opened again after the user
// chose the other language on the general page: its title, its rows, their states and notes, the phone's line and its
// switch speak the new language, and nothing is left in the one the user left.
TEST_P(PhonesPageLanguageJourney, thePhonesPageSpeaksTheLanguageChosen)
{
    const QString before = GetParam().suiteLanguage();
    const LocaleJourneyCase changed{GetParam().system, GetParam().isPortuguese() ? "en" : "pt-BR"};
    const QString after = changed.suiteLanguage();
    testbed->add(kPhone);
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull()) << journey->describe();

    ASSERT_NO_FATAL_FAILURE(openPage(window, text("module.phones.name", before)));
    ASSERT_FALSE(unreadableLine(window, before).isNull()) << journey->describe();
    ASSERT_TRUE(qv::test::speaksOnly(*journey, detail(window), GetParam(), after))
        << "the page did not open in the suite's language";

    ASSERT_NO_FATAL_FAILURE(openPage(window, text("prefs.general.title", before)));
    ASSERT_NO_FATAL_FAILURE(chooseLanguage(window, before, after));
    ASSERT_TRUE(journey->waitFor([&] { return window.name() == text("prefs.title", after); })) << journey->describe();

    ASSERT_NO_FATAL_FAILURE(openPage(window, text("module.phones.name", after)));
    EXPECT_FALSE(unreadableLine(window, after).isNull()) << journey->describe();
    EXPECT_FALSE(journey->waitFor(detail(window), kCheckBox, text("prefs.general.moduleEnabled", after)).isNull())
        << journey->describe();
    EXPECT_TRUE(qv::test::speaksOnly(*journey, detail(window), changed, before));
    EXPECT_TRUE(journey->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, PhonesPageLanguageJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace qv::phones::languagejourney
