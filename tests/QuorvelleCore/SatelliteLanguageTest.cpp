#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "QuorvelleCore/Satellites/SatelliteLanguage.h"
#include "QuorvelleCore/Satellites/SatelliteRelaunchTracker.h"
#include "QuorvelleCore/Settings/UserDefaults.h"

using namespace qv;

TEST(SatelliteLanguageTest, WritesOrRemovesTheLanguageInFourDomains)
{
    QTemporaryDir folder;
    std::map<QString, std::shared_ptr<UserDefaults>> opened;
    const auto lookup = [&](const QString& domain) -> std::shared_ptr<UserDefaults> {
        if (domain == QLatin1String("app.quorvelle.notes"))
            return nullptr;  // an unavailable domain is skipped
        auto& d = opened[domain];
        if (!d)
            d = UserDefaults::open(domain, folder.path());
        return d;
    };
    const QStringList order{QStringLiteral("app.quorvelle.explorer"), QStringLiteral("app.quorvelle.notes"),
                            QStringLiteral("app.quorvelle.paint"), QStringLiteral("app.quorvelle.rerur")};
    EXPECT_EQ(SatelliteLanguage::domains(), order);

    const auto writes = SatelliteLanguage::apply(QStringLiteral("pt-BR"), lookup);
    ASSERT_EQ(writes.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(writes[i], (SatelliteLanguage::Write{order[i], QStringList{QStringLiteral("pt-BR")}}));
    }
    EXPECT_EQ(opened.at(QStringLiteral("app.quorvelle.paint"))->object(SatelliteLanguage::key),
              QJsonValue(QJsonArray{QStringLiteral("pt-BR")}));
    EXPECT_FALSE(opened.contains(QStringLiteral("app.quorvelle.notes")));

    for (const std::optional<QString>& none : {std::optional<QString>(), std::optional<QString>(QString())}) {
        const auto removed = SatelliteLanguage::apply(none, lookup);
        for (const auto& w : removed) {
            EXPECT_FALSE(w.languages);
        }
        EXPECT_FALSE(opened.at(QStringLiteral("app.quorvelle.rerur"))->object(SatelliteLanguage::key));
    }
}

TEST(SatelliteRelaunchTrackerTest, TracksUntilTerminatedCancelledOrExpired)
{
    SatelliteRelaunchTracker t;
    EXPECT_TRUE(t.isEmpty());
    t.track({42, QStringLiteral("/a"), QStringLiteral("A")});
    t.track({42, QStringLiteral("/b"), QStringLiteral("B")});
    EXPECT_TRUE(t.isTracking(42));
    EXPECT_FALSE(t.didTerminate(7));
    EXPECT_FALSE(t.expire(7));
    t.cancel(7);
    EXPECT_EQ(t.didTerminate(42), (SatelliteRelaunchTracker::Entry{42, QStringLiteral("/b"), QStringLiteral("B")}));
    EXPECT_TRUE(t.isEmpty());
    EXPECT_FALSE(t.isTracking(42));
    EXPECT_FALSE(t.expire(42));

    t.track({5, QStringLiteral("/c"), QStringLiteral("C")});
    t.cancel(5);
    EXPECT_TRUE(t.isEmpty());
}
