// The layout strip as a screen reader meets it: the built agent with snapping on and a window of another program; the
// strip opened over it by its shortcut through XTest and read through the accessibility bus. It was one unnamed
// picture there: now a list of the layouts offered, each item named as the preferences name it, in the suite's
// language, the one under the pointer selected.
#include <gtest/gtest.h>

#include "Common/AgentJourney.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"
#include "Snap/Layout.h"

namespace qv::snap::layoutstripjourney {

using qv::test::Accessible;
using qv::test::AccessibleState;
using qv::test::LocaleJourneyCase;

class LayoutStripJourney : public qv::test::AgentJourney, public ::testing::WithParamInterface<LocaleJourneyCase> {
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

/// The names of the layouts a fresh installation offers, in their order, in the suite's language.
QStringList offeredNames()
{
    QStringList names;
    for (const QString& id : Layout::defaultEnabledIDs())
        for (const Layout& layout : Layout::factoryCatalog())
            if (layout.id == id)
                names.append(L::string(layout.nameKey));
    return names;
}

TEST_P(LayoutStripJourney, theStripIsAListOfNamedLayoutsWithTheOneUnderThePointerSelected)
{
    const Accessible preferences = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(preferences.isNull());
    windows.open(*journey, QString::fromUtf8("Orçamento"));
    ASSERT_FALSE(HasFatalFailure());
    // The shortcut acts on the window that has the focus: the new window's, once the window manager gave it.
    ASSERT_TRUE(journey->waitFor([&] {
        return journey->display().managedWindows(windows.lastPid()).contains(journey->display().activeWindow());
    })) << journey->describe();

    // Away from where the strip opens, which follows the pointer as soon as it shows.
    journey->display().moveTo(QPoint(1400, 860));
    ASSERT_TRUE(journey->display().keys(QStringLiteral("ctrl+alt+space")));
    const Accessible panel = journey->waitForPanel(L::text("snap.panel.title"));
    ASSERT_FALSE(panel.isNull()) << journey->describe();
    const Accessible strip = journey->waitFor(panel, QStringLiteral("list"), L::text("snap.panel.strip"));
    ASSERT_FALSE(strip.isNull()) << panel.describe().toStdString();

    const QStringList expected = offeredNames();
    ASSERT_GE(expected.size(), 2);
    QList<Accessible> items;
    for (const Accessible& child : strip.children())
        if (child.role() == u"list item")
            items.append(child);
    QStringList names;
    for (const Accessible& item : std::as_const(items))
        names.append(item.name());
    ASSERT_EQ(names, expected) << strip.describe().toStdString();
    // Left to right as they show, each on the strip.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QRect place = items[i].extents();
        EXPECT_TRUE(strip.extents().contains(place)) << names[i].toStdString();
        if (i > 0)
            EXPECT_GT(place.left(), items[i - 1].extents().right()) << names[i].toStdString();
    }
    EXPECT_EQ(shownLeftToRight(strip, QStringLiteral("list item")), expected);

    // The first is the chosen one as the strip opens; the pointer over another chooses that one.
    EXPECT_TRUE(items[0].has(AccessibleState::selected)) << strip.describe().toStdString();
    for (const qsizetype chosen : {qsizetype(1), items.size() - 1}) {
        journey->display().moveTo(items[chosen].center());
        EXPECT_TRUE(journey->waitFor([&] {
            for (qsizetype i = 0; i < items.size(); ++i)
                if (items[i].has(AccessibleState::selected) != (i == chosen))
                    return false;
            return true;
        })) << "want \""
            << names[chosen].toStdString() << "\" alone selected\n"
            << strip.describe().toStdString();
    }

    ASSERT_TRUE(journey->display().keys(QStringLiteral("Escape")));
    EXPECT_TRUE(journey->waitFor([&] { return !panel.has(AccessibleState::showing); })) << journey->describe();
    EXPECT_TRUE(journey->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, LayoutStripJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace qv::snap::layoutstripjourney
