#pragma once

// What the explorer's journeys share: the built explorer started on a folder, its window, and an item of its details
// list chosen with the pointer.

#include <gtest/gtest.h>

#include <QFile>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "QvTestPaths.h"

namespace qv::explorerapp::test {

class ExplorerJourney : public ::testing::Test {
protected:
    void SetUp() override { QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed()); }

    /// Starts the explorer at `folder` and waits for its window, titled `title`.
    void open(const QString& folder, const QString& title)
    {
        ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
        window = journey.waitForWindow(title);
        ASSERT_FALSE(window.isNull()) << journey.describe();
    }

    /// The details list's row (its name cell) of the item named `name`, once listed; null after the bound.
    qv::test::Accessible listed(const QString& name)
    {
        const qv::test::Accessible listing =
            journey.waitFor(window, [](const qv::test::Accessible& a) { return a.name() == u"explorer.list.table"; });
        return journey.waitFor(listing, QStringLiteral("tree item"), name);
    }

    /// A small text file named `name` in the home folder, the explorer opened there and the file's row clicked
    /// until it is selected.
    void selectNewFile(const QString& name)
    {
        {
            QFile file(journey.home() + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("texto\n");
        }
        open(journey.home(), QStringLiteral("home"));
        if (::testing::Test::HasFatalFailure())
            return;
        const qv::test::Accessible row = listed(name);
        ASSERT_FALSE(row.isNull()) << journey.describe();
        journey.display().click(row.center());
        ASSERT_TRUE(journey.waitFor([&] { return row.has(qv::test::AccessibleState::selected); }))
            << journey.describe();
    }

    qv::test::Journey journey;
    qv::test::Accessible window;
};

}  // namespace qv::explorerapp::test
