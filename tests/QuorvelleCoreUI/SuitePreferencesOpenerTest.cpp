// The suite's preferences from a document program: the agent asked, or why it could not be.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/PrivateBus.h"
#include "Common/WaitUntil.h"
#include "FakeFileManager.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Bus/SuiteBus.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/SuitePreferencesOpener.h"
#include "QvTestPaths.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

using qv::test::waitUntil;

using qv::test::FakeFileManager;

struct Shown {
    QString title;
    QString informative;
    QString button;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* out)
{
    *out << shown.title.toStdString() << " / " << shown.informative.toStdString() << " / "
         << shown.button.toStdString();
}

class SuitePreferencesOpenerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* folder : {"config", "data", "runtime", "home"})
            QDir(root.path()).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_CONFIG_HOME", qv::FileNameCodec::encode(root.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", qv::FileNameCodec::encode(root.filePath(QStringLiteral("data"))));
        qputenv("XDG_RUNTIME_DIR", qv::FileNameCodec::encode(root.filePath(QStringLiteral("runtime"))));
        qputenv("QV_STUB_AGENT_NAME", agentName.toUtf8());
        qputenv("QV_STUB_AGENT_LOG", qv::FileNameCodec::encode(root.filePath(QStringLiteral("agent.log"))));
        QString problem;
        ASSERT_TRUE(test::startPrivateSessionBus(&problem)) << qPrintable(problem);
        // The desktop's opener stands in as a script that records its argument.
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("bin")));
        QFile opener(root.filePath(QStringLiteral("bin/xdg-open")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$QV_TEST_OPENED_LOG\"\n");
        opener.close();
        ASSERT_TRUE(opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner));
        savedPath = qgetenv("PATH");
        qputenv("PATH", qv::FileNameCodec::encode(root.filePath(QStringLiteral("bin"))) + ':' + savedPath);
        qputenv("QV_TEST_OPENED_LOG", qv::FileNameCodec::encode(openedLog()));
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (fileManagerRegistered) {
            bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
            bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        }
        if (SuiteBus::isRunning(agentName)) {
            bool quit = false;
            SuiteBus::quit(agentName, 10s, qApp, [&](bool vanished) { quit = vanished; });
            EXPECT_TRUE(waitUntil([&] { return quit; }));
        }
    }

    void ownFileManager()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        fileManagerRegistered = true;
    }

    SuitePreferencesOpener opener(const QString& agentPath)
    {
        SuitePreferencesOpener::Environment environment;
        PreferencesRequest::Environment request;
        request.agentBundleID = agentName;
        request.agentPath = agentPath;
        environment.request = request;
        environment.alert = [this](QWidget*, const QString& title, const QString& informative, const QString& button) {
            alerts.append({title, informative, button});
        };
        return SuitePreferencesOpener(texts, std::move(environment));
    }

    QString openedLog() const { return root.filePath(QStringLiteral("opened.log")); }
    /// What the desktop's opener was given so far.
    QStringList opened() const
    {
        QFile log(openedLog());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    /// The opener started by the last step has recorded `url`.
    bool waitOpened(const QUrl& url, int count)
    {
        return waitUntil([&] { return opened().size() >= count; })
               && opened().value(count - 1) == url.toString(QUrl::FullyEncoded);
    }

    QStringList agentEvents() const
    {
        QFile log(root.filePath(QStringLiteral("agent.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Keys without a text show as themselves, so the alert shows which program's texts it used.
    const SuitePreferencesOpener::Texts texts{QStringLiteral("test.missing.title"),
                                              QStringLiteral("test.missing.message"), QStringLiteral("test.moved %1"),
                                              QStringLiteral("test.ok")};
    const QString agentName = QStringLiteral("app.quorvelle.test.prefsagent%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir root;
    FakeFileManager fileManager;
    bool fileManagerRegistered = false;
    QByteArray savedPath;
    QList<Shown> alerts;
};

}  // namespace

// Revealing an agent that could not be started: selected in the file manager when one runs, else its folder opened,
// else the moved alert naming the path as it was.
TEST_F(SuitePreferencesOpenerTest, RevealingTheAgent)
{
    const QString agent = root.filePath(QStringLiteral("apps/quorvelle"));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("apps"))));
    QFile file(agent);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString gone = root.filePath(QStringLiteral("gone dir/quorvelle"));

    // No file manager: the folder.
    const QUrl apps = QUrl::fromLocalFile(root.filePath(QStringLiteral("apps")));
    opener(agent).revealRerur(agent, nullptr);
    EXPECT_TRUE(waitOpened(apps, 1)) << qPrintable(opened().join(u' '));

    // Only the folder is left.
    const QString moved = root.filePath(QStringLiteral("apps/moved-away"));
    opener(moved).revealRerur(moved, nullptr);
    EXPECT_TRUE(waitOpened(apps, 2)) << qPrintable(opened().join(u' '));

    // Neither: the alert names the path, not percent-encoded.
    opener(gone).revealRerur(gone, nullptr);
    EXPECT_EQ(alerts, (QList<Shown>{{QStringLiteral("test.missing.title"), QStringLiteral("test.moved ") + gone,
                                     QStringLiteral("test.ok")}}));

    // A file manager on the bus shows the agent itself.
    alerts.clear();
    ASSERT_NO_FATAL_FAILURE(ownFileManager());
    opener(agent).revealRerur(agent, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !fileManager.shown.isEmpty(); }));
    EXPECT_EQ(fileManager.shown.front(), QStringList{QUrl::fromLocalFile(agent).toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(alerts.isEmpty());
    // The folder twice, and nothing for the gone agent.
    EXPECT_EQ(opened(), QStringList(2, apps.toString(QUrl::FullyEncoded)));
}

// Opening the pane: the agent, running or not, receives the signed request; no agent gives the missing alert; an
// agent file that cannot be started is shown in the file manager.
TEST_F(SuitePreferencesOpenerTest, OpeningThePane)
{
    ASSERT_TRUE(SessionKeychain::rotate());
    opener(QV_STUB_AGENT_PATH).open(QStringLiteral("paint"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return agentEvents().contains(QStringLiteral("pane paint")); }))
        << qPrintable(agentEvents().join(u' '));
    opener(QV_STUB_AGENT_PATH).open(QStringLiteral("notes"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return agentEvents().contains(QStringLiteral("pane notes")); }))
        << qPrintable(agentEvents().join(u' '));
    EXPECT_TRUE(alerts.isEmpty());
    bool quit = false;
    SuiteBus::quit(agentName, 10s, qApp, [&](bool vanished) { quit = vanished; });
    ASSERT_TRUE(waitUntil([&] { return quit; }));

    opener(root.filePath(QStringLiteral("nowhere/quorvelle"))).open(QStringLiteral("paint"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts, (QList<Shown>{{QStringLiteral("test.missing.title"), QStringLiteral("test.missing.message"),
                                     QStringLiteral("test.ok")}}));

    ASSERT_NO_FATAL_FAILURE(ownFileManager());
    const QString notExecutable = root.filePath(QStringLiteral("quorvelle"));
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    test::LogCapture capture;  // the failed start is logged
    opener(notExecutable).open(QStringLiteral("paint"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !fileManager.shown.isEmpty(); }));
    EXPECT_EQ(fileManager.shown.front(), QStringList{QUrl::fromLocalFile(notExecutable).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(alerts.size(), 1);
}

}  // namespace qv
