#include <QFile>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "GSettingsFixture.h"
#include "PlatformGSettings/GSettingsLibrary.h"

using namespace qv;
using namespace qv::platform;

namespace {

const QString kSchema = QStringLiteral("app.quorvelle.test.panel");

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(GSettingsLibraryTest, withoutItsLibraryOrOneOfItsFunctionsNothingIsReadOrWrittenAndTheLogSaysWhyOnce)
{
    test::GSettingsWorld world;
    world.create(QStringLiteral(R"(<schema id="app.quorvelle.test.panel" path="/app/quorvelle/test/panel/">
  <key name="side" type="s"><default>'left'</default></key>
  <key name="apps" type="as"><default>['a.desktop']</default></key></schema>)"));
    // This process has not used GSettings yet: it takes the private world as its own.
    for (const QString& name : world.environment().keys())
        if (name.startsWith(u"GSETTINGS") || name.startsWith(u"XDG_"))
            qputenv(name.toLocal8Bit().constData(), world.environment().value(name).toLocal8Bit());
    // The user's own values, which a working library reads back.
    ASSERT_EQ(
        world.gsettings({QStringLiteral("set"), kSchema, QStringLiteral("side"), QStringLiteral("'right'")}).exitCode,
        0);
    const QByteArray before = contents(world.keyfile());
    ASSERT_FALSE(before.isEmpty());

    struct Case {
        const char* library;
        QStringList reasons;
    };
    // A library that is not there, and one that is there without the settings' functions (nor, through its own
    // dependencies, the object functions).
    const std::vector<Case> cases{
        {"libqv-absent-gio.so.0", {QStringLiteral("libqv-absent-gio.so.0")}},
        {"libglib-2.0.so.0",
         {QStringLiteral("libglib-2.0.so.0 lacks g_settings_schema_source_get_default, "),
          QStringLiteral("g_settings_sync, g_object_unref")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        test::LogCapture capture;
        const gsettings::OwnedFunctions missing = gsettings::load(c.library);
        EXPECT_EQ(missing, nullptr);
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_FALSE(gsettings::isWritable(missing.get(), kSchema, QStringLiteral("side")));
            EXPECT_TRUE(gsettings::userValue(missing.get(), kSchema, QStringLiteral("side")).isAbsent());
            EXPECT_FALSE(gsettings::setUserValue(missing.get(), kSchema, QStringLiteral("side"),
                                                 PropertyListValue{QStringLiteral("top")}));
            EXPECT_FALSE(gsettings::setUserValue(missing.get(), kSchema, QStringLiteral("side"), {}));
            EXPECT_EQ(gsettings::stringList(missing.get(), kSchema, QStringLiteral("apps")), std::nullopt);
            EXPECT_FALSE(gsettings::setStringList(missing.get(), kSchema, QStringLiteral("apps"),
                                                  {QStringLiteral("b.desktop")}));
        }
        EXPECT_EQ(contents(world.keyfile()), before);
        const QStringList lines = capture.messages(QStringLiteral("app.quorvelle.settings"));
        ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].contains(u"preferences cannot be read or written")) << lines[0].toStdString();
        for (const QString& reason : c.reasons)
            EXPECT_TRUE(lines[0].contains(reason)) << lines[0].toStdString();
    }

    // The library's own name still reads and writes in the same process.
    const gsettings::Functions* gio = gsettings::systemFunctions();
    ASSERT_NE(gio, nullptr);
    EXPECT_TRUE(gsettings::isWritable(gio, kSchema, QStringLiteral("side")));
    EXPECT_EQ(gsettings::userValue(gio, kSchema, QStringLiteral("side")), PropertyListValue{QStringLiteral("right")});
    EXPECT_EQ(gsettings::stringList(gio, kSchema, QStringLiteral("apps")), QStringList{QStringLiteral("a.desktop")});
    ASSERT_TRUE(gsettings::setStringList(gio, kSchema, QStringLiteral("apps"), {QStringLiteral("b.desktop")}));
    EXPECT_EQ(world.gsettings({QStringLiteral("get"), kSchema, QStringLiteral("apps")}).out,
              QStringLiteral("['b.desktop']"));
}
