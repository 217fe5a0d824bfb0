#include <gtest/gtest.h>

#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"

using namespace qv;
using namespace std::chrono;

namespace {

using Window = SatelliteWindowSession::Window;

const WallClock::time_point kNow = *fromReferenceSeconds(800000000.0);

SatelliteWindowSession sampleSession(WallClock::time_point savedAt)
{
    return SatelliteWindowSession{{Window{QUrl(QStringLiteral("file:///home/u/a%20b.txt")), QRectF(10, 20.5, 800, 600),
                                          0, true, QUuid(QStringLiteral("{6f1c2b1e-8a45-4a77-9c51-1b2f5c0e9d11}"))},
                                   Window{std::nullopt, std::nullopt, 1, false, std::nullopt}},
                                  savedAt};
}

}  // namespace

TEST(SatelliteWindowSessionTest, RoundTripsAndOmitsAbsentMembers)
{
    InMemoryStore store;
    const auto session = sampleSession(kNow);
    session.save(store);
    const QByteArray bytes = *store.data(SatelliteWindowSession::defaultsKey);
    EXPECT_TRUE(bytes.contains("\"id\":\"6F1C2B1E-8A45-4A77-9C51-1B2F5C0E9D11\"")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\"frame\":[[10,20.5],[800,600]]")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("null")) << bytes.constData();
    EXPECT_EQ(SatelliteWindowSession::take(store, kNow), session);
}

TEST(SatelliteWindowSessionTest, FreshnessDecidesOnlyForRestoreLaunches)
{
    const QStringList restore{QStringLiteral("quorvelle-paint"), SatelliteWindowSession::restoreArgument};
    struct Case {
        const char* name;
        QStringList arguments;
        duration<double> age;  // now - savedAt
        bool ordinaryLaunchUse;
        bool returned;
    };
    const Case cases[] = {
        {"600 s old", restore, seconds(600), false, true},
        {"600.5 s old", restore, milliseconds(600500), false, false},
        {"60 s ahead", restore, seconds(-60), false, true},
        {"61 s ahead", restore, seconds(-61), false, false},
        {"ordinary launch, fresh", {}, seconds(1), false, false},
        {"ordinary launch use, a week old", {}, hours(24 * 7), true, true},
        {"prefix is not the argument", {SatelliteWindowSession::restoreArgument + u'x'}, seconds(1), false, false},
        {"case differs", {QStringLiteral("--QV-RESTORE-WINDOWS")}, seconds(1), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryStore store;
        const auto saved = sampleSession(kNow - duration_cast<WallClock::duration>(c.age));
        saved.save(store);
        const auto got = SatelliteWindowSession::forLaunch(c.arguments, store, kNow, c.ordinaryLaunchUse);
        EXPECT_EQ(got.has_value(), c.returned);
        if (got) {
            EXPECT_EQ(*got, saved);
        }
        EXPECT_FALSE(store.data(SatelliteWindowSession::defaultsKey)) << "the session is used at most once";
    }
}

TEST(SatelliteWindowSessionTest, UnreadableDocumentsAreRemovedAndGiveNothing)
{
    struct Case {
        const char* name;
        const char* json;
        bool readable;
    };
    const Case cases[] = {
        {"minimal", R"({"windows":[{"group":0,"isSelected":true}],"savedAt":800000000})", true},
        {"null url, no frame", R"({"windows":[{"url":null,"group":0,"isSelected":false}],"savedAt":800000000})", true},
        {"no isSelected", R"({"windows":[{"group":0}],"savedAt":800000000})", false},
        {"bad url", R"({"windows":[{"url":"http://[::1","group":0,"isSelected":true}],"savedAt":800000000})", false},
        {"group not integer", R"({"windows":[{"group":0.5,"isSelected":true}],"savedAt":800000000})", false},
        {"frame malformed", R"({"windows":[{"frame":[1,2],"group":0,"isSelected":true}],"savedAt":800000000})", false},
        {"no savedAt", R"({"windows":[]})", false},
        {"not json", "{", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryStore store;
        ASSERT_TRUE(store.set(QByteArray(c.json), SatelliteWindowSession::defaultsKey));
        const auto got = SatelliteWindowSession::take(store, kNow);
        EXPECT_EQ(got.has_value(), c.readable);
        if (got) {
            EXPECT_FALSE(got->windows.first().url);
            EXPECT_FALSE(got->windows.first().frame);
        }
        EXPECT_FALSE(store.data(SatelliteWindowSession::defaultsKey));
    }
}

TEST(SatelliteWindowSessionTest, UnencodableSessionKeepsTheStoredOne)
{
    InMemoryStore store;
    sampleSession(kNow).save(store);
    auto broken = sampleSession(kNow);
    broken.windows[0].frame = QRectF(0, 0, std::numeric_limits<double>::infinity(), 1);
    broken.save(store);
    EXPECT_EQ(SatelliteWindowSession::take(store, kNow), sampleSession(kNow));
}

// Dates no time point holds read as no session, whatever the launch; ages between far dates do not wrap.
TEST(SatelliteWindowSessionTest, DatesOutsideATimePointGiveNothing)
{
    struct Case {
        const char* name;
        const char* savedAt;
    };
    const Case cases[] = {{"1e12 s", "1e12"}, {"1e300 s", "1e300"}, {"-1e300 s", "-1e300"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryStore store;
        ASSERT_TRUE(store.set(QByteArray(R"({"windows":[{"group":0,"isSelected":true}],"savedAt":)") + c.savedAt + '}',
                              SatelliteWindowSession::defaultsKey));
        EXPECT_FALSE(SatelliteWindowSession::forLaunch({}, store, kNow, true));
        EXPECT_FALSE(store.data(SatelliteWindowSession::defaultsKey));
    }

    constexpr auto earliest = WallClock::time_point::min();
    constexpr auto latest = WallClock::time_point::max();
    struct AgeCase {
        const char* name;
        WallClock::time_point savedAt;
        WallClock::time_point now;
        bool fresh;
    };
    const AgeCase ages[] = {
        {"saved at the earliest, now the latest", earliest + seconds(30), latest, false},
        {"saved at the latest, now the earliest", latest - seconds(300), earliest, false},
        {"both at the latest", latest - seconds(300), latest, true},
        {"both at the earliest", earliest, earliest + seconds(600), true},
    };
    for (const auto& c : ages) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SatelliteWindowSession::isFresh(c.savedAt, c.now), c.fresh);
    }
}

TEST(SatelliteWindowSessionTest, GroupsInOrderOfFirstEntry)
{
    SatelliteWindowSession s;
    for (const qint64 g : {3, 1, 3, 0})
        s.windows.append(
            Window{QUrl(QStringLiteral("file:///%1").arg(s.windows.size())), std::nullopt, g, false, std::nullopt});
    const auto groups = s.groups();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0], (QList<Window>{s.windows[0], s.windows[2]}));
    EXPECT_EQ(groups[1], QList<Window>{s.windows[1]});
    EXPECT_EQ(groups[2], QList<Window>{s.windows[3]});
    EXPECT_TRUE(SatelliteWindowSession{}.groups().isEmpty());
}
