// The agent's settings in a session whose system locale speaks one language and the suite another: the clipboard
// history's page writes its numbers, sizes, percentages and counts as the suite's language writes them, the window
// previews' page its delay, and the paint program's page the bounds of its numbers.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "Common/Journey.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::agent {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;
using qv::test::LocaleJourneyCase;

class AgentLocaleJourney : public ::testing::TestWithParam<LocaleJourneyCase> {
protected:
    /// The agent started with the suite's language and `modules` on, not for the first time, its settings brought
    /// forward by a second start and the page of the module named `nameKey` chosen; null after a failure.
    Accessible openModulePage(qv::test::Journey& journey, const char* modules, const char* nameKey)
    {
        const LocaleJourneyCase& c = GetParam();
        const auto text = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };
        c.apply(journey);
        if (!SessionKeychain::rotate()
            || !c.storeSuiteLanguage(journey, QVCTL_PATH,
                                     QStringLiteral(R"("enabledModuleIDs":[%1])").arg(QLatin1String(modules)))) {
            ADD_FAILURE() << "the suite's settings were not stored";
            return {};
        }
        if (!journey.start(QV_AGENT_PATH)) {
            ADD_FAILURE() << journey.problem().toStdString();
            return {};
        }
        // Started again, the agent brings its settings forward.
        const qv::test::ProcessResult again = qv::test::runProgram(QV_AGENT_PATH, {}, journey.environment());
        if (again.exitCode != 0) {
            ADD_FAILURE() << again.err.toStdString();
            return {};
        }
        const Accessible window = journey.waitForWindow(text("prefs.title"));
        const Accessible sidebar = journey.waitFor(window, QStringLiteral("filler"), text("prefs.sidebar"));
        const Accessible row = journey.waitFor(sidebar, QStringLiteral("check box"), text(nameKey));
        if (row.isNull() || !journey.waitFor([&] { return row.has(AccessibleState::sensitive); })) {
            ADD_FAILURE() << journey.describe();
            return {};
        }
        journey.display().click(row.center());
        return window;
    }
};

// A user whose system speaks one language chose the other for the suite, with the clipboard history on, and opens
// the settings: the history's memory share ("12,5 %"), the size it stands for and its count of items are written
// as the suite's language writes them.
TEST_P(AgentLocaleJourney, theClipboardPageSpeaksTheSuitesLanguage)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const QLocale shown = c.suiteLocale();

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    // The clipboard history's page: its memory share, the size it gives and the count of what it holds.
    const Accessible window = openModulePage(journey, R"("clipboard")", "module.clipboard.name");
    ASSERT_FALSE(window.isNull());
    const QString decimal = QRegularExpression::escape(shown.decimalPoint());
    const QRegularExpression share(QStringLiteral(R"(^\d+%1\d % · )").arg(decimal));
    // What it holds: nothing, or what the session's clipboard held when the agent started.
    QStringList counts;
    for (qint64 n = 0; n <= 3; ++n)
        counts.append(QRegularExpression::escape(
            L::count(QStringLiteral("clipboard.prefs.usage"), n, shown).section(QStringLiteral("%2"), 0, 0)));
    // A history of a few bytes in bytes.
    const QRegularExpression usage(
        QStringLiteral(R"(^(%1)\d+(%2\d)? (bytes?|KB|MB|GB)$)").arg(counts.join(u'|'), decimal));
    QStringList texts;
    const auto showsBoth = [&] {
        texts = qv::test::shownTexts(window);
        bool shares = false;
        bool counts = false;
        for (const QString& t : texts) {
            shares = shares || share.match(t).hasMatch();
            counts = counts || usage.match(t).hasMatch();
        }
        return shares && counts;
    };
    EXPECT_TRUE(journey.waitFor(showsBoth))
        << "want \"" << share.pattern().toStdString() << "\" and \"" << usage.pattern().toStdString() << "\" among\n"
        << texts.join(u'\n').toStdString();
    const QStringList foreign = qv::test::foreignlyFormatted(c, texts);
    EXPECT_TRUE(foreign.isEmpty()) << foreign.join(QStringLiteral(" | ")).toStdString();

    EXPECT_TRUE(journey.isRunning());
}

// The same user with the window previews on opens their page: the delay before a preview opens is written as the
// suite's language writes numbers ("0,3 s" or "0.3 s").
TEST_P(AgentLocaleJourney, theDockPreviewsPageSpeaksTheSuitesLanguage)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const QLocale shown = c.suiteLocale();
    const auto text = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const Accessible window = openModulePage(journey, R"("dock")", "dock.name");
    ASSERT_FALSE(window.isNull());
    // The delay a new user has.
    const QString want = text("dock.pane.openDwellValue").arg(shown.toString(0.3));
    ASSERT_NE(want, text("dock.pane.openDwellValue").arg(c.systemLocale().toString(0.3)));
    QStringList texts;
    EXPECT_TRUE(journey.waitFor([&] {
        texts = qv::test::shownTexts(window);
        return texts.contains(want);
    })) << "want \""
        << want.toStdString() << "\" among\n"
        << texts.join(u'\n').toStdString();
    const QStringList foreign = qv::test::foreignlyFormatted(c, texts);
    EXPECT_TRUE(foreign.isEmpty()) << foreign.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(journey.isRunning());
}

// The same user with the paint program on opens its page: the bounds of a new picture's size are written as the
// suite's language writes them ("de 1 a 20.000" or "from 1 to 20,000").
TEST_P(AgentLocaleJourney, thePaintPageSpeaksTheSuitesLanguage)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const QLocale shown = c.suiteLocale();
    const auto text = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };

    // With paint on, the agent installs it: as root into the /opt the journey gives it.
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const Accessible window = openModulePage(journey, R"("paint")", "module.paint.name");
    ASSERT_FALSE(window.isNull());
    const QString want = text("paint.pane.newSize.note").arg(shown.toString(1), shown.toString(20000));
    ASSERT_NE(want,
              text("paint.pane.newSize.note").arg(c.systemLocale().toString(1), c.systemLocale().toString(20000)));
    QStringList texts;
    EXPECT_TRUE(journey.waitFor([&] {
        texts = qv::test::shownTexts(window);
        return texts.contains(want);
    })) << "want \""
        << want.toStdString() << "\" among\n"
        << texts.join(u'\n').toStdString();
    const QStringList foreign = qv::test::foreignlyFormatted(c, texts);
    EXPECT_TRUE(foreign.isEmpty()) << foreign.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(journey.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, AgentLocaleJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace
}  // namespace qv::agent
