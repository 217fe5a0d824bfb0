// The built paint program as a process in the test session, on a session bus of its own.
#include <csignal>
#include <memory>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "Common/SessionDisplay.h"
#include "PaintCore/PaintSettings.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/PrivateSessionBus.h"
#include "QuorvelleCore/Settings/RecordCoding.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QvTestPaths.h"

namespace {

// Bounds a failing wait only; a loaded machine takes many seconds to start a program.
constexpr int kBound = 60000;
const QString kBusName = QStringLiteral("app.quorvelle.paint");

class PaintProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << problem.toStdString();
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder : {"config", "data", "runtime", "home"})
            QDir(m_root.path()).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(m_root.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("data")));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root.filePath(QStringLiteral("runtime")));
        m_environment.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.remove(QStringLiteral("QV_TEST_WIDGETS"));
    }

    void TearDown() override
    {
        for (const auto& process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(kBound);
            }
        }
    }

    QProcess* launch(const QStringList& arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_environment);
        process->start(QV_PAINT_PATH, arguments);
        EXPECT_TRUE(process->waitForStarted(kBound));
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    static bool ownsName() { return QDBusConnection::sessionBus().interface()->isServiceRegistered(kBusName).value(); }

    /// Its window is mapped once the window manager lists a visible window of its process.
    static bool waitForWindow(QProcess* process)
    {
        return QTest::qWaitFor(
            [&] {
                QProcess search;
                search.start(QStringLiteral("xdotool"),
                             {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                              QString::number(process->processId())});
                search.waitForFinished(kBound);
                return !search.readAllStandardOutput().trimmed().isEmpty();
            },
            kBound);
    }

    static bool call(const QString& method)
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            kBusName, qv::ApplicationIdentity::objectPath, qv::ApplicationIdentity::interfaceName, method));
        return reply.type() != QDBusMessage::ErrorMessage;
    }

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

}  // namespace

// Quit over the bus and SIGTERM take the same orderly path, and the process ends with 0.
TEST_F(PaintProcessTest, StartsAndQuitsCleanly)
{
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "Quit()");
        QProcess* paint = launch();
        ASSERT_TRUE(waitForWindow(paint));
        ASSERT_TRUE(QTest::qWaitFor(ownsName, kBound));
        if (bySignal) {
            ::kill(pid_t(paint->processId()), SIGTERM);
        } else {
            // Another program's request: answered at once on an idle window.
            QProcess peer;
            peer.start(QV_SETTINGS_PEER_PATH, {QStringLiteral("call"), kBusName, QStringLiteral("Quit")});
            ASSERT_TRUE(peer.waitForFinished(kBound));
            EXPECT_EQ(QString::fromUtf8(peer.readAllStandardOutput()).trimmed(), QStringLiteral("ok"));
        }
        ASSERT_TRUE(paint->waitForFinished(kBound));
        EXPECT_EQ(paint->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(paint->exitCode(), 0);
    }
}

// A second launch hands its files to the running program and ends with 0.
TEST_F(PaintProcessTest, ASecondLaunchForwardsAndExits)
{
    QProcess* first = launch();
    ASSERT_TRUE(waitForWindow(first));
    ASSERT_TRUE(QTest::qWaitFor(ownsName, kBound));
    // A real image: a file that does not open would leave its alert up, and the alert would refuse the quit.
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(m_root.filePath(QStringLiteral("picture.png"))));
    QProcess* second = launch({m_root.filePath(QStringLiteral("picture.png"))});
    ASSERT_TRUE(second->waitForFinished(kBound));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    ASSERT_TRUE(call(QStringLiteral("Quit")));
    ASSERT_TRUE(first->waitForFinished(kBound));
    EXPECT_EQ(first->exitCode(), 0);
}

// A view toggle in the running program is written into the shared "paint.settings" record by a read-merge-write:
// the fields another process wrote stay.
TEST_F(PaintProcessTest, AViewToggleReachesTheSharedSettings)
{
    const QString folder = m_root.filePath(QStringLiteral("config/quorvelle"));
    qv::paint::PaintSettings written;
    written.undoLevels = 9;
    ASSERT_TRUE(qv::UserDefaults::open(qv::UserDefaults::rerurDomain, folder)
                    ->set(*qv::RecordCoding::encode(written), qv::paint::PaintSettings::key()));
    const auto stored = [&]() -> std::optional<qv::paint::PaintSettings> {
        const auto bytes =
            qv::UserDefaults::open(qv::UserDefaults::rerurDomain, folder)->data(qv::paint::PaintSettings::key());
        if (!bytes)
            return std::nullopt;
        return qv::RecordCoding::decode<qv::paint::PaintSettings>(*bytes).value_or(qv::paint::PaintSettings{});
    };

    QProcess* paint = launch();
    ASSERT_TRUE(waitForWindow(paint));
    ASSERT_TRUE(QTest::qWaitFor(ownsName, kBound));
    // The rulers' key under the default shortcut policy, sent to the program's window.
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(paint->processId())});
    ASSERT_TRUE(search.waitForFinished(kBound));
    const QString window = QString::fromLatin1(search.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(window.isEmpty());
    QProcess key;
    key.start(QStringLiteral("xdotool"),
              {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window, QStringLiteral("key"),
               QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+r")});
    ASSERT_TRUE(key.waitForFinished(kBound));
    EXPECT_EQ(key.exitCode(), 0) << key.readAllStandardError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored() && stored()->showsRulers; }, kBound));
    EXPECT_EQ(stored()->undoLevels, 9);
    ASSERT_TRUE(call(QStringLiteral("Quit")));
    ASSERT_TRUE(paint->waitForFinished(kBound));
}
