// The agent's window panels following a language chosen in its settings: the built agent with the window switcher and
// snapping on, two windows of another program to switch between, a panel opened by its shortcut through XTest and
// closed, the other language picked in the settings window (whose sidebar and detail column are named in each
// language in turn), the panel opened again and everything it shows read through the accessibility bus, in a session
// whose system locale speaks the language chosen.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "Common/AgentJourney.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::agent::panellanguagejourney {

using qv::test::Accessible;
using qv::test::AccessibleState;
using qv::test::LocaleJourneyCase;

class PanelLanguageJourney : public qv::test::AgentJourney, public ::testing::WithParamInterface<LocaleJourneyCase> {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        prepareJourney({QStringLiteral("switcher"), QStringLiteral("snap")}, GetParam().suiteLanguage());
        if (HasFatalFailure())
            return;
        GetParam().apply(*journey);
    }

    /// What the user changes to: the language the suite does not speak yet.
    LocaleJourneyCase changed() const
    {
        return LocaleJourneyCase{GetParam().system, GetParam().isPortuguese() ? "en" : "pt-BR"};
    }
    static QString text(const char* key, const QString& language)
    {
        return L::string(QString::fromLatin1(key), language);
    }

    /// The panel gone from the screen.
    bool waitUntilHidden(const Accessible& panel)
    {
        return journey->waitFor([&] { return !panel.has(AccessibleState::showing); });
    }

    /// The agent started with its settings window shown, two windows of another program open, and the settings
    /// window brought forward again; null after a failure.
    Accessible startWithWindows()
    {
        if (!journey->start(QV_AGENT_PATH)) {
            ADD_FAILURE() << journey->problem().toStdString();
            return {};
        }
        for (const char* title : {"Primeira", "Segunda"}) {
            windows.open(*journey, QString::fromLatin1(title));
            if (HasFatalFailure())
                return {};
        }
        m_agent = QV_AGENT_PATH;
        return bringPreferences();
    }

    /// The settings window, brought forward by starting the agent again.
    Accessible bringPreferences()
    {
        QProcess again;
        again.setProcessEnvironment(journey->environment());
        again.start(m_agent, {});
        if (!again.waitForFinished(int(qv::test::Journey::kBound.count()))) {
            ADD_FAILURE() << "the second start of the agent did not end";
            return {};
        }
        const QString title = text("prefs.title", m_language.isEmpty() ? GetParam().suiteLanguage() : m_language);
        const Accessible window = journey->waitForWindow(title);
        if (window.isNull())
            ADD_FAILURE() << journey->describe();
        return window;
    }

    /// The other language chosen in the settings window, once its title says so; its sidebar and detail column are
    /// read by their names in the language left, then in the one chosen.
    void changeLanguage(const Accessible& window)
    {
        const QString before = GetParam().suiteLanguage();
        const QString after = changed().suiteLanguage();
        ASSERT_NO_FATAL_FAILURE(expectRegionsNamedIn(window, before));
        ASSERT_NO_FATAL_FAILURE(chooseLanguage(window, before, after));
        m_language = after;
        ASSERT_TRUE(journey->waitFor([&] { return window.name() == text("prefs.title", after); }))
            << journey->describe();
        ASSERT_NO_FATAL_FAILURE(expectRegionsNamedIn(window, after));
    }
    void expectRegionsNamedIn(const Accessible& window, const QString& language)
    {
        EXPECT_FALSE(journey->waitFor(window, QStringLiteral("filler"), text("prefs.sidebar", language)).isNull())
            << language.toStdString() << '\n'
            << journey->describe();
        EXPECT_FALSE(journey->waitFor(window, QStringLiteral("layered pane"), text("prefs.detail", language)).isNull())
            << language.toStdString() << '\n'
            << journey->describe();
    }

    qv::test::OtherProgramWindows windows{TESTWIN_PATH};

private:
    QString m_agent;
    QString m_language;
};

// The switcher's panel, opened once in one language while Super is held and dismissed with Escape, opens again after
// the user chose the other language: nothing it shows (its grid's name, its cells' buttons) is left in the language
// the user left.
TEST_P(PanelLanguageJourney, theSwitcherPanelSpeaksTheLanguageChosen)
{
    const QString before = GetParam().suiteLanguage();
    const Accessible preferences = startWithWindows();
    ASSERT_FALSE(preferences.isNull());

    // Found by its name in the language it should speak: it answers to no other.
    const auto openSwitcher = [&](const QString& shown) {
        EXPECT_TRUE(journey->display().holdKey(QStringLiteral("super")));
        EXPECT_TRUE(journey->display().keys(QStringLiteral("Tab")));
        return journey->waitForPanel(text("switcher.panel.title", shown));
    };
    const auto closeSwitcher = [&](const Accessible& panel) {
        EXPECT_TRUE(journey->display().keys(QStringLiteral("Escape")));
        EXPECT_TRUE(journey->display().letGoKey(QStringLiteral("super")));
        EXPECT_TRUE(waitUntilHidden(panel)) << journey->describe();
    };

    // Once in the suite's language, so that the panel is made before the change.
    const Accessible first = openSwitcher(before);
    ASSERT_FALSE(first.isNull()) << journey->describe();
    EXPECT_FALSE(first.find([&](const Accessible& a) { return a.name() == text("thumbnail.grid", before); }).isNull())
        << first.describe().toStdString();
    closeSwitcher(first);

    const Accessible window = bringPreferences();
    ASSERT_FALSE(window.isNull());
    ASSERT_NO_FATAL_FAILURE(changeLanguage(window));

    const Accessible again = openSwitcher(changed().suiteLanguage());
    ASSERT_FALSE(again.isNull()) << journey->describe();
    EXPECT_FALSE(journey
                     ->waitFor(again,
                               [&](const Accessible& a) {
                                   return a.name() == text("thumbnail.grid", changed().suiteLanguage());
                               })
                     .isNull())
        << again.describe().toStdString();
    EXPECT_TRUE(qv::test::speaksOnly(*journey, again, changed(), before));
    closeSwitcher(again);
    EXPECT_TRUE(journey->isRunning());
}

// The layout strip, opened once over the settings window by its shortcut and closed by its button, opens again after
// the user chose the other language: its close button (named and with its tooltip) speaks the new language.
TEST_P(PanelLanguageJourney, theLayoutPanelSpeaksTheLanguageChosen)
{
    const QString before = GetParam().suiteLanguage();
    const Accessible preferences = startWithWindows();
    ASSERT_FALSE(preferences.isNull());

    const auto openStrip = [&](const QString& shown) {
        EXPECT_TRUE(journey->display().keys(QStringLiteral("ctrl+alt+space")));
        return journey->waitForPanel(text("snap.panel.title", shown));
    };
    // Closed by its own button, as a user closes it.
    const auto closeStrip = [&](const Accessible& panel, const QString& language) {
        const Accessible cancel = panel.find(QStringLiteral("push button"), text("snap.panel.cancel", language));
        ASSERT_FALSE(cancel.isNull()) << panel.describe().toStdString();
        journey->display().click(cancel.center());
        EXPECT_TRUE(waitUntilHidden(panel)) << journey->describe();
    };

    const Accessible first = openStrip(before);
    ASSERT_FALSE(first.isNull()) << journey->describe();
    ASSERT_NO_FATAL_FAILURE(closeStrip(first, before));

    const Accessible window = bringPreferences();
    ASSERT_FALSE(window.isNull());
    ASSERT_NO_FATAL_FAILURE(changeLanguage(window));

    const Accessible again = openStrip(changed().suiteLanguage());
    ASSERT_FALSE(again.isNull()) << journey->describe();
    EXPECT_FALSE(
        journey->waitFor(again, QStringLiteral("push button"), text("snap.panel.cancel", changed().suiteLanguage()))
            .isNull())
        << again.describe().toStdString();
    EXPECT_TRUE(qv::test::speaksOnly(*journey, again, changed(), before));
    ASSERT_NO_FATAL_FAILURE(closeStrip(again, changed().suiteLanguage()));
    EXPECT_TRUE(journey->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, PanelLanguageJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace qv::agent::panellanguagejourney
