#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ExplorerApp/StatusBarView.h"
#include "ExplorerCore/CommandCatalog.h"
#include "ManualRevealScheduler.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/RibbonFlatButton.h"

namespace {

using namespace std::chrono_literals;
using qv::explorer::StatusBarMode;
using qv::explorer::StatusSummary;
using qv::explorer::ViewMode;
using qv::explorerapp::StatusBarView;
using qv::explorerapp::test::ManualRevealScheduler;

class ExplorerStatusBarViewTest : public ::testing::Test {
protected:
    ManualRevealScheduler clock;
    StatusBarView bar{clock.scheduler()};
    const StatusSummary folder{12, 0, std::nullopt, 5'000'000'000};
    const StatusSummary selection{12, 3, 4096, 5'000'000'000};
};

TEST_F(ExplorerStatusBarViewTest, summariesShowAndAnEqualOneChangesNothing)
{
    EXPECT_EQ(bar.text(), QString());
    bar.updateSummary(folder);
    EXPECT_EQ(bar.text(), folder.text(QLocale()));
    bar.updateSummary(selection);
    EXPECT_EQ(bar.text(), selection.text(QLocale()));
    // Only applyLanguage renders an equal summary again.
    bar.showNote(QStringLiteral("x"));
    clock.advance(6s);
    EXPECT_EQ(bar.text(), selection.text(QLocale()));
}

TEST_F(ExplorerStatusBarViewTest, aNoteLastsSixSecondsAndTheLatestSummaryFollowsIt)
{
    bar.updateSummary(folder);
    bar.showNote(QStringLiteral("A lixeira já está vazia."));
    EXPECT_EQ(bar.text(), QStringLiteral("A lixeira já está vazia."));
    bar.updateSummary(selection);
    EXPECT_EQ(bar.text(), QStringLiteral("A lixeira já está vazia."));
    clock.advance(5999ms);
    EXPECT_TRUE(bar.note().has_value());
    clock.advance(1ms);
    EXPECT_FALSE(bar.note().has_value());
    EXPECT_EQ(bar.text(), selection.text(QLocale()));
}

TEST_F(ExplorerStatusBarViewTest, aSecondNoteGetsItsOwnSixSeconds)
{
    bar.updateSummary(folder);
    bar.showNote(QStringLiteral("primeira"));
    clock.advance(2s);
    bar.showNote(QStringLiteral("segunda"));
    clock.advance(4s);
    EXPECT_EQ(bar.text(), QStringLiteral("segunda"));
    clock.advance(2s);
    EXPECT_EQ(bar.text(), folder.text(QLocale()));
}

TEST_F(ExplorerStatusBarViewTest, aNoteBeforeAnySummaryStays)
{
    bar.showNote(QStringLiteral("3 itens ignorados"));
    clock.advance(10s);
    EXPECT_FALSE(bar.note().has_value());
    EXPECT_EQ(bar.text(), QStringLiteral("3 itens ignorados"));
}

TEST_F(ExplorerStatusBarViewTest, theModeButtonsFollowTheViewModeAndAskForTheirs)
{
    struct ModeCase {
        ViewMode mode;
        bool details;
        bool grid;
    };
    const ModeCase cases[] = {
        {ViewMode::details, true, false}, {ViewMode::list, false, false},   {ViewMode::tiles, false, true},
        {ViewMode::smallIcons, false, true}, {ViewMode::content, false, true}, {ViewMode::extraLargeIcons, false, true},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(qv::rawString(c.mode).toStdString());
        bar.updateViewMode(c.mode);
        EXPECT_EQ(bar.modeButton(StatusBarMode::details)->isOn(), c.details);
        EXPECT_EQ(bar.modeButton(StatusBarMode::grid)->isOn(), c.grid);
    }

    QSignalSpy asked(&bar, &StatusBarView::viewModeRequested);
    bar.updateViewMode(ViewMode::details);
    bar.modeButton(StatusBarMode::grid)->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].value<ViewMode>(), ViewMode::largeIcons);
    // The owner has not applied it yet: the marks stay on the mode held.
    EXPECT_TRUE(bar.modeButton(StatusBarMode::details)->isOn());
    EXPECT_FALSE(bar.modeButton(StatusBarMode::grid)->isOn());
    bar.updateViewMode(ViewMode::largeIcons);
    EXPECT_TRUE(bar.modeButton(StatusBarMode::grid)->isOn());

    const QString title = qv::L::string(
        qv::explorer::CommandCatalog::descriptor(qv::explorer::CommandID::viewDetails).titleKey);
    EXPECT_EQ(qv::rerurToolTip(bar.modeButton(StatusBarMode::details)), title);
    EXPECT_EQ(bar.modeButton(StatusBarMode::details)->accessibleName(), title);
}

TEST_F(ExplorerStatusBarViewTest, collapsingSetsTheHeightOnce)
{
    EXPECT_EQ(bar.maximumHeight(), StatusBarView::kHeight);
    bar.setCollapsed(true);
    EXPECT_EQ(bar.maximumHeight(), 0);
    bar.setCollapsed(true);
    EXPECT_TRUE(bar.isCollapsed());
    bar.setCollapsed(false);
    EXPECT_EQ(bar.maximumHeight(), StatusBarView::kHeight);
}

}  // namespace
