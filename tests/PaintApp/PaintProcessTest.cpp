// The built paint program as a process in the test session, on a session bus of its own.
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "Common/ByteArguments.h"
#include "Common/SessionDisplay.h"
#include "PaintCore/PaintSettings.h"
#include "Platform/FileNameCodec.h"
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

    /// `arguments`: texts of the file-name codec, whose bytes reach the program.
    QProcess* launch(const QStringList& arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_environment);
        const qv::test::ProgramLine line = qv::test::withByteArguments(QV_PAINT_PATH, arguments);
        process->start(line.program, line.arguments);
        EXPECT_TRUE(process->waitForStarted(kBound));
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    /// What a launch that showed no window did: whether it still runs, how it ended and what it wrote.
    static std::string outcome(QProcess* process)
    {
        const QByteArray written = process->readAllStandardError() + process->readAllStandardOutput();
        const QString state = process->state() == QProcess::NotRunning
                                  ? QStringLiteral("ended with %1").arg(process->exitCode())
                                  : QStringLiteral("still running");
        return QString(state + QStringLiteral("; wrote: ") + QString::fromUtf8(written.right(4000))).toStdString();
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

    static QString run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(kBound);
        return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    }

    /// The titles of the session's windows, one per line.
    static QString windows() { return run(QStringLiteral("wmctrl"), {QStringLiteral("-l")}); }

    /// A window whose title ends in `title` (a title is a line's last field).
    static bool hasWindow(const QString& title)
    {
        const QStringList lines = windows().split(u'\n');
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString& line) { return line.endsWith(QLatin1Char(' ') + title); });
    }

    static bool waitForWindow(const QString& title)
    {
        return QTest::qWaitFor([&] { return hasWindow(title); }, kBound);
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
        ASSERT_TRUE(waitForWindow(paint)) << outcome(paint);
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
    // Opened before the quit: a quit while it still opens asks first, and nobody answers here.
    ASSERT_TRUE(QTest::qWaitFor([] { return windows().contains(QStringLiteral("picture.png")); }, kBound))
        << windows().toStdString();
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

// A picture whose file name is not UTF-8 opens from the command line, and a save after drawing on it rewrites that
// same file: no file is made beside it.
TEST_F(PaintProcessTest, APictureWhoseNameIsNotUtf8OpensAndSavesInPlace)
{
    const QByteArray folder = qv::FileNameCodec::encode(m_root.filePath(QStringLiteral("files")));
    ASSERT_TRUE(QDir().mkpath(m_root.filePath(QStringLiteral("files"))));
    // QTemporaryDir cannot remove names that are not UTF-8.
    const auto removeFiles = qScopeGuard([&] { std::filesystem::remove_all(folder.toStdString()); });
    const QByteArray file = folder + "/img\xe9.png";
    // Larger than the window, so that a stroke anywhere in its middle lands on the picture.
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QByteArray original;
    QBuffer buffer(&original);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    {
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, original.constData(), size_t(original.size())), original.size());
        ::close(fd);
    }
    const auto contents = [&] {
        QFile in;
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || !in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return QByteArray("(unreadable)");
        return in.readAll();
    };
    // wmctrl prints titles in the locale's encoding: in a UTF-8 one, U+FFFD reads as itself.
    const QByteArray locale = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C.UTF-8");
    const auto restore = qScopeGuard([&] { qputenv("LC_ALL", locale); });
    const QString title = QStringLiteral("img\uFFFD.png");

    QProcess* paint = launch({qv::FileNameCodec::decode(file)});
    ASSERT_TRUE(waitForWindow(title)) << windows().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(ownsName, kBound));
    const QString window =
        run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--pid"), QString::number(paint->processId())})
            .section(u'\n', 0, 0)
            .trimmed();
    ASSERT_FALSE(window.isEmpty());
    // A stroke with the pencil, the tool a new window starts with.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                    QStringLiteral("--sync"),
                                    window,
                                    QStringLiteral("mousemove"),
                                    QStringLiteral("--window"),
                                    window,
                                    QStringLiteral("400"),
                                    QStringLiteral("450"),
                                    QStringLiteral("mousedown"),
                                    QStringLiteral("1"),
                                    QStringLiteral("mousemove"),
                                    QStringLiteral("--window"),
                                    window,
                                    QStringLiteral("500"),
                                    QStringLiteral("500"),
                                    QStringLiteral("mousemove"),
                                    QStringLiteral("--window"),
                                    window,
                                    QStringLiteral("600"),
                                    QStringLiteral("550"),
                                    QStringLiteral("mouseup"),
                                    QStringLiteral("1")});
    ASSERT_TRUE(waitForWindow(title + u'*')) << windows().toStdString();
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), window,
                                    QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+s")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasWindow(title); }, kBound)) << windows().toStdString();

    const QByteArray saved = contents();
    EXPECT_NE(saved, original) << "the stroke was written into the file";
    QImage read;
    EXPECT_TRUE(read.loadFromData(saved, "PNG"));
    EXPECT_EQ(read.size(), picture.size());
    EXPECT_NE(read.convertToFormat(QImage::Format_RGB32), picture);
    const auto entries = std::filesystem::directory_iterator(folder.toStdString());
    EXPECT_EQ(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)), 1)
        << "no file was made beside it";
    ASSERT_TRUE(call(QStringLiteral("Quit")));
    ASSERT_TRUE(paint->waitForFinished(kBound));
}
