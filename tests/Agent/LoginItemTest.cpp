#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "Agent/LoginItem.h"
#include "Platform/FileNameCodec.h"
#include "QvTestPaths.h"

namespace qv::agent {
namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

/// Runs qvctl with `configHome` as XDG_CONFIG_HOME, as root's stand-in `nobody` when asked (CI runs as root,
/// which no folder mode stops).
ToolRun qvctl(const QString& configHome, const QStringList& args, bool asNobody = false)
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    p.setProcessEnvironment(env);
    if (asNobody) {
        p.start(QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                            QStringLiteral("--clear-groups"), QVCTL_PATH}
                    + args);
    } else {
        p.start(QVCTL_PATH, args);
    }
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

/// What a writer puts into the fifo at `path` (opened here first), waiting at most 10 s for it.
class FifoRecord {
public:
    explicit FifoRecord(const QString& path)
    {
        if (::mkfifo(qv::FileNameCodec::encode(path).constData(), 0600) == 0)
            m_fd = ::open(qv::FileNameCodec::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~FifoRecord()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    QByteArray read()
    {
        QByteArray text;
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                return text;
            char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return text;
            text.append(buffer, n);
        }
    }

private:
    int m_fd = -1;
};

QStringList loginItem(const QString& action, const QString& program)
{
    return {QStringLiteral("agent"), QStringLiteral("login-item"), action, QStringLiteral("--program"), program};
}

TEST(LoginItemTest, OnStatusOff)
{
    QTemporaryDir config;
    const QString program = QStringLiteral("/opt/quorvelle/bin/quorvelle");
    struct Step {
        const char* action;
        const char* printed;
        bool fileExists;
    };
    const Step steps[] = {{"status", "disabled", false}, {"on", "enabled", true},    {"status", "enabled", true},
                          {"on", "enabled", true},       {"off", "disabled", false}, {"off", "disabled", false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action);
        const ToolRun r = qvctl(config.path(), loginItem(QString::fromLatin1(step.action), program));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QString::fromLatin1(step.printed));
        EXPECT_EQ(QFile::exists(config.filePath(QStringLiteral("autostart/app.quorvelle.rerur.desktop"))),
                  step.fileExists);
    }
    // Another program's entry under our name is not this agent's login item.
    EXPECT_EQ(qvctl(config.path(), loginItem(QStringLiteral("on"), program)).out, QStringLiteral("enabled"));
    EXPECT_EQ(qvctl(config.path(), loginItem(QStringLiteral("status"), QStringLiteral("/usr/bin/other"))).out,
              QStringLiteral("disabled"));
    struct stat st {};
    ASSERT_EQ(::stat(qv::FileNameCodec::encode(config.filePath(QStringLiteral("autostart/app.quorvelle.rerur.desktop")))
                         .constData(),
                     &st),
              0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// The entry must still name this program when parsed by someone else; a hidden or broken entry is off.
TEST(LoginItemTest, WhatCountsAsEnabled)
{
    const QString program = QStringLiteral("/opt/q/quorvelle");
    struct Case {
        const char* name;
        QString text;
        bool enabled;
    };
    const Case cases[] = {
        {"ours", LoginItem::contents(program), true},
        {"hidden", LoginItem::contents(program) + QLatin1String("Hidden=true\n"), false},
        {"another program", LoginItem::contents(QStringLiteral("/opt/q/other")), false},
        {"no main group", QStringLiteral("Exec=/opt/q/quorvelle\n"), false},
        {"no Exec", QStringLiteral("[Desktop Entry]\nType=Application\n"), false},
        {"unterminated quote", QStringLiteral("[Desktop Entry]\nExec=\"/opt/q/quorvelle\n"), false},
        {"Exec in another group", QStringLiteral("[Desktop Entry]\n[Other]\nExec=/opt/q/quorvelle\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QFile file(folder.filePath(LoginItem::fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text.toUtf8());
        file.close();
        EXPECT_EQ(LoginItem(folder.path(), program).isEnabled(), c.enabled);
    }
}

// The desktop's own launcher starts the program the entry names, whatever characters its path holds.
TEST(LoginItemTest, AwkwardPathsSurviveTheDesktopsLauncher)
{
    const QStringList names{
        QStringLiteral("plain"),        QStringLiteral("with spaces"),    QStringLiteral("double\"quote"),
        QStringLiteral("single'quote"), QStringLiteral("dollar$HOME"),    QStringLiteral("back`tick`"),
        QStringLiteral("back\\slash"),  QStringLiteral(" leading space"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir root;
        const QString folder = root.filePath(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString program = folder + QLatin1String("/quorvelle");
        const QString record = root.filePath(QStringLiteral("launched"));
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s' \"$0\" > \"$QV_LAUNCH_RECORD\"\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        FifoRecord launched(record);
        ASSERT_TRUE(launched.isOpen());
        LoginItem item(root.filePath(QStringLiteral("autostart")), program);
        ASSERT_TRUE(item.setEnabled(true));
        EXPECT_TRUE(item.isEnabled());

        QProcess gio;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_LAUNCH_RECORD"), record);
        gio.setProcessEnvironment(env);
        gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), item.entryPath()});
        ASSERT_TRUE(gio.waitForFinished(30000));
        EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().constData();
        // The launched script runs on after gio returns; the fifo waits for it.
        EXPECT_EQ(QString::fromUtf8(launched.read()), program);
    }
}

// GLib will not launch a program path holding '%', so this case is read back only.
TEST(LoginItemTest, PercentIsWrittenDoubled)
{
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("100%/quorvelle"));
    LoginItem item(root.path(), program);
    ASSERT_TRUE(item.setEnabled(true));
    QFile file(item.entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("100%%/quorvelle"));
    EXPECT_TRUE(item.isEnabled());
}

// A change the folder refuses returns its cause and leaves the status the real one.
TEST(LoginItemTest, ARefusedChangeKeepsTheRealStatus)
{
    const bool root = ::geteuid() == 0;
    const QString program = QStringLiteral("/opt/quorvelle/bin/quorvelle");
    for (const bool wasEnabled : {false, true}) {
        SCOPED_TRACE(wasEnabled ? "switching off" : "switching on");
        QTemporaryDir config;
        ASSERT_TRUE(QFile::setPermissions(config.path(), QFileDevice::Permissions(0x7755)));
        const QString autostart = config.filePath(QStringLiteral("autostart"));
        ASSERT_TRUE(QDir().mkpath(autostart));
        if (wasEnabled) {
            ASSERT_TRUE(LoginItem(autostart, program).setEnabled(true));
        }
        // Readable by all, writable by the owner only; the owner is root when the test runs as root, so the
        // change runs as nobody. Anyone else loses the write bit itself.
        ASSERT_TRUE(QFile::setPermissions(autostart,
                                          root ? QFileDevice::Permissions(0x7755) : QFileDevice::Permissions(0x5555)));
        const ToolRun r =
            qvctl(config.path(), loginItem(wasEnabled ? QStringLiteral("off") : QStringLiteral("on"), program), root);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, QString());
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_EQ(qvctl(config.path(), loginItem(QStringLiteral("status"), program), root).out,
                  wasEnabled ? QStringLiteral("enabled") : QStringLiteral("disabled"));
        QFile::setPermissions(autostart, QFileDevice::Permissions(0x7755));
    }
}

}  // namespace
}  // namespace qv::agent
