// The settings window following a language chosen in it or stored by another program: the built agent with its icon
// in a notification area, its settings opened from the icon's menu, the other language picked in the general page's
// language box through XTest or written by qvctl, and the window's title, its accessible name, the page's labels and
// the icon's menu read through the accessibility bus, in a session whose system locale speaks the language chosen.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/RecordCoding.h"
#include "QvTestPaths.h"
#include "TrayJourney.h"

namespace qv::agent::languagejourney {

using qv::test::Accessible;
using qv::test::LocaleJourneyCase;

class PreferencesLanguageJourney : public qv::test::TrayJourney,
                                   public ::testing::WithParamInterface<LocaleJourneyCase> {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        prepareJourney({}, GetParam().suiteLanguage());
        GetParam().apply(*journey);
    }

    /// The language the user picks: the one the suite does not speak yet.
    QString chosen() const { return GetParam().isPortuguese() ? QStringLiteral("en") : QStringLiteral("pt-BR"); }
    static QString text(const char* key, const QString& language)
    {
        return L::string(QString::fromLatin1(key), language);
    }
};

// Opened from the icon's menu in one language, the settings window is told the other in its general page: its title
// (as the window manager shows it and as the accessibility bus names it), the page's labels and the sidebar speak the
// new language at once, with the window still open, and so does the icon's menu when it opens next.
TEST_P(PreferencesLanguageJourney, theWindowAndTheMenuFollowTheLanguageChosen)
{
    const QString before = GetParam().suiteLanguage();
    const QString after = chosen();
    ASSERT_TRUE(startTray()) << "trayer is installed by scripts/deps";
    ASSERT_TRUE(journey->start(QV_AGENT_PATH)) << journey->problem().toStdString();
    const QRect icon = waitForIcon();
    ASSERT_FALSE(icon.isEmpty());

    // The settings, from the icon's menu.
    const auto entry = [](const QString& language) {
        return [prefix = text("menu.preferences", language)](const Accessible& o) {
            return o.role() == QStringLiteral("menu item") && o.name().startsWith(prefix);
        };
    };
    const Accessible menu = openMenu(icon, entry(before));
    ASSERT_FALSE(menu.isNull());
    journey->display().click(menu.find(entry(before)).center());
    const Accessible window = journey->waitForWindow(text("prefs.title", before));
    ASSERT_FALSE(window.isNull()) << journey->describe();
    const quint32 frame = journey->display().activeWindow();
    ASSERT_TRUE(journey->display().managedWindows(journey->pid()).contains(frame)) << journey->describe();
    journey->display().watch(frame);
    ASSERT_EQ(journey->display().textProperty(frame, "_NET_WM_NAME"), text("prefs.title", before));

    ASSERT_NO_FATAL_FAILURE(chooseLanguage(window, before, after));

    // The window, at once: its title where the window manager shows it and on the accessibility bus.
    const QString title = text("prefs.title", after);
    EXPECT_TRUE(journey->waitFor([&] { return window.name() == title; }))
        << "the window is named \"" << window.name().toStdString() << "\", want \"" << title.toStdString() << '"';
    EXPECT_TRUE(journey->waitFor([&] { return journey->display().textProperty(frame, "_NET_WM_NAME") == title; }))
        << "the window manager shows \"" << journey->display().textProperty(frame, "_NET_WM_NAME").toStdString() << '"';
    // The page's labels and the sidebar's rows.
    const QStringList want{text("prefs.general.language", after), text("prefs.general.language.note", after),
                           text("prefs.general.title", after), text("prefs.about.title", after)};
    const QStringList gone{text("prefs.general.language", before), text("prefs.general.language.note", before),
                           text("prefs.general.title", before), text("prefs.title", before)};
    QStringList shown;
    EXPECT_TRUE(journey->waitFor([&] {
        shown = qv::test::shownTexts(window);
        for (const QString& t : want)
            if (!shown.contains(t))
                return false;
        for (const QString& t : gone)
            if (shown.contains(t))
                return false;
        return true;
    })) << "want \""
        << want.join(QStringLiteral("\", \"")).toStdString() << "\" and none of \""
        << gone.join(QStringLiteral("\", \"")).toStdString() << "\" among\n"
        << shown.join(u'\n').toStdString();
    EXPECT_FALSE(window.find(QStringLiteral("combo box"), languageOption(after, after)).isNull())
        << window.describe().toStdString();

    // The icon itself: its tooltip, shown as the pointer rests on it, and the name of its menu (below).
    const QString description = text("menu.iconDescription", after);
    ASSERT_NE(description, text("menu.iconDescription", before)) << "the two languages describe the icon alike";
    recordEvents();
    journey->display().moveTo(icon.center());
    EXPECT_TRUE(journey->waitFor([&] { return shownToolTip() == description; }))
        << "the icon's tooltip reads \"" << shownToolTip().toStdString() << "\", want \"" << description.toStdString()
        << '"';
    journey->display().moveTo(window.center());

    // The icon's menu, opened again.
    const Accessible again = openMenu(icon, entry(after));
    ASSERT_FALSE(again.isNull());
    // Its general section's title, and no entry left in the language the user left.
    EXPECT_FALSE(
        again.find([&](const Accessible& o) { return o.name() == text("prefs.general.title", after); }).isNull())
        << again.describe().toStdString();
    EXPECT_TRUE(
        again.find([&](const Accessible& o) { return o.name().startsWith(text("menu.preferences", before)); }).isNull())
        << again.describe().toStdString();
    EXPECT_EQ(again.name(), description);
    ASSERT_TRUE(journey->display().keys(QStringLiteral("Escape")));
    EXPECT_TRUE(journey->isRunning());
}

// The other language, stored by another program of the suite (qvctl writing the suite's record, as a script may)
// while the agent runs with its settings window open from the icon's menu: the window's title and everything it
// shows, the icon's tooltip and its menu speak the new language, without anything done in the agent.
TEST_P(PreferencesLanguageJourney, theWindowAndTheMenuFollowALanguageAnotherProgramStores)
{
    const QString before = GetParam().suiteLanguage();
    const QString after = chosen();
    const LocaleJourneyCase changed{GetParam().system, GetParam().isPortuguese() ? "en" : "pt-BR"};
    ASSERT_TRUE(startTray()) << "trayer is installed by scripts/deps";
    ASSERT_TRUE(journey->start(QV_AGENT_PATH)) << journey->problem().toStdString();
    const QRect icon = waitForIcon();
    ASSERT_FALSE(icon.isEmpty());
    const auto entry = [](const QString& language) {
        return [prefix = text("menu.preferences", language)](const Accessible& o) {
            return o.role() == QStringLiteral("menu item") && o.name().startsWith(prefix);
        };
    };
    const Accessible first = openMenu(icon, entry(before));
    ASSERT_FALSE(first.isNull());
    journey->display().click(first.find(entry(before)).center());
    const Accessible window = journey->waitForWindow(text("prefs.title", before));
    ASSERT_FALSE(window.isNull()) << journey->describe();

    RerurPreferences stored = settings->load(RerurPreferences::key, RerurPreferences{});
    stored.language = after;
    QProcess qvctl;
    qvctl.setProcessEnvironment(journey->environment());
    qvctl.start(QVCTL_PATH, {QStringLiteral("prefs"), QStringLiteral("put"), RerurPreferences::key,
                             QString::fromUtf8(RecordCoding::encode(stored).value())});
    ASSERT_TRUE(qvctl.waitForFinished(int(qv::test::Journey::kBound.count())));
    ASSERT_EQ(qvctl.exitCode(), 0) << qvctl.readAllStandardError().toStdString();

    const QString title = text("prefs.title", after);
    EXPECT_TRUE(journey->waitFor([&] { return window.name() == title; }))
        << "the window is named \"" << window.name().toStdString() << "\", want \"" << title.toStdString() << '"';
    EXPECT_TRUE(qv::test::speaksOnly(*journey, window, changed, before));
    EXPECT_FALSE(journey->waitFor(window, QStringLiteral("combo box"), languageOption(after, after)).isNull())
        << window.describe().toStdString();

    const QString description = text("menu.iconDescription", after);
    recordEvents();
    journey->display().moveTo(icon.center());
    EXPECT_TRUE(journey->waitFor([&] { return shownToolTip() == description; }))
        << "the icon's tooltip reads \"" << shownToolTip().toStdString() << "\", want \"" << description.toStdString()
        << '"';
    journey->display().moveTo(window.center());
    const Accessible menu = openMenu(icon, entry(after));
    ASSERT_FALSE(menu.isNull());
    EXPECT_EQ(menu.name(), description);
    EXPECT_TRUE(qv::test::speaksOnly(*journey, menu, changed, before));
    ASSERT_TRUE(journey->display().keys(QStringLiteral("Escape")));
    // The agent kept the record as the other program stored it.
    EXPECT_EQ(settings->load(RerurPreferences::key, RerurPreferences{}).language, std::optional<QString>(after));
    EXPECT_TRUE(journey->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, PreferencesLanguageJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace qv::agent::languagejourney
