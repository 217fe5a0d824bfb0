#include <gtest/gtest.h>

#include <QUrl>

#include "NotesCore/NotesLaunchRestore.h"
#include "NotesCore/NotesWindowLayout.h"
#include "NotesCore/OpenRequestPolicy.h"

using namespace qv;
using namespace qv::notes;

namespace {

const WallClock::time_point kSaved = *fromReferenceSeconds(820000000.0);

NotesWindowLayout::Tab tab(qint64 key, QRectF frame, bool selected, std::optional<QString> file = std::nullopt)
{
    return {QUuid::createUuid(), std::move(file), frame, key, selected};
}

SatelliteWindowSession::Window entry(std::optional<QUuid> id, std::optional<QRectF> frame, bool selected)
{
    SatelliteWindowSession::Window w;
    w.id = id;
    w.frame = frame;
    w.isSelected = selected;
    return w;
}

}  // namespace

TEST(NotesWindowLayoutTest, SessionFromTabs)
{
    const QRectF a(0, 0, 800, 600), b(100, 50, 640, 480), c(5, 5, 300, 200);
    const QList<NotesWindowLayout::Tab> tabs{tab(7, a, false, QStringLiteral("/home/u/a b.txt")), tab(7, b, true),
                                             tab(3, c, false), tab(7, a, true), tab(3, b, false)};
    const SatelliteWindowSession s = NotesWindowLayout::session(tabs, kSaved);
    EXPECT_EQ(s.savedAt, kSaved);
    ASSERT_EQ(s.windows.size(), 5);
    const qint64 groups[] = {0, 0, 1, 0, 1};
    const QRectF frames[] = {b, b, c, b, c};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.windows[i].group, groups[i]);
        EXPECT_EQ(s.windows[i].frame, frames[i]);
        EXPECT_EQ(s.windows[i].isSelected, tabs[i].isSelected);
        EXPECT_EQ(s.windows[i].id, tabs[i].draftID);
    }
    EXPECT_EQ(s.windows[0].url, QUrl::fromLocalFile(QStringLiteral("/home/u/a b.txt")));
    EXPECT_EQ(s.windows[1].url, std::nullopt);

    const SatelliteWindowSession empty = NotesWindowLayout::session({}, kSaved);
    EXPECT_TRUE(empty.windows.isEmpty());
    EXPECT_EQ(empty.savedAt, kSaved);
}

TEST(NotesWindowLayoutTest, Placement)
{
    const QRectF a(0, 0, 800, 600), b(10, 10, 500, 400);
    const QUuid first = QUuid::createUuid(), second = QUuid::createUuid(), third = QUuid::createUuid();
    SatelliteWindowSession s;
    s.windows = {entry(first, std::nullopt, true), entry(second, a, false), entry(std::nullopt, b, true),
                 entry(first, b, false)};
    using P = NotesWindowLayout::Placement;
    EXPECT_EQ(NotesWindowLayout::placement({first, second}, std::nullopt), P{});
    EXPECT_EQ(NotesWindowLayout::placement({}, s), P{});
    EXPECT_EQ(NotesWindowLayout::placement({third}, s), P{});
    EXPECT_EQ(NotesWindowLayout::placement({first, second}, s), (P{a, first}));
    EXPECT_EQ(NotesWindowLayout::placement({second}, s), (P{a, std::nullopt}));

    s.windows.append(entry(third, b, true));
    EXPECT_EQ(NotesWindowLayout::placement({second, third}, s), (P{b, third}));
}

TEST(NotesLaunchRestoreTest, Decisions)
{
    using namespace NotesLaunchRestore;
    SatelliteWindowSession session;
    session.savedAt = kSaved;
    const auto fresh = StartupBehavior::startFresh;
    const auto restore = StartupBehavior::restoreSession;
    EXPECT_EQ(decide(session, true, true, restore), Decision(OpenQueuedFiles{}));
    EXPECT_EQ(decide(std::nullopt, true, false, fresh), Decision(Ordinary{std::nullopt}));
    EXPECT_EQ(decide(session, true, false, fresh), Decision(RerurRelaunch{session}));
    EXPECT_EQ(decide(session, false, false, fresh), Decision(Ordinary{std::nullopt}));
    EXPECT_EQ(decide(session, false, false, restore), Decision(Ordinary{session}));
    EXPECT_EQ(decide(std::nullopt, false, false, restore), Decision(Ordinary{std::nullopt}));
}

TEST(OpenRequestPolicyTest, Decisions)
{
    using OpenRequestPolicy::Decision;
    const QString a = QStringLiteral("/docs/a.txt");
    const QString b = QStringLiteral("/docs/b.txt");
    EXPECT_EQ(OpenRequestPolicy::decide(a, {a}, {a}), Decision::bringToFront);
    EXPECT_EQ(OpenRequestPolicy::decide(a, {b}, {a}), Decision::alreadyOpening);
    EXPECT_EQ(OpenRequestPolicy::decide(a, {b}, {b}), Decision::read);
    EXPECT_EQ(OpenRequestPolicy::decide(QStringLiteral("/docs/./a.txt"), {a}, {}), Decision::read);
}
