#include <QCoreApplication>

#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QuorvelleCore/Satellites/SatelliteDockPresence.h"
#include "QuorvelleCore/System/DockPreferencesStoring.h"
#include "QuorvelleCore/System/FakeDockPinner.h"
#include "QuorvelleCore/System/SystemDockPinner.h"
#include "QvTestPaths.h"

using namespace qv;
using namespace qv::test;

namespace {

class MemoryDock final : public DockPreferencesStoring {
public:
    std::optional<QStringList> apps = QStringList{};
    int writes = 0;
    int restarts = 0;

    std::optional<QStringList> persistentApps() const override { return apps; }
    void setPersistentApps(const QStringList& a) override
    {
        apps = a;
        ++writes;
    }
    void restartDock() override { ++restarts; }
};

const QString kExplorer = QStringLiteral("app.quorvelle.explorer.desktop");

}  // namespace

TEST(SystemDockPinnerTest, PinsInstalledApplicationsOnce)
{
    auto dock = std::make_shared<MemoryDock>();
    std::optional<QString> installedAt = QStringLiteral("/opt/quorvelle/apps/Quorvelle Explorer");
    SystemDockPinner pinner(dock, [&](const SatelliteDescriptor&) { return installedAt; });
    dock->apps = QStringList{QStringLiteral("org.other.desktop")};

    pinner.pin(SatelliteDescriptor::explorer());
    EXPECT_EQ(dock->apps, (QStringList{QStringLiteral("org.other.desktop"), kExplorer}));
    EXPECT_EQ(dock->restarts, 1);
    pinner.pin(SatelliteDescriptor::explorer());
    EXPECT_EQ(dock->writes, 1);

    installedAt.reset();
    pinner.pin(SatelliteDescriptor::paint());  // not installed
    EXPECT_EQ(dock->writes, 1);

    // Unpinning removes every entry of the application, keeps the others in order, and works when the
    // application is no longer installed.
    dock->apps = QStringList{kExplorer, QStringLiteral("a.desktop"), kExplorer, QStringLiteral("b.desktop")};
    pinner.unpin(SatelliteDescriptor::explorer());
    EXPECT_EQ(dock->apps, (QStringList{QStringLiteral("a.desktop"), QStringLiteral("b.desktop")}));
    EXPECT_EQ(dock->restarts, 2);
    pinner.unpin(SatelliteDescriptor::explorer());
    EXPECT_EQ(dock->writes, 2);
    EXPECT_EQ(dock->restarts, 2);
}

TEST(SystemDockPinnerTest, UnreadableListIsNeverOverwritten)
{
    auto dock = std::make_shared<MemoryDock>();
    dock->apps.reset();
    SystemDockPinner pinner(dock,
                            [](const SatelliteDescriptor&) { return std::optional<QString>(QStringLiteral("/x")); });
    pinner.pin(SatelliteDescriptor::explorer());
    pinner.unpin(SatelliteDescriptor::explorer());
    EXPECT_EQ(dock->writes, 0);
    EXPECT_EQ(dock->restarts, 0);

    FakeDockPinner fake;
    fake.pin(SatelliteDescriptor::notes());
    fake.unpin(SatelliteDescriptor::paint());
    EXPECT_EQ(fake.calls, (QList<FakeDockPinner::Call>{
                              {FakeDockPinner::Call::Kind::pin, QStringLiteral("app.quorvelle.notes")},
                              {FakeDockPinner::Call::Kind::unpin, QStringLiteral("app.quorvelle.paint")}}));
}

TEST(SatelliteDockPresenceTest, PolicyAndQuitting)
{
    using P = SatelliteDockPresence::ActivationPolicy;
    EXPECT_EQ(SatelliteDockPresence::policy(true), P::regular);
    EXPECT_EQ(SatelliteDockPresence::policy(false), P::accessory);
    EXPECT_TRUE(SatelliteDockPresence::terminatesAfterLastWindow(false));
    EXPECT_FALSE(SatelliteDockPresence::terminatesAfterLastWindow(true));
    EXPECT_TRUE(SatelliteDockPresence::terminatesOnDockChange(false, false));
    EXPECT_FALSE(SatelliteDockPresence::terminatesOnDockChange(true, false));
    EXPECT_FALSE(SatelliteDockPresence::terminatesOnDockChange(false, true));

    auto& app = *QCoreApplication::instance();
    EXPECT_EQ(SatelliteDockPresence::current(app), P::regular);
    EXPECT_TRUE(SatelliteDockPresence::apply(false, app));
    EXPECT_FALSE(SatelliteDockPresence::apply(false, app));
    EXPECT_EQ(SatelliteDockPresence::current(app), P::accessory);
    EXPECT_TRUE(SatelliteDockPresence::apply(true, app));
}
