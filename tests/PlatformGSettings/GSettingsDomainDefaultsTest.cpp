#include <csignal>

#include <QProcess>

#include <gtest/gtest.h>

#include "GSettingsFixture.h"
#include "QvTestPaths.h"

using namespace qv::test;

namespace {

const QString kMutter = QStringLiteral(R"(<schema id="org.gnome.mutter" path="/org/gnome/mutter/">
  <key name="edge-tiling" type="b"><default>true</default></key>
  <key name="draggable-border-width" type="i"><default>10</default></key>
</schema>)");

QString qvctl()
{
    return QVCTL_PATH;
}

}  // namespace

// The suite changes native tiling, dies without cleaning up, and the next agent restores the user's value.
TEST(GSettingsDomainDefaultsTest, RestoreInANewProcessAfterKill)
{
    struct Case {
        const char* name;
        std::optional<const char*> userValue;
        const char* restored;
    };
    const Case cases[] = {
        {"the user had switched tiling on", "true", "true"},
        {"the user had switched tiling off", "false", "false"},
        {"the user never touched it", std::nullopt, "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GSettingsWorld world;
        world.create(kMutter);
        if (c.userValue) {
            world.gsettings({QStringLiteral("set"), QStringLiteral("org.gnome.mutter"), QStringLiteral("edge-tiling"),
                             QString::fromLatin1(*c.userValue)});
        }

        QProcess holder;
        holder.setProcessEnvironment(world.environment());
        holder.start(qvctl(), {QStringLiteral("system-setting"), QStringLiteral("apply"),
                               QStringLiteral("nativeTiling"), QStringLiteral("--hold")});
        ASSERT_TRUE(holder.waitForReadyRead(30000));
        EXPECT_EQ(holder.readLine().trimmed(), QByteArray("applied"));
        EXPECT_EQ(
            world.gsettings({QStringLiteral("get"), QStringLiteral("org.gnome.mutter"), QStringLiteral("edge-tiling")})
                .out,
            QStringLiteral("false"));
        ::kill(pid_t(holder.processId()), SIGKILL);
        ASSERT_TRUE(holder.waitForFinished(10000));
        EXPECT_EQ(holder.exitStatus(), QProcess::CrashExit);

        EXPECT_EQ(world.run(qvctl(), {QStringLiteral("system-setting"), QStringLiteral("applied")}).out,
                  QStringLiteral("nativeTiling"));
        EXPECT_EQ(world.run(qvctl(), {QStringLiteral("system-setting"), QStringLiteral("restore-all")}).out,
                  QStringLiteral("restored"));
        EXPECT_EQ(
            world.gsettings({QStringLiteral("get"), QStringLiteral("org.gnome.mutter"), QStringLiteral("edge-tiling")})
                .out,
            QString::fromLatin1(c.restored));
        // Whether the user had a value of their own is restored too.
        QFile keyfile(world.keyfile());
        ASSERT_TRUE(keyfile.open(QIODevice::ReadOnly));
        EXPECT_EQ(keyfile.readAll().contains("edge-tiling"), c.userValue.has_value());
        EXPECT_TRUE(world.run(qvctl(), {QStringLiteral("system-setting"), QStringLiteral("applied")}).out.isEmpty());
    }
}

TEST(GSettingsDomainDefaultsTest, WithoutTheSchemaNothingIsWritten)
{
    GSettingsWorld world;
    world.create(QStringLiteral(R"(<schema id="org.example.other" path="/org/example/other/">
  <key name="x" type="b"><default>true</default></key></schema>)"));
    const auto r =
        world.run(qvctl(), {QStringLiteral("system-setting"), QStringLiteral("apply"), QStringLiteral("nativeTiling")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QStringLiteral("notPermitted"));
    EXPECT_FALSE(QFile::exists(world.keyfile()));
    EXPECT_TRUE(world.run(qvctl(), {QStringLiteral("system-setting"), QStringLiteral("applied")}).out.isEmpty());
}
