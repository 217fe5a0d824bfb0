#include <QCoreApplication>
#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Bus/PhoneCatalogRefresh.h"
#include "QuorvelleCore/Bus/PreferencesRequest.h"
#include "QuorvelleCore/Bus/ShowGeneralPreferencesAction.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "SettingsTestSupport.h"

namespace {

using qv::PreferencesChanged;
using qv::PreferencesRequest;

TEST(RerurNotificationsTest, AnnouncedKeys)
{
    struct Case {
        const char* name;
        std::optional<QJsonObject> userInfo;
        QStringList keys;
    };
    const Case cases[] = {
        {"empty strings dropped",
         QJsonObject{{QStringLiteral("keys"), QJsonArray{QStringLiteral("snap"), QString(), QStringLiteral("rerur")}}},
         {QStringLiteral("snap"), QStringLiteral("rerur")}},
        {"a single string", QJsonObject{{QStringLiteral("keys"), QStringLiteral("snap")}}, {}},
        {"not all strings", QJsonObject{{QStringLiteral("keys"), QJsonArray{QStringLiteral("snap"), 1}}}, {}},
        {"no keys", QJsonObject{}, {}},
        {"no user information", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PreferencesChanged::keys(c.userInfo), c.keys);
    }
}

TEST(RerurNotificationsTest, RequestedPane)
{
    EXPECT_EQ(PreferencesRequest::pane(QJsonObject{{QStringLiteral("pane"), QStringLiteral("notes")}}),
              QStringLiteral("notes"));
    EXPECT_EQ(PreferencesRequest::pane(QJsonObject{{QStringLiteral("pane"), QString()}}), std::nullopt);
    EXPECT_EQ(PreferencesRequest::pane(QJsonObject{{QStringLiteral("pane"), 3}}), std::nullopt);
    EXPECT_EQ(PreferencesRequest::pane(std::nullopt), std::nullopt);
}

TEST(RerurNotificationsTest, LaunchFailureMapping)
{
    using Failure = PreferencesRequest::Failure;
    const QString path = QStringLiteral("/opt/quorvelle/bin/quorvelle");
    EXPECT_EQ(PreferencesRequest::failure(std::nullopt, std::nullopt), Failure(PreferencesRequest::RerurNotFound{}));
    EXPECT_EQ(PreferencesRequest::failure(std::nullopt, QStringLiteral("e")),
              Failure(PreferencesRequest::RerurNotFound{}));
    EXPECT_EQ(PreferencesRequest::failure(path, QStringLiteral("e")), Failure(PreferencesRequest::LaunchFailed{path}));
    EXPECT_EQ(PreferencesRequest::failure(path, std::nullopt), std::nullopt);
}

TEST(RerurNotificationsTest, OnlyTheSharedDefaultsBroadcast)
{
    qv::test::PrivateFolders folders;
    qv::InMemoryStore memory;
    EXPECT_FALSE(memory.isSharedAcrossProcesses());
    EXPECT_FALSE(memory.observeWrites(QCoreApplication::instance(), [] {}).isActive());
    const auto defaults = qv::UserDefaults::open(qv::UserDefaults::rerurDomain);
    EXPECT_TRUE(defaults->isSharedAcrossProcesses());
    EXPECT_TRUE(defaults->observeWrites(QCoreApplication::instance(), [] {}).isActive());
}

TEST(RerurNotificationsTest, PhoneCatalogRefreshIsABareName)
{
    qv::LocalNotificationCenter center;
    int refreshes = 0;
    auto observation = qv::PhoneCatalogRefresh::observe(center, QCoreApplication::instance(), [&] { ++refreshes; });
    EXPECT_TRUE(qv::PhoneCatalogRefresh::post(center));
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes == 1; }, 5000));
    EXPECT_EQ(center.posted().first(),
              std::make_pair(QStringLiteral("app.quorvelle.phones.refresh-catalog"), QString()));

    int shown = 0;
    qv::ShowGeneralPreferencesAction{}();  // does nothing by default
    qv::ShowGeneralPreferencesAction{[&] { ++shown; }}();
    EXPECT_EQ(shown, 1);
}

}  // namespace
