// The snap module as the agent runs it, through `qvctl snap run`, on the test session's display: hot keys by XTest
// (xdotool), windows of qv-testwin.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/PrivateBus.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QvTestPaths.h"
#include "Snap/DirectShortcuts.h"
#include "WindowKitX11/X11TestSupport.h"
#include "WindowKitX11/X11WindowService.h"

using namespace qv::windowkit::test;

namespace {

/// The test session's usable frame: a 25-pixel margin at the top of a 1440 × 900 screen.
const QRect kUsable(0, 25, 1440, 875);

bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(kWaitMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool key(const char* combination)
{
    return xdotool({QStringLiteral("key"), QString::fromLatin1(combination)});
}

/// Presses on the title bar of `window` and drags it, under the window manager, to the screen's left edge.
bool dragToLeftEdge(quint32 window)
{
    const auto frame = xwininfoFrame(window);
    if (!frame
        || !xdotool({QStringLiteral("mousemove"), QString::number(frame->left() + frame->width() / 2),
                     QString::number(frame->top() + 8)})
        || !xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    for (int i = 0; i < 15; ++i)
        if (!xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("-120"),
                      QStringLiteral("0")}))
            return false;
    return xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

bool activate(quint32 window)
{
    return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)})
           && waitUntil([window] { return xdotoolActiveWindow() == window; });
}

bool near(const std::optional<QRect>& a, const QRect& b)
{
    return a && std::abs(a->left() - b.left()) <= 1 && std::abs(a->top() - b.top()) <= 1
           && std::abs(a->right() - b.right()) <= 1 && std::abs(a->bottom() - b.bottom()) <= 1;
}

bool frameBecomes(quint32 window, const QRect& frame)
{
    return waitUntil([&] { return near(xwininfoFrame(window), frame); });
}

/// A qvctl process whose output lines are read as they come; its standard input ends when it goes.
class Qvctl final {
public:
    Qvctl(const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(QVCTL_PATH), arguments);
    }
    ~Qvctl()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kWaitMs))
            m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }
    bool waitForLine(const QString& line)
    {
        return waitUntil([&] { return lines().contains(line); });
    }
    bool waitForLineStarting(const QString& start)
    {
        return waitUntil([&] {
            const QStringList all = lines();
            return std::any_of(all.begin(), all.end(), [&](const QString& l) { return l.startsWith(start); });
        });
    }
    QStringList lines()
    {
        m_pending += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            m_lines.append(QString::fromUtf8(m_pending.left(end)));
            m_pending.remove(0, end + 1);
        }
        return m_lines;
    }
    /// Ends its input: the module stops and the process exits.
    bool finish()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(kWaitMs) && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
};

QString groupsLine(const QList<std::tuple<int, QString, QList<quint32>>>& groups)
{
    QJsonArray array;
    for (const auto& [id, layout, windows] : groups) {
        QJsonArray ids;
        for (quint32 w : windows)
            ids.append(qint64(w));
        array.append(qv::json::orderedObject(
            {{QStringLiteral("id"), id}, {QStringLiteral("layoutID"), layout}, {QStringLiteral("windowIDs"), ids}}));
    }
    return QString::fromUtf8(qv::json::toBytes(qv::json::orderedObject({{QStringLiteral("groups"), array}})));
}

QString settingsWithDirectShortcuts(bool on)
{
    return QStringLiteral(R"({"triggersEnabled":["topEdge",true,"edges",true,"directShortcuts",%1]})")
        .arg(on ? QStringLiteral("true") : QStringLiteral("false"));
}

/// Settings, session key and bus of the test's own, so that parallel tests never read each other's records.
class SnapModuleDisplayTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << problem.toStdString();
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder : {"config", "runtime"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(QString::fromLatin1(folder)));
        QFile::setPermissions(m_root.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root.filePath(QStringLiteral("runtime")));
        m_environment.remove(QStringLiteral("QV_TEST_WIDGETS"));
    }

    bool qvctl(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.start(QStringLiteral(QVCTL_PATH), arguments);
        return process.waitForFinished(kWaitMs) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
};

TEST_F(SnapModuleDisplayTest, DirectShortcutsSnapTheFocusedWindowFormAGroupAndPutItBack)
{
    TestClient left({QStringLiteral("--geometry"), QStringLiteral("400x300+300+200")});
    TestClient right({QStringLiteral("--geometry"), QStringLiteral("400x300+500+300")});
    ASSERT_TRUE(left.waitUntilManaged());
    ASSERT_TRUE(right.waitUntilManaged());
    const auto before = xwininfoFrame(left.window());
    ASSERT_TRUE(before);
    Qvctl run({QStringLiteral("snap"), QStringLiteral("run"), QStringLiteral("--settings"),
               settingsWithDirectShortcuts(true)},
              m_environment);
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));

    const QRect leftHalf(kUsable.x(), kUsable.y(), kUsable.width() / 2, kUsable.height());
    const QRect rightHalf(kUsable.x() + kUsable.width() / 2, kUsable.y(), kUsable.width() / 2, kUsable.height());
    ASSERT_TRUE(activate(left.window()));
    ASSERT_TRUE(key("ctrl+alt+Left"));
    EXPECT_TRUE(frameBecomes(left.window(), leftHalf));
    ASSERT_TRUE(activate(right.window()));
    ASSERT_TRUE(key("ctrl+alt+Right"));
    EXPECT_TRUE(frameBecomes(right.window(), rightHalf));
    EXPECT_TRUE(run.waitForLine(groupsLine({{1, QStringLiteral("half-h"), {left.window(), right.window()}}})));
    EXPECT_TRUE(
        run.waitForLine(QStringLiteral("overlay criado grupo=1 janelas=[id=%1,id=%2] fronteiras=[vertical@0.500] "
                                       "tela=(0,25 1440x875)")
                            .arg(left.window())
                            .arg(right.window())));

    ASSERT_TRUE(activate(left.window()));
    ASSERT_TRUE(key("ctrl+alt+Up"));
    EXPECT_TRUE(frameBecomes(left.window(), kUsable));
    ASSERT_TRUE(key("ctrl+alt+Down"));
    EXPECT_TRUE(frameBecomes(left.window(), *before));
    EXPECT_TRUE(run.finish());
}

TEST_F(SnapModuleDisplayTest, SavedOffByAnotherProcessTheArrowsReachTheWindow)
{
    TestClient client({QStringLiteral("--log-events")});
    ASSERT_TRUE(client.waitUntilManaged());
    ASSERT_TRUE(qvctl({QStringLiteral("token"), QStringLiteral("rotate")}));
    Qvctl run({QStringLiteral("snap"), QStringLiteral("run"), QStringLiteral("--settings"),
               settingsWithDirectShortcuts(true)},
              m_environment);
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
    ASSERT_TRUE(activate(client.window()));
    ASSERT_TRUE(key("ctrl+alt+Up"));
    ASSERT_TRUE(frameBecomes(client.window(), kUsable));

    // Stored and announced by another process: the module drops its direct claims. Until the announcement arrives
    // a press may still snap, so the press is repeated until one reaches the window.
    ASSERT_TRUE(qvctl(
        {QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("snap"), settingsWithDirectShortcuts(false)}));
    const QString leftReached = QStringLiteral("key 0x%1 Left").arg(client.window(), 0, 16);
    EXPECT_TRUE(waitUntil([&] { return key("ctrl+alt+Left") && client.hasLine(leftReached); }));
    EXPECT_TRUE(run.finish());
}

TEST_F(SnapModuleDisplayTest, AComboHeldElsewhereFailsTheWholeRegistrationOnceAndDragsStillWork)
{
    const QByteArray binding =
        qv::json::toBytes(qv::snap::DirectShortcuts::factoryBindings().value(QStringLiteral("direct.left")).toJson());
    QProcess holder;
    holder.start(QStringLiteral(QVCTL_PATH), {QStringLiteral("hotkey"), QStringLiteral("listen"),
                                              QStringLiteral("other/left"), QString::fromUtf8(binding)});
    QByteArray holderErr;
    ASSERT_TRUE(waitUntil([&] {
        holderErr += holder.readAllStandardError();
        return holderErr.contains("listening");
    }));

    TestClient client(
        {QStringLiteral("--log-events"), QStringLiteral("--geometry"), QStringLiteral("400x300+500+300")});
    ASSERT_TRUE(client.waitUntilManaged());
    Qvctl run({QStringLiteral("snap"), QStringLiteral("run"), QStringLiteral("--settings"),
               settingsWithDirectShortcuts(true)},
              m_environment);
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
    EXPECT_TRUE(run.waitForLine(QStringLiteral("hotkey error snap registrationFailed(10)")));
    ASSERT_TRUE(activate(client.window()));
    // Nothing of the module stays grabbed: its other combinations reach the window.
    ASSERT_TRUE(key("ctrl+alt+Right"));
    EXPECT_TRUE(client.waitForLine(QStringLiteral("key 0x%1 Right").arg(client.window(), 0, 16)));
    EXPECT_EQ(run.lines().count(QStringLiteral("hotkey error snap registrationFailed(10)")), 1);
    ASSERT_TRUE(dragToLeftEdge(client.window()));
    EXPECT_TRUE(frameBecomes(client.window(), QRect(kUsable.x(), kUsable.y(), kUsable.width() / 2, kUsable.height())));
    EXPECT_TRUE(run.finish());
    holder.kill();
    holder.waitForFinished(kWaitMs);
}

TEST_F(SnapModuleDisplayTest, AssistCandidatesLeaveOutMinimisedAwayAndExcludedWindows)
{
    TestClient windows({QStringLiteral("--count"), QStringLiteral("4")});
    ASSERT_TRUE(windows.waitUntilManaged(4));
    const QList<quint32> w = windows.windows();
    ASSERT_TRUE(xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), QString::number(w[1])}));
    ASSERT_TRUE(xdotool({QStringLiteral("set_desktop_for_window"), QString::number(w[2]), QStringLiteral("1")}));
    ASSERT_TRUE(activate(w[3]));
    ASSERT_TRUE(activate(w[0]));
    // The window manager takes the minimise and the desktop change in its own time: asked again until they show.
    QList<qint64> ids;
    waitUntil([&] {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.start(QStringLiteral(QVCTL_PATH), {QStringLiteral("snap"), QStringLiteral("assist-candidates"),
                                                   QStringLiteral("--exclude"), QString::number(w[0])});
        if (!process.waitForFinished(kWaitMs) || process.exitCode() != 0)
            return false;
        const QJsonArray candidates = QJsonDocument::fromJson(process.readAllStandardOutput())
                                          .object()
                                          .value(QLatin1String("candidates"))
                                          .toArray();
        ids.clear();
        for (const QJsonValue& c : candidates)
            if (c.toObject().value(QLatin1String("pid")).toInt() == windows.pid())
                ids.append(c.toObject().value(QLatin1String("id")).toInteger());
        return ids == QList<qint64>{qint64(w[3])};
    });
    EXPECT_EQ(ids, QList<qint64>{qint64(w[3])}) << "not minimised, not on the other desktop, not excluded";
}

}  // namespace
