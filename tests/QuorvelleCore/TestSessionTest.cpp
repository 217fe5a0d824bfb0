#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// The test command gives every test a private display with an EWMH window manager, a private bus and
// private XDG folders; nothing may leak in from the machine's own session.
TEST(TestSessionTest, ProvidesDisplayWindowManagerBusAndFolders)
{
    if (qEnvironmentVariableIsEmpty("QV_TEST_SESSION"))
        GTEST_SKIP() << "runs inside scripts/test-session";

    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    const QString wm = run(QStringLiteral("wmctrl"), {QStringLiteral("-m")});
    EXPECT_TRUE(wm.contains(QLatin1String("Name: Openbox"))) << qPrintable(wm);
    const QString desktops = run(QStringLiteral("wmctrl"), {QStringLiteral("-d")});
    EXPECT_EQ(desktops.count(u'\n'), 2) << qPrintable(desktops);
    EXPECT_TRUE(desktops.contains(QLatin1String("WA: 0,25 1440x875"))) << qPrintable(desktops);

    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st {};
    ASSERT_EQ(::stat(runtime.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
        const QString dir = qEnvironmentVariable(var);
        EXPECT_TRUE(QDir(dir).exists()) << var;
        EXPECT_TRUE(dir.startsWith(QFileInfo(runtime).absolutePath() + u'/'))
            << var << " is not inside the session folder";
    }

    const QString bus = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_TRUE(bus.contains(runtime)) << qPrintable(bus);
    auto connection = QDBusConnection::sessionBus();
    ASSERT_TRUE(connection.isConnected());
    EXPECT_TRUE(connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")));
}
