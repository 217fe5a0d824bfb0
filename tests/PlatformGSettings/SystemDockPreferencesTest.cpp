#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "GSettingsFixture.h"
#include "QuorvelleCore/BundleFixture.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QvTestPaths.h"

using namespace qv;
using namespace qv::test;

namespace {

const QString kExplorer = QStringLiteral("app.quorvelle.explorer.desktop");

}  // namespace

// Through the shell's own favourites key in a private GSettings world.
TEST(SystemDockPreferencesTest, ShellFavourites)
{
    const QString shell = QStringLiteral(R"(<schema id="org.gnome.shell" path="/org/gnome/shell/">
  <key name="favorite-apps" type="as"><default>['org.gnome.Nautilus.desktop']</default></key></schema>)");
    QTemporaryDir dir;
    const auto l = locationsIn(dir.path());
    makeBundle(l.userPath(SatelliteDescriptor::explorer()));
    const QString locations =
        QString::fromUtf8(json::toBytes(QJsonObject{{QStringLiteral("embeddedRoot"), l.embeddedRoot},
                                                    {QStringLiteral("systemRoot"), l.systemRoot},
                                                    {QStringLiteral("userRoot"), l.userRoot},
                                                    {QStringLiteral("applicationsFolder"), l.applicationsFolder}}));
    const QString qvctl = QVCTL_PATH;
    const auto dock = [&](const GSettingsWorld& w, const QString& action, const QString& app) {
        return w.run(qvctl, {QStringLiteral("dock"), action, app, locations});
    };

    GSettingsWorld world;
    world.create(shell);
    dock(world, QStringLiteral("pin"), QStringLiteral("explorer"));
    dock(world, QStringLiteral("pin"), QStringLiteral("explorer"));
    dock(world, QStringLiteral("pin"), QStringLiteral("paint"));  // not installed
    EXPECT_EQ(world.run(qvctl, {QStringLiteral("dock"), QStringLiteral("list")}).out,
              QStringLiteral("org.gnome.Nautilus.desktop\n") + kExplorer);
    dock(world, QStringLiteral("unpin"), QStringLiteral("explorer"));
    EXPECT_EQ(
        world.gsettings({QStringLiteral("get"), QStringLiteral("org.gnome.shell"), QStringLiteral("favorite-apps")})
            .out,
        QStringLiteral("['org.gnome.Nautilus.desktop']"));

    // A key of another type cannot be read as a list: nothing is written.
    GSettingsWorld odd;
    odd.create(QStringLiteral(R"(<schema id="org.gnome.shell" path="/org/gnome/shell/">
  <key name="favorite-apps" type="s"><default>'x'</default></key></schema>)"));
    EXPECT_EQ(odd.run(qvctl, {QStringLiteral("dock"), QStringLiteral("list")}).out, QStringLiteral("unreadable"));
    dock(odd, QStringLiteral("pin"), QStringLiteral("explorer"));
    EXPECT_FALSE(QFile::exists(odd.keyfile()));
}
