// The clipboard history's panel following a language chosen while it shows: the built agent with the clipboard
// module on, a copy in its history, its panel opened by the hot key through XTest, the other language picked in the
// settings window's language box, and every text the panel shows read through the accessibility bus, in a session
// whose system locale speaks the language chosen. Its search, a row's menu used with the pointer, and the rows the
// arrows reach as a screen reader hears of them, alike.
#include <gtest/gtest.h>

#include <QProcess>

#include "Common/AgentJourney.h"
#include "Common/JourneyFocus.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/PopupMenuWatch.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::clipboard::languagejourney {

using qv::test::Accessible;
using qv::test::AccessibleState;
using qv::test::LocaleJourneyCase;

class ClipboardPanelLanguageJourney : public qv::test::AgentJourney,
                                      public ::testing::WithParamInterface<LocaleJourneyCase> {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        // This process reads the agent's texts in the suite's language too.
        L::setPreferredLanguage(GetParam().suiteLanguage());
        prepareJourney({QStringLiteral("clipboard")}, GetParam().suiteLanguage());
        if (HasFatalFailure())
            return;
        GetParam().apply(*journey);
    }
    void TearDown() override
    {
        for (QProcess* owner : {&m_owner, &m_nextOwner})
            if (owner->state() != QProcess::NotRunning) {
                owner->kill();
                owner->waitForFinished(5000);
            }
    }

    static QString text(const char* key, const QString& language)
    {
        return L::string(QString::fromLatin1(key), language);
    }

    /// A copy by a program without a window; true once it holds the clipboard. `owner` is the program's process,
    /// one that runs no other yet (the one that held the clipboard before leaves when another takes it).
    bool copy(const QString& content, QProcess* owner = nullptr)
    {
        QProcess& program = owner ? *owner : m_owner;
        program.start(CLIPOWNER_PATH, {QStringLiteral("--text"), content, QStringLiteral("--no-map")});
        while (!program.canReadLine()) {
            if (!program.waitForReadyRead(int(qv::test::Journey::kBound.count())))
                return false;
        }
        return program.readLine().startsWith("owner ");
    }

    QProcess m_owner;
    QProcess m_nextOwner;
};

// Opened by its hot key in one language, the panel is told the other in the settings window while it shows: its
// title, its close button, its query field, its rows (their kind, where they came from and when) and every other
// text it shows speak the new language at once, with the panel still open.
TEST_P(ClipboardPanelLanguageJourney, thePanelFollowsTheLanguageChosen)
{
    const LocaleJourneyCase& c = GetParam();
    const LocaleJourneyCase changed{c.system, c.isPortuguese() ? "en" : "pt-BR"};
    const QString before = c.suiteLanguage();
    const QString after = changed.suiteLanguage();
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());

    ASSERT_TRUE(copy(QStringLiteral("uma cópia · a copy"))) << journey->describe();
    ASSERT_TRUE(journey->display().keys(QStringLiteral("ctrl+alt+v")));
    const Accessible panel = journey->waitForPanel(text("clipboard.panel.title", before));
    ASSERT_FALSE(panel.isNull()) << journey->describe();
    // The copy's row, once the history has it.
    const Accessible row = journey->waitFor(panel, [](const Accessible& a) {
        return a.role() == QStringLiteral("list item") && a.name().contains(QStringLiteral("a copy"));
    });
    ASSERT_FALSE(row.isNull()) << panel.describe().toStdString();
    ASSERT_TRUE(qv::test::speaksOnly(*journey, panel, c, after)) << "the panel did not open in the suite's language";

    // The other language, picked in the settings window's language box (a click gives the panel's keys back, the
    // panel staying).
    chooseLanguage(window, before, after);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(journey->waitFor([&] { return window.name() == text("prefs.title", after); })) << journey->describe();

    // The panel, still shown, in the new language, and named in it.
    ASSERT_TRUE(panel.has(AccessibleState::showing)) << journey->describe();
    EXPECT_TRUE(journey->waitFor([&] { return panel.name() == text("clipboard.panel.title", after); }))
        << panel.describe().toStdString();
    EXPECT_TRUE(qv::test::speaksOnly(*journey, panel, changed, before));
    EXPECT_TRUE(journey->isRunning());
}

// A copy in the history and a search that matches none of it: the panel says, in the suite's language, that nothing
// matches the search, not that nothing was copied; the search cleared, the copy is listed again.
TEST_P(ClipboardPanelLanguageJourney, aSearchThatMatchesNothingIsNotAnEmptyHistory)
{
    const QString language = GetParam().suiteLanguage();
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    ASSERT_TRUE(copy(QStringLiteral("uma cópia · a copy"))) << journey->describe();
    ASSERT_TRUE(journey->display().keys(QStringLiteral("ctrl+alt+v")));
    const Accessible panel = journey->waitForPanel(text("clipboard.panel.title", language));
    ASSERT_FALSE(panel.isNull()) << journey->describe();
    const auto isRow = [](const Accessible& a) {
        return a.role() == QStringLiteral("list item") && a.name().contains(QStringLiteral("a copy"))
               && a.has(AccessibleState::showing);
    };
    ASSERT_FALSE(journey->waitFor(panel, isRow).isNull()) << panel.describe().toStdString();

    ASSERT_TRUE(journey->display().type(QStringLiteral("zqxw")));
    const QString nothingMatches = text("clipboard.panel.noMatch", language);
    const auto says = [&](const QString& words) {
        return !panel
                    .find([&](const Accessible& a) {
                        return a.role() == QStringLiteral("label") && a.name() == words
                               && a.has(AccessibleState::showing);
                    })
                    .isNull();
    };
    EXPECT_TRUE(journey->waitFor([&] { return says(nothingMatches); })) << panel.describe().toStdString();
    EXPECT_FALSE(says(text("clipboard.panel.empty", language))) << panel.describe().toStdString();
    EXPECT_TRUE(panel.find(isRow).isNull());

    for (int typed = 0; typed < 4; ++typed)
        ASSERT_TRUE(journey->display().keys(QStringLiteral("BackSpace")));
    EXPECT_FALSE(journey->waitFor(panel, isRow).isNull()) << panel.describe().toStdString();
    EXPECT_FALSE(says(nothingMatches));
    EXPECT_TRUE(journey->isRunning());
}

// A row's menu reaches past the bottom of a short panel: its entry chosen there is a press on the panel's own menu,
// not on another window, so the panel keeps its keys and what the user types next goes on into its search.
TEST_P(ClipboardPanelLanguageJourney, anEntryChosenWhereTheRowMenuReachesPastThePanelLeavesItTheKeys)
{
    const QString language = GetParam().suiteLanguage();
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    ASSERT_TRUE(copy(QStringLiteral("uma cópia · a copy"))) << journey->describe();
    // The panel opens at the pointer: near the top of the screen, so that the menu has room below it, wherever an
    // earlier test left the pointer.
    journey->display().moveTo(QPoint(200, 100));
    ASSERT_TRUE(journey->display().keys(QStringLiteral("ctrl+alt+v")));
    const Accessible panel = journey->waitForPanel(text("clipboard.panel.title", language));
    ASSERT_FALSE(panel.isNull()) << journey->describe();
    const auto row = [&] {
        return panel.find([](const Accessible& a) {
            return a.role() == QStringLiteral("list item") && a.name().contains(QStringLiteral("a copy"))
                   && a.has(AccessibleState::showing);
        });
    };
    ASSERT_TRUE(journey->waitFor([&] { return !row().isNull(); })) << panel.describe().toStdString();
    const QRect shown = row().extents();
    const qv::test::PopupMenuWatch menus(*journey);
    journey->display().click(QPoint(shown.center().x(), shown.bottom() - 2), 3);

    // The menu's entry to pin the copy, below the panel.
    const QString pin = text("clipboard.action.pin", language);
    Accessible entry;
    ASSERT_TRUE(journey->waitFor([&] {
        const Accessible menu = menus.shown();
        entry = menu.isNull() ? Accessible() : menu.find(QStringLiteral("menu item"), pin);
        return !entry.isNull();
    })) << journey->describe();
    ASSERT_FALSE(panel.extents().contains(entry.extents().center()))
        << "the entry lies on the panel: " << panel.describe().toStdString();
    journey->display().click(entry.extents().center());
    const QString pinned = text("clipboard.panel.pinned", language);
    ASSERT_TRUE(journey->waitFor([&] { return !row().isNull() && row().name().contains(pinned); }))
        << panel.describe().toStdString();

    // Typed on, into the panel's search, the panel still shown.
    ASSERT_TRUE(journey->display().type(QStringLiteral("cop")));
    const Accessible field = journey->waitFor(panel, QStringLiteral("text"), text("clipboard.panel.filter", language));
    ASSERT_FALSE(field.isNull()) << panel.describe().toStdString();
    EXPECT_TRUE(journey->waitFor([&] { return field.text() == QStringLiteral("cop"); }))
        << "the search reads \"" << field.text().toStdString() << '"';
    EXPECT_TRUE(panel.has(AccessibleState::showing));
    EXPECT_TRUE(journey->isRunning());
}

// Two copies listed and the arrows pressed in the panel's search, which keeps the keyboard: each row they reach is
// told on the bus as the one that has the keyboard, named by its kind and text in the suite's language, so that a
// screen reader says it.
TEST_P(ClipboardPanelLanguageJourney, theRowsTheArrowsReachAreAnnounced)
{
    const QString language = GetParam().suiteLanguage();
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    ASSERT_TRUE(copy(QStringLiteral("primeira cópia · first copy"))) << journey->describe();
    qv::test::FocusedObjects focused(*journey);
    ASSERT_TRUE(journey->display().keys(QStringLiteral("ctrl+alt+v")));
    const Accessible panel = journey->waitForPanel(text("clipboard.panel.title", language));
    ASSERT_FALSE(panel.isNull()) << journey->describe();
    const auto isRow = [](const Accessible& a, const QString& words) {
        return a.role() == QStringLiteral("list item") && a.name().contains(words);
    };
    const QString first = QStringLiteral("first copy");
    const QString second = QStringLiteral("second copy");
    ASSERT_FALSE(journey->waitFor(panel, [&](const Accessible& a) { return isRow(a, first); }).isNull())
        << panel.describe().toStdString();
    // The second copy made while the panel shows, once the history holds the first.
    ASSERT_TRUE(copy(QStringLiteral("segunda cópia · second copy"), &m_nextOwner)) << journey->describe();
    ASSERT_FALSE(journey->waitFor(panel, [&](const Accessible& a) { return isRow(a, second); }).isNull())
        << panel.describe().toStdString();

    // The newest first, the first copy kept chosen as the second came: Up reaches the second, Down the first again.
    const QString kind = text("clipboard.kind.text", language);
    struct Step {
        const char* key;
        const QString& reaches;
    };
    for (const Step& step : {Step{"Up", second}, Step{"Down", first}}) {
        // The query field keeps the keyboard and reads focused throughout: the row told after the press is looked for.
        const quint64 since = focused.told();
        ASSERT_TRUE(journey->display().keys(QString::fromLatin1(step.key)));
        Accessible reached;
        (void)journey->waitFor([&] {
            reached = focused.focusedNow([&](const Accessible& a) { return isRow(a, step.reaches); }, since);
            return !reached.isNull();
        });
        ASSERT_FALSE(reached.isNull()) << step.key << ": the bus told of no row\n" << journey->describe();
        EXPECT_TRUE(reached.name().startsWith(kind)) << reached.name().toStdString();
        EXPECT_TRUE(reached.has(AccessibleState::selected)) << reached.name().toStdString();
    }
    EXPECT_TRUE(panel.has(AccessibleState::showing));
    EXPECT_TRUE(journey->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, ClipboardPanelLanguageJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace qv::clipboard::languagejourney
