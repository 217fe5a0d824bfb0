// Snap assist as a user meets it: the built agent with snapping on and two windows of another program; the front one
// snapped to the left half by its shortcut through XTest, the offer over the right half read through the
// accessibility bus, and the other window picked from it with a click. The offer's title stood over a grid of one
// cell, as wide as that cell, and showed cut at both ends ("e a window for thi") in either language.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

#include "Common/AgentJourney.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::snap::snapassistjourney {

using qv::test::Accessible;
using qv::test::AccessibleState;
using qv::test::LocaleJourneyCase;

class SnapAssistJourney : public qv::test::AgentJourney, public ::testing::WithParamInterface<LocaleJourneyCase> {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        L::setPreferredLanguage(GetParam().suiteLanguage());
        prepareJourney({QStringLiteral("snap")}, GetParam().suiteLanguage());
        if (HasFatalFailure())
            return;
        GetParam().apply(*journey);
    }

    qv::test::OtherProgramWindows windows{TESTWIN_PATH};
};

TEST_P(SnapAssistJourney, theOfferShowsItsTitleWholeAndAPickEndsIt)
{
    const Accessible preferences = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(preferences.isNull());
    // The second opens over the first and takes the focus: it is the one snapped.
    for (const char* title : {"Notas da reunião", "Orçamento"}) {
        windows.open(*journey, QString::fromUtf8(title));
        ASSERT_FALSE(HasFatalFailure());
    }

    // The shortcut acts on the window that has the focus: the new window's, once the window manager gave it.
    ASSERT_TRUE(journey->waitFor([&] {
        return journey->display().managedWindows(windows.lastPid()).contains(journey->display().activeWindow());
    })) << journey->describe();
    ASSERT_TRUE(journey->display().keys(QStringLiteral("ctrl+alt+Left")));
    const Accessible panel = journey->waitForPanel(L::text("snap.assist"));
    ASSERT_FALSE(panel.isNull()) << journey->describe();
    const QString title = L::text("snap.assist.title");
    const Accessible label = journey->waitFor(panel, QStringLiteral("label"), title);
    ASSERT_FALSE(label.isNull()) << panel.describe().toStdString();

    // The panel's title font: 13 points, demi-bold.
    QFont font = QApplication::font("QLabel");
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
    const int needed = QFontMetrics(font).horizontalAdvance(title);
    const QRect shown = label.extents();
    EXPECT_GE(shown.width(), needed) << panel.describe().toStdString();
    EXPECT_TRUE(panel.extents().contains(shown)) << panel.describe().toStdString();

    // The one window offered, picked by a click on its cell: the offer ends.
    const Accessible grid = journey->waitFor(panel, [](const Accessible& a) { return a.role() == u"list"; });
    ASSERT_FALSE(grid.isNull()) << panel.describe().toStdString();
    journey->display().click(grid.extents().center());
    EXPECT_TRUE(journey->waitFor([&] { return !panel.has(AccessibleState::showing); })) << journey->describe();
    EXPECT_TRUE(journey->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, SnapAssistJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace qv::snap::snapassistjourney
