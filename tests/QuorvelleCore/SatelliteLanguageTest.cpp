#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/L.h"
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

// What a program reads from its own domain at launch leads its texts: after the preferred language, before the system's
// languages; a language without a table falls back as any other does.
TEST(SatelliteLanguageTest, DomainLanguagesLeadTheTexts)
{
    const auto restore = qScopeGuard([] {
        L::setPreferredLanguage(std::nullopt);
        L::setApplicationLanguages({});
    });
    struct Case {
        const char* name;
        std::optional<QJsonValue> stored;
        std::optional<QString> override;
        QStringList system;
        const char* table;
    };
    const Case cases[] = {
        {"the domain beats the system", QJsonArray{"en"}, std::nullopt, {"pt-BR"}, "en"},
        {"and the other way round", QJsonArray{"pt-BR"}, std::nullopt, {"en-US"}, "pt-BR"},
        {"a language without a table falls to the system", QJsonArray{"fr"}, std::nullopt, {"en-GB"}, "en"},
        {"then to pt-BR", QJsonArray{"fr"}, std::nullopt, {"de-DE"}, "pt-BR"},
        {"the domain's order is kept", QJsonArray{"fr", "en", "pt-BR"}, std::nullopt, {"pt-BR"}, "en"},
        {"entries that are no language are skipped", QJsonArray{3, "", "en"}, std::nullopt, {"pt-BR"}, "en"},
        {"no key leaves the system", std::nullopt, std::nullopt, {"en"}, "en"},
        {"a text instead of a list is ignored", QJsonValue("en"), std::nullopt, {"pt-BR"}, "pt-BR"},
        {"the suite's override still comes first", QJsonArray{"en"}, "pt-BR", {"en"}, "pt-BR"},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto defaults = UserDefaults::open(QStringLiteral("app.quorvelle.notes"), folder.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(defaults->setObject(c.stored, SatelliteLanguage::key));
        L::setApplicationLanguages(SatelliteLanguage::stored(*defaults));
        L::setPreferredLanguage(c.override);
        const auto table = L::resolvedTable(std::nullopt, L::bundle(), L::preferredLanguages(c.system));
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(QFileInfo(*table).completeBaseName(), QString::fromUtf8(c.table));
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
