// The snap module as the agent runs it, through `qvctl snap run`, on the test session's display: hot keys by XTest
// (xdotool), windows of qv-testwin.
#include <cstdio>
#include <functional>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/PrivateBus.h"
#include "PlatformGSettings/GSettingsFixture.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QvTestPaths.h"
#include "Snap/DirectShortcuts.h"
#include "WindowKitX11/X11TestSupport.h"
#include "WindowKitX11/X11WindowService.h"

using namespace qv::windowkit::test;

namespace {

/// The test session's usable frame: a 25-pixel margin at the top of a 1440 × 900 screen.
const QRect kModuleUsable(0, 25, 1440, 875);

bool runXdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(kWaitMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool key(const char* combination)
{
    return runXdotool({QStringLiteral("key"), QString::fromLatin1(combination)});
}

/// Waits until the window manager has moved `window` away from `from` and keeps it still: a release sent before it
/// carried the window there would find the window where it was and snap nothing.
bool settledAwayFrom(quint32 window, const std::optional<QRect>& from)
{
    return from && waitUntil([&] {
               const auto first = xwininfoFrame(window);
               return first && *first != *from && xwininfoFrame(window) == first;
           });
}

/// Relative steps of the pointer, with the button down.
bool steps(int count, int dx, int dy)
{
    for (int i = 0; i < count; ++i)
        if (!runXdotool(
                {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QString::number(dx), QString::number(dy)}))
            return false;
    return true;
}

/// Presses on the title bar of `window` and drags it, under the window manager, to the screen's left edge.
bool dragToLeftEdge(quint32 window)
{
    const auto frame = xwininfoFrame(window);
    if (!frame
        || !runXdotool({QStringLiteral("mousemove"), QString::number(frame->left() + frame->width() / 2),
                        QString::number(frame->top() + 8)})
        || !runXdotool({QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    return steps(15, -120, 0) && settledAwayFrom(window, frame)
           && runXdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

/// Warps there, then a relative step forth and back: a warp alone raises no raw motion for the pointer monitor.
bool moveTo(const QPoint& point)
{
    return runXdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())})
           && runXdotool(
               {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("1"), QStringLiteral("0")})
           && runXdotool(
               {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("-1"), QStringLiteral("0")});
}

/// Presses on the title bar of `window`, under the window manager's move binding, and moves on as a drag.
bool pressTitleBar(quint32 window)
{
    const auto frame = xwininfoFrame(window);
    return frame && moveTo(QPoint(frame->left() + frame->width() / 2, frame->top() + 8))
           && runXdotool({QStringLiteral("mousedown"), QStringLiteral("1")})
           && runXdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("20"),
                          QStringLiteral("20")});
}

/// Whether a mapped child of the root stands at `frame`, each edge within `tolerance` pixels.
bool shownAt(const QRect& frame, int tolerance = 0)
{
    static const QRegularExpression geometry(QStringLiteral(" (\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+) "));
    const QString children = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    for (const QString& line : children.split(u'\n')) {
        const QRegularExpressionMatch m = geometry.match(line);
        if (!m.hasMatch())
            continue;
        const QRect shown(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
        if (std::abs(shown.left() - frame.left()) > tolerance || std::abs(shown.top() - frame.top()) > tolerance
            || std::abs(shown.right() - frame.right()) > tolerance
            || std::abs(shown.bottom() - frame.bottom()) > tolerance)
            continue;
        const QString id = line.trimmed().section(u' ', 0, 0);
        if (run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).contains(QStringLiteral("IsViewable")))
            return true;
    }
    return false;
}

/// The divider strip's X window when it stands with its left edge at `x` on the root, mapped or not: the input-only
/// child of the root there, which carries no name as the suite's other input-only windows do.
std::optional<quint32> dividerStripAt(int x)
{
    const QRegularExpression line(QStringLiteral("^\\s*0x([0-9a-f]+) \\(has no name\\): \\(\\)\\s+\\d+x\\d+\\+%1\\+-?\\d+\\s").arg(x),
                                  QRegularExpression::MultilineOption);
    QRegularExpressionMatchIterator matches =
        line.globalMatch(run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")}));
    while (matches.hasNext()) {
        bool ok = false;
        const quint32 id = matches.next().captured(1).toUInt(&ok, 16);
        if (ok
            && run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)})
                   .contains(QStringLiteral("Class: InputOnly")))
            return id;
    }
    return std::nullopt;
}

/// The top-level window that takes a press at the pointer: the child of the root it is in, or its client.
std::optional<quint32> windowUnderPointer()
{
    const QString text =
        run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    static const QRegularExpression window(QStringLiteral("^WINDOW=(\\d+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = window.match(text);
    bool ok = false;
    const quint32 id = m.hasMatch() ? m.captured(1).toUInt(&ok) : 0;
    return ok ? std::optional(id) : std::nullopt;
}

/// `xprop WM_STATE` of a client: "Normal" or "Iconic".
QString wmState(quint32 window)
{
    const QString text =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_STATE")});
    return text.section(QStringLiteral("window state: "), 1).section(u'\n', 0, 0).trimmed();
}

bool activate(quint32 window)
{
    return runXdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)})
           && waitUntil([window] { return xdotoolActiveWindow() == window; });
}

/// Minimises one window and moves another to the second desktop, as the window manager then has them: neither is
/// a candidate of snap assist.
bool minimiseAndSendAway(quint32 minimised, quint32 away)
{
    if (!runXdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), QString::number(minimised)}))
        return false;
    // Asked again until the window manager has taken it.
    const auto awayOnDesktop1 = [&] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("get_desktop_for_window"), QString::number(away)})
                       .trimmed()
                   == QLatin1String("1")
               || (runXdotool({QStringLiteral("set_desktop_for_window"), QString::number(away), QStringLiteral("1")})
                   && false);
    };
    return waitUntil([&] { return awayOnDesktop1() && wmState(minimised) == QLatin1String("Iconic"); });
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
class ModuleQvctl final {
public:
    ModuleQvctl(const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(QVCTL_PATH, arguments);
    }
    ~ModuleQvctl()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kWaitMs))
            m_process.kill();
        m_process.waitForFinished(kWaitMs);
        // What the module said, to read beside a failure.
        if (::testing::Test::HasFailure()) {
            m_err += m_process.readAllStandardError();
            std::fprintf(stderr, "qvctl said:\n%s\nand on standard error:\n%s\n", qPrintable(lines().join(u'\n')),
                         m_err.constData());
        }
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
    /// Waits until standard error has held `text` `count` times in all.
    bool waitForError(const QByteArray& text, qsizetype count = 1)
    {
        return waitUntil([&] {
            m_err += m_process.readAllStandardError();
            return m_err.count(text) >= count;
        });
    }
    bool waitForCount(const QString& line, qsizetype count)
    {
        return waitUntil([&] { return lines().count(line) >= count; });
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
    QByteArray m_err;
    QStringList m_lines;
};

/// Drags the window whose title bar `pressTitleBar` pressed into the band at the top of the usable area. The module
/// takes the window's frame at the drag's first motion and counts the drag as the window's move once a later motion
/// finds that frame moved; the window manager moves the window in its own time. So the pointer goes on only once the
/// module has had the first motion (it then watches Escape: the `keyWatches`th "keys on"), and moves once more after
/// the window manager has followed it.
bool dragIntoTopBand(ModuleQvctl& run, quint32 window, qsizetype keyWatches)
{
    if (!run.waitForError("keys on", keyWatches))
        return false;
    const auto grabbed = xwininfoFrame(window);
    const QPoint band(720, kModuleUsable.top() + 3);
    return grabbed && moveTo(band) && waitUntil([&] {
               const auto frame = xwininfoFrame(window);
               return frame && frame->topLeft() != grabbed->topLeft();
           })
           && moveTo(band);
}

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

/// A strip of three large miniatures at the top: 324 × 84 at (558, 37); half-h's zones are x 570–618 and 618–666 at
/// y 49–109.
const QRect kStrip(558, 37, 324, 84);
const QPoint kHalfLeft(594, 80);
const QPoint kHalfRight(642, 80);
// Thirds follow half-h after a gap of 6: its zones are x 672–704, 704–736 and 736–768.
const QPoint kThirdsLeft(688, 80);
const QPoint kThirdsRight(752, 80);

/// The strip stays open for the longest delay the settings allow while the pointer is away from it: on a loaded
/// machine the steps of a test can take longer than the usual delay, and no test here is about that delay.
QString stripSettings()
{
    return QStringLiteral(R"({"enabledLayoutIDs":["half-h","thirds","quadrants"],"panelSize":"large",)"
                          R"("panelPosition":"top","panelCloseDelay":10})");
}

/// The strip's settings without snap assist, whose offer after each snap would take the presses too.
QString stripSettingsWithoutAssist()
{
    return QStringLiteral(R"({"enabledLayoutIDs":["half-h","thirds","quadrants"],"panelSize":"large",)"
                          R"("panelPosition":"top","panelCloseDelay":10,"snapAssistEnabled":false})");
}

/// The managed windows in stacking order, bottom first.
QList<quint32> stacking()
{
    const QString text =
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<quint32> ids;
    const QString list = text.section(u'#', 1);
    for (const QString& item : list.split(u',', Qt::SkipEmptyParts)) {
        const QString hex = item.trimmed();
        bool ok = false;
        const quint32 id = (hex.startsWith(QLatin1String("0x")) ? hex.mid(2) : hex).toUInt(&ok, 16);
        if (ok)
            ids.append(id);
    }
    return ids;
}

QString settingsWithDirectShortcuts(bool on)
{
    return QStringLiteral(R"({"triggersEnabled":["topEdge",true,"edges",true,"directShortcuts",%1]})")
        .arg(on ? QStringLiteral("true") : QStringLiteral("false"));
}

/// The desktop's screen saver on the test's bus; it ends with its input.
class FakeScreenSaver final {
public:
    explicit FakeScreenSaver(const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(QV_FAKE_SCREENSAVER_PATH, {});
        m_ready = expect("ready");
    }
    ~FakeScreenSaver()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kWaitMs))
            m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }
    bool ready() const { return m_ready; }
    /// Sends ActiveChanged(active); true once the bus has passed it on.
    bool send(bool active)
    {
        m_process.write(active ? "active true\n" : "active false\n");
        return expect("sent");
    }

private:
    bool expect(const char* line)
    {
        return waitUntil([&] { return m_process.canReadLine() && m_process.readLine().trimmed() == line; });
    }

    QProcess m_process;
    bool m_ready = false;
};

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
        // New windows open on the current desktop and snap assist offers only its windows: every test starts on the
        // first, whatever an earlier activation of a window elsewhere left.
        ASSERT_TRUE(waitUntil([] {
            return run(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")}).trimmed() == QLatin1String("0")
                   || (runXdotool({QStringLiteral("set_desktop"), QStringLiteral("0")}) && false);
        }));
    }

    void TearDown() override
    {
        // Nothing held for the next test.
        runXdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        runXdotool({QStringLiteral("keyup"), QStringLiteral("super")});
        X11Test::TearDown();
    }

    /// `qvctl snap run` in the test's environment, on `settings`.
    ModuleQvctl snapRun(const QString& settings) const
    {
        return ModuleQvctl({QStringLiteral("snap"), QStringLiteral("run"), QStringLiteral("--settings"), settings},
                           m_environment);
    }

    /// The same, with the module's moves waiting for the window manager's confirmation up to the tests' bound: a
    /// loaded window manager misses the agent's quarter second, and a frame read back before it moved the window
    /// changes what the module makes of the move.
    ModuleQvctl snapRunWithPatientMoves(const QString& settings) const
    {
        return ModuleQvctl({QStringLiteral("snap"), QStringLiteral("run"), QStringLiteral("--settings"), settings,
                            QStringLiteral("--move-deadline"), QString::number(kWaitMs)},
                           m_environment);
    }

    bool qvctl(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.start(QVCTL_PATH, arguments);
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
    ModuleQvctl run = snapRun(settingsWithDirectShortcuts(true));
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));

    const QRect leftHalf(kModuleUsable.x(), kModuleUsable.y(), kModuleUsable.width() / 2, kModuleUsable.height());
    const QRect rightHalf(kModuleUsable.x() + kModuleUsable.width() / 2, kModuleUsable.y(), kModuleUsable.width() / 2,
                          kModuleUsable.height());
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
    EXPECT_TRUE(frameBecomes(left.window(), kModuleUsable));
    ASSERT_TRUE(key("ctrl+alt+Down"));
    EXPECT_TRUE(frameBecomes(left.window(), *before));
    EXPECT_TRUE(run.finish());
}

TEST_F(SnapModuleDisplayTest, SavedOffByAnotherProcessTheArrowsReachTheWindow)
{
    TestClient client({QStringLiteral("--log-events")});
    ASSERT_TRUE(client.waitUntilManaged());
    ASSERT_TRUE(qvctl({QStringLiteral("token"), QStringLiteral("rotate")}));
    ModuleQvctl run = snapRun(settingsWithDirectShortcuts(true));
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
    ASSERT_TRUE(activate(client.window()));
    ASSERT_TRUE(key("ctrl+alt+Up"));
    ASSERT_TRUE(frameBecomes(client.window(), kModuleUsable));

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
    holder.start(QVCTL_PATH, {QStringLiteral("hotkey"), QStringLiteral("listen"), QStringLiteral("other/left"),
                              QString::fromUtf8(binding)});
    QByteArray holderErr;
    ASSERT_TRUE(waitUntil([&] {
        holderErr += holder.readAllStandardError();
        return holderErr.contains("listening");
    }));

    TestClient client(
        {QStringLiteral("--log-events"), QStringLiteral("--geometry"), QStringLiteral("400x300+500+300")});
    ASSERT_TRUE(client.waitUntilManaged());
    ModuleQvctl run = snapRun(settingsWithDirectShortcuts(true));
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
    EXPECT_TRUE(run.waitForLine(QStringLiteral("hotkey error snap registrationFailed(10)")));
    ASSERT_TRUE(activate(client.window()));
    // Nothing of the module stays grabbed: its other combinations reach the window.
    ASSERT_TRUE(key("ctrl+alt+Right"));
    EXPECT_TRUE(client.waitForLine(QStringLiteral("key 0x%1 Right").arg(client.window(), 0, 16)));
    EXPECT_EQ(run.lines().count(QStringLiteral("hotkey error snap registrationFailed(10)")), 1);
    ASSERT_TRUE(dragToLeftEdge(client.window()));
    EXPECT_TRUE(frameBecomes(client.window(), QRect(kModuleUsable.x(), kModuleUsable.y(), kModuleUsable.width() / 2,
                                                    kModuleUsable.height())));
    EXPECT_TRUE(run.finish());
    holder.kill();
    holder.waitForFinished(kWaitMs);
}

TEST_F(SnapModuleDisplayTest, AssistCandidatesLeaveOutMinimisedAwayAndExcludedWindows)
{
    TestClient windows({QStringLiteral("--count"), QStringLiteral("4")});
    ASSERT_TRUE(windows.waitUntilManaged(4));
    const QList<quint32> w = windows.windows();
    ASSERT_TRUE(runXdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), QString::number(w[1])}));
    ASSERT_TRUE(runXdotool({QStringLiteral("set_desktop_for_window"), QString::number(w[2]), QStringLiteral("1")}));
    ASSERT_TRUE(activate(w[3]));
    ASSERT_TRUE(activate(w[0]));
    // The window manager takes the minimise and the desktop change in its own time: asked again until they show.
    QList<qint64> ids;
    waitUntil(
        [&] {
            QProcess process;
            process.setProcessEnvironment(m_environment);
            process.start(QVCTL_PATH, {QStringLiteral("snap"), QStringLiteral("assist-candidates"),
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
            // A busy window manager can drop a request that came while it was still settling the new windows: the
            // requests are asked again, as a user would, while their effect does not show.
            if (ids.contains(qint64(w[1])))
                (void)runXdotool({QStringLiteral("windowminimize"), QString::number(w[1])});
            if (ids.contains(qint64(w[2])))
                (void)runXdotool(
                    {QStringLiteral("set_desktop_for_window"), QString::number(w[2]), QStringLiteral("1")});
            return ids == QList<qint64>{qint64(w[3])};
        },
        4 * kWaitMs);
    EXPECT_EQ(ids, QList<qint64>{qint64(w[3])}) << "not minimised, not on the other desktop, not excluded";
}

TEST_F(SnapModuleDisplayTest, DragsToTheEdgeWithSuperHeldOrAfterEscapeDoNotSnap)
{
    // Without snap assist, whose offer would watch keys too.
    ModuleQvctl run = snapRun(QStringLiteral(R"({"snapAssistEnabled":false})"));
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
    const QRect leftHalf(kModuleUsable.x(), kModuleUsable.y(), kModuleUsable.width() / 2, kModuleUsable.height());
    const QRect rightHalf(kModuleUsable.x() + kModuleUsable.width() / 2, kModuleUsable.y(), kModuleUsable.width() / 2,
                          kModuleUsable.height());
    struct Case {
        const char* name;
        std::function<bool()> duringDrag;
    };
    int keyWatches = 0;
    const Case cases[] = {
        {"Super held",
         [] {
             return runXdotool({QStringLiteral("keydown"), QStringLiteral("super")});
         }},
        // Escape counts once the listener watches keys, which it starts with the drag.
        {"Escape during the drag", [&] { return run.waitForError("keys on", ++keyWatches) && key("Escape"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClient dragged({QStringLiteral("--geometry"), QStringLiteral("400x300+500+300")});
        TestClient witness({QStringLiteral("--geometry"), QStringLiteral("400x300+520+320")});
        ASSERT_TRUE(dragged.waitUntilManaged());
        ASSERT_TRUE(witness.waitUntilManaged());
        // The window manager's own move ends at Escape; the module's drag goes on to the release.
        ASSERT_TRUE(pressTitleBar(dragged.window()));
        ASSERT_TRUE(c.duringDrag());
        ASSERT_TRUE(steps(12, -120, 0));
        ASSERT_TRUE(runXdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        ASSERT_TRUE(runXdotool({QStringLiteral("keyup"), QStringLiteral("super")}));
        // Another window snapped after it: once it stands there, the release was handled long before.
        ASSERT_TRUE(activate(witness.window()));
        ASSERT_TRUE(key("ctrl+alt+Right"));
        ASSERT_TRUE(frameBecomes(witness.window(), rightHalf));
        EXPECT_FALSE(near(xwininfoFrame(dragged.window()), leftHalf));
    }
    EXPECT_TRUE(run.finish());
}

TEST_F(SnapModuleDisplayTest, TheStripOpensByDwellingAtTheTopOrHoldingStillAndClosesWhenReleasedAway)
{
    ModuleQvctl run = snapRun(stripSettings());
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
    const auto stripShown = [] { return shownAt(kStrip); };
    TestClient client({QStringLiteral("--geometry"), QStringLiteral("400x300+500+300")});
    ASSERT_TRUE(client.waitUntilManaged());

    // Dragged into the band at the top and held there: the strip opens; released on a zone, the window takes it.
    const auto from = xwininfoFrame(client.window());
    ASSERT_TRUE(pressTitleBar(client.window()));
    ASSERT_TRUE(dragIntoTopBand(run, client.window(), 1));
    ASSERT_TRUE(waitUntil(stripShown));
    ASSERT_TRUE(moveTo(kHalfRight));
    ASSERT_TRUE(settledAwayFrom(client.window(), from));
    ASSERT_TRUE(runXdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    EXPECT_TRUE(frameBecomes(client.window(), QRect(kModuleUsable.x() + kModuleUsable.width() / 2, kModuleUsable.y(),
                                                    kModuleUsable.width() / 2, kModuleUsable.height())));
    EXPECT_TRUE(waitUntil([&] { return !stripShown(); }));

    // Pressed on the title bar and held still: the strip opens; released away from it, it closes.
    const auto frame = xwininfoFrame(client.window());
    ASSERT_TRUE(frame);
    ASSERT_TRUE(moveTo(QPoint(frame->left() + frame->width() / 2, frame->top() + 8)));
    ASSERT_TRUE(runXdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    ASSERT_TRUE(waitUntil(stripShown));
    ASSERT_TRUE(moveTo(QPoint(1000, 700)));
    ASSERT_TRUE(runXdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    EXPECT_TRUE(waitUntil([&] { return !stripShown(); }));
    EXPECT_TRUE(run.finish());
}

TEST_F(SnapModuleDisplayTest, AScreenLockDuringADragHidesTheStripAndEndsTheDrag)
{
    FakeScreenSaver saver(m_environment);
    ASSERT_TRUE(saver.ready());
    ModuleQvctl run = snapRun(stripSettings());
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
    const auto stripShown = [] { return shownAt(kStrip); };
    TestClient locked({QStringLiteral("--geometry"), QStringLiteral("400x300+500+300")});
    TestClient witness({QStringLiteral("--geometry"), QStringLiteral("400x300+520+320")});
    ASSERT_TRUE(locked.waitUntilManaged());
    ASSERT_TRUE(witness.waitUntilManaged());

    ASSERT_TRUE(pressTitleBar(locked.window()));
    ASSERT_TRUE(dragIntoTopBand(run, locked.window(), 1));
    ASSERT_TRUE(waitUntil(stripShown));
    ASSERT_TRUE(saver.send(true));
    EXPECT_TRUE(waitUntil([&] { return !stripShown(); }));
    // Released where a zone of the strip was: the drag ended with the lock, so nothing snaps.
    ASSERT_TRUE(moveTo(kHalfLeft));
    ASSERT_TRUE(runXdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(saver.send(false));
    ASSERT_TRUE(activate(witness.window()));
    ASSERT_TRUE(key("ctrl+alt+Left"));
    ASSERT_TRUE(frameBecomes(witness.window(), QRect(kModuleUsable.x(), kModuleUsable.y(), kModuleUsable.width() / 2,
                                                     kModuleUsable.height())));
    EXPECT_FALSE(near(xwininfoFrame(locked.window()),
                      QRect(kModuleUsable.x(), kModuleUsable.y(), kModuleUsable.width() / 2, kModuleUsable.height())));
    EXPECT_TRUE(run.finish());
}

TEST_F(SnapModuleDisplayTest, ACornerSnapReshapesAnEdgeGroup)
{
    TestClient left({QStringLiteral("--geometry"), QStringLiteral("400x300+300+200")});
    TestClient right({QStringLiteral("--geometry"), QStringLiteral("400x300+500+300")});
    TestClient corner({QStringLiteral("--geometry"), QStringLiteral("400x300+400+400")});
    ASSERT_TRUE(left.waitUntilManaged());
    ASSERT_TRUE(right.waitUntilManaged());
    ASSERT_TRUE(corner.waitUntilManaged());
    ModuleQvctl run = snapRunWithPatientMoves(settingsWithDirectShortcuts(true));
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
    ASSERT_TRUE(activate(left.window()));
    ASSERT_TRUE(key("ctrl+alt+Left"));
    ASSERT_TRUE(activate(right.window()));
    ASSERT_TRUE(key("ctrl+alt+Right"));
    ASSERT_TRUE(run.waitForLine(groupsLine({{1, QStringLiteral("half-h"), {left.window(), right.window()}}})));

    // Dropped in the top right corner: the left half and the corner make "half-left-two-right", and the window
    // of the right half is displaced. Raised first: the halves cover the whole screen.
    ASSERT_TRUE(activate(corner.window()));
    const auto cornerFrom = xwininfoFrame(corner.window());
    ASSERT_TRUE(pressTitleBar(corner.window()));
    ASSERT_TRUE(steps(12, 120, 0));
    ASSERT_TRUE(moveTo(QPoint(kModuleUsable.right() - 1, kModuleUsable.top() + 2)));
    ASSERT_TRUE(settledAwayFrom(corner.window(), cornerFrom));
    ASSERT_TRUE(runXdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(
        run.waitForLine(groupsLine({{1, QStringLiteral("half-left-two-right"), {left.window(), corner.window()}}})));
    const QRect topRight(kModuleUsable.x() + kModuleUsable.width() / 2, kModuleUsable.y(), kModuleUsable.width() / 2,
                         kModuleUsable.height() / 2);
    EXPECT_TRUE(frameBecomes(corner.window(), topRight));
    EXPECT_TRUE(run.finish());
}

TEST_F(SnapModuleDisplayTest, TheDesktopsEdgeTilingIsTurnedOffWhileRunningOnlyWhenGrantedAndPresent)
{
    const QString mutter = QStringLiteral(R"(<schema id="org.gnome.mutter" path="/org/gnome/mutter/">
  <key name="edge-tiling" type="b"><default>true</default></key>
</schema>)");
    const QString other = QStringLiteral(R"(<schema id="org.example.other" path="/org/example/other/">
  <key name="flag" type="b"><default>true</default></key>
</schema>)");
    struct Case {
        const char* name;
        const QString& schemas;
        const char* onboarding;
        bool appliedBefore;
        const char* whileRunning;
    };
    const Case cases[] = {
        {"granted", mutter, R"({"snap.nativeTiling":"granted"})", false, "false"},
        {"granted, already applied", mutter, R"({"snap.nativeTiling":"granted"})", true, "false"},
        {"not granted", mutter, R"({"snap.nativeTiling":"denied"})", false, "true"},
        {"no schema", other, R"({"snap.nativeTiling":"granted"})", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::GSettingsWorld world;
        world.create(c.schemas);
        QProcessEnvironment environment = world.environment();
        environment.remove(QStringLiteral("QV_TEST_WIDGETS"));
        const auto qvctlIn = [&](const QStringList& arguments) { return world.run(QVCTL_PATH, arguments); };
        const auto edgeTiling = [&] {
            return world.gsettings(
                {QStringLiteral("get"), QStringLiteral("org.gnome.mutter"), QStringLiteral("edge-tiling")});
        };
        ASSERT_EQ(qvctlIn({QStringLiteral("token"), QStringLiteral("rotate")}).exitCode, 0);
        ASSERT_EQ(qvctlIn({QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("onboarding.status"),
                           QString::fromLatin1(c.onboarding)})
                      .exitCode,
                  0);
        if (c.appliedBefore) {
            ASSERT_EQ(
                qvctlIn({QStringLiteral("system-setting"), QStringLiteral("apply"), QStringLiteral("nativeTiling")})
                    .out,
                QStringLiteral("applied"));
        }
        {
            ModuleQvctl run({QStringLiteral("snap"), QStringLiteral("run")}, environment);
            ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
            if (c.whileRunning) {
                EXPECT_EQ(edgeTiling().out, QString::fromLatin1(c.whileRunning));
            }
            EXPECT_TRUE(run.finish());
        }
        if (c.whileRunning) {
            EXPECT_EQ(edgeTiling().out, QStringLiteral("true")) << "as it was before, or as it was first found";
        } else {
            EXPECT_NE(edgeTiling().exitCode, 0) << "the schema is not there";
            EXPECT_FALSE(QFile::exists(world.keyfile())) << "nothing written";
        }
    }
}

TEST_F(SnapModuleDisplayTest, DraggingADividerStripResizesBothWindowsDownToATenthOfTheScreen)
{
    TestClient left({QStringLiteral("--geometry"), QStringLiteral("400x300+300+200")});
    TestClient right({QStringLiteral("--geometry"), QStringLiteral("400x300+500+300")});
    ASSERT_TRUE(left.waitUntilManaged());
    ASSERT_TRUE(right.waitUntilManaged());
    ModuleQvctl run = snapRun(settingsWithDirectShortcuts(true));
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
    ASSERT_TRUE(activate(left.window()));
    ASSERT_TRUE(key("ctrl+alt+Left"));
    ASSERT_TRUE(activate(right.window()));
    ASSERT_TRUE(key("ctrl+alt+Right"));
    ASSERT_TRUE(run.waitForLineStarting(QStringLiteral("overlay criado grupo=1 ")));

    const auto dividerLine = [&](const QString& start) {
        const QRegularExpression pattern(
            QStringLiteral("^%1 grupo=1: id=%2 pedido=\\S+ \\S+ aplicado=\\S+ \\S+ ok \\| id=%3 pedido=\\S+ \\S+ "
                           "aplicado=\\S+ \\S+ ok$")
                .arg(QRegularExpression::escape(start))
                .arg(left.window())
                .arg(right.window()));
        return waitUntil([&] {
            const QStringList all = run.lines();
            return std::any_of(all.begin(), all.end(), [&](const QString& l) { return pattern.match(l).hasMatch(); });
        });
    };
    struct Step {
        const char* name;
        int from;
        int to;
        const char* line;
        int split;
    };
    const Step steps[] = {
        {"to 900", 720, 900, "fronteira vertical@0.500 → 0.625", 900},
        // The strip was presented again at the new boundary; the left window keeps a tenth of the screen.
        {"past the limit", 900, 60, "fronteira vertical@0.625 → 0.042", 144},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(runXdotool({QStringLiteral("mousemove"), QString::number(step.from), QStringLiteral("400")}));
        // The strip is placed at the boundary before it is mapped and raised over the windows: a press before then
        // would go to a window beneath. So the press waits until the strip is the window under the pointer.
        ASSERT_TRUE(waitUntil([&] {
            const auto strip = dividerStripAt(step.from - 6);
            return strip && windowUnderPointer() == strip;
        }));
        ASSERT_TRUE(runXdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        ASSERT_TRUE(runXdotool({QStringLiteral("mousemove"), QString::number(step.to), QStringLiteral("400")}));
        ASSERT_TRUE(runXdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        EXPECT_TRUE(dividerLine(QString::fromUtf8(step.line)));
        EXPECT_TRUE(frameBecomes(left.window(),
                                 QRect(kModuleUsable.x(), kModuleUsable.y(), step.split, kModuleUsable.height())));
        EXPECT_TRUE(frameBecomes(right.window(), QRect(kModuleUsable.x() + step.split, kModuleUsable.y(),
                                                       kModuleUsable.width() - step.split, kModuleUsable.height())));
    }
    EXPECT_TRUE(run.finish());
}

/// Two windows snapped left and right by their direct shortcuts, standing as group 1 for the `time`-th time.
bool formHalves(ModuleQvctl& run, const TestClient& left, const TestClient& right, qsizetype time = 1)
{
    return activate(left.window()) && key("ctrl+alt+Left") && activate(right.window()) && key("ctrl+alt+Right")
           && run.waitForCount(groupsLine({{1, QStringLiteral("half-h"), {left.window(), right.window()}}}), time);
}

QString overlayCreated(int id, const TestClient& left, const TestClient& right)
{
    return QStringLiteral("overlay criado grupo=%1 janelas=[id=%2,id=%3] fronteiras=[vertical@0.500] "
                          "tela=(0,25 1440x875)")
        .arg(id)
        .arg(left.window())
        .arg(right.window());
}

TEST_F(SnapModuleDisplayTest, WithGroupActionsAGroupMinimisesRestoresDissolvesAndClosesAsOne)
{
    TestClient left({QStringLiteral("--geometry"), QStringLiteral("400x300+300+200")});
    TestClient right({QStringLiteral("--geometry"), QStringLiteral("400x300+500+300")});
    ASSERT_TRUE(left.waitUntilManaged());
    ASSERT_TRUE(right.waitUntilManaged());
    ModuleQvctl run = snapRun(settingsWithDirectShortcuts(true));
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
    ASSERT_TRUE(formHalves(run, left, right));
    ASSERT_TRUE(run.waitForLine(overlayCreated(1, left, right)));
    const QRect leftHalf(kModuleUsable.x(), kModuleUsable.y(), kModuleUsable.width() / 2, kModuleUsable.height());
    const QRect rightHalf(kModuleUsable.x() + kModuleUsable.width() / 2, kModuleUsable.y(), kModuleUsable.width() / 2,
                          kModuleUsable.height());

    // Raising a member keeps the group: the minimise below still takes both.
    ASSERT_TRUE(activate(left.window()));
    ASSERT_TRUE(
        runXdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), QString::number(left.window())}));
    EXPECT_TRUE(waitUntil([&] { return wmState(right.window()) == QLatin1String("Iconic"); }));
    EXPECT_TRUE(run.waitForLine(QStringLiteral("overlay descartado grupo=1 motivo=grupo minimizado")));

    // Shown again: the other member comes back too, both in their zones, under a new overlay.
    ASSERT_TRUE(activate(left.window()));
    EXPECT_TRUE(waitUntil([&] { return wmState(right.window()) == QLatin1String("Normal"); }));
    EXPECT_TRUE(frameBecomes(left.window(), leftHalf));
    EXPECT_TRUE(frameBecomes(right.window(), rightHalf));
    EXPECT_TRUE(run.waitForCount(overlayCreated(1, left, right), 2));

    // Moved by hand: the group dissolves.
    ASSERT_TRUE(runXdotool(
        {QStringLiteral("windowmove"), QString::number(left.window()), QStringLiteral("200"), QStringLiteral("200")}));
    EXPECT_TRUE(run.waitForLine(QStringLiteral("overlay descartado grupo=1 motivo=grupo dissolvido")));
    EXPECT_TRUE(run.waitForLine(QStringLiteral(R"({"groups":[]})")));

    // Formed again and one member closed: the group goes.
    ASSERT_TRUE(formHalves(run, left, right, 2));
    ASSERT_TRUE(run.waitForCount(overlayCreated(1, left, right), 3));
    // Closed as the close button does: the window manager asks the client, which destroys its window.
    QProcess close;
    close.start(QStringLiteral("wmctrl"),
                {QStringLiteral("-i"), QStringLiteral("-c"), QString::number(right.window())});
    ASSERT_TRUE(close.waitForFinished(kWaitMs) && close.exitCode() == 0);
    EXPECT_TRUE(run.waitForCount(QStringLiteral(R"({"groups":[]})"), 2));
    EXPECT_TRUE(run.waitForCount(QStringLiteral("overlay descartado grupo=1 motivo=grupo dissolvido"), 2));
    EXPECT_TRUE(run.finish());
}

TEST_F(SnapModuleDisplayTest, WithGroupActionsOffMembersActAloneButAGoneWindowStillLeaves)
{
    TestClient left({QStringLiteral("--geometry"), QStringLiteral("400x300+300+200")});
    TestClient right({QStringLiteral("--geometry"), QStringLiteral("400x300+500+300")});
    ASSERT_TRUE(left.waitUntilManaged());
    ASSERT_TRUE(right.waitUntilManaged());
    ASSERT_TRUE(qvctl({QStringLiteral("token"), QStringLiteral("rotate")}));
    ModuleQvctl run = snapRun(settingsWithDirectShortcuts(true));
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
    ASSERT_TRUE(formHalves(run, left, right));
    ASSERT_TRUE(run.waitForLine(overlayCreated(1, left, right)));
    const QString off = QStringLiteral(
        R"({"triggersEnabled":["topEdge",true,"edges",true,"directShortcuts",true],"groupActionsEnabled":false})");
    ASSERT_TRUE(qvctl({QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("snap"), off}));
    EXPECT_TRUE(run.waitForLine(QStringLiteral("overlay descartado grupo=1 motivo=cadeia desligada")));

    // Minimised, shown again, moved and resized by hand: the group stands and the other member stays put.
    ASSERT_TRUE(
        runXdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), QString::number(left.window())}));
    ASSERT_TRUE(activate(left.window()));
    ASSERT_TRUE(runXdotool(
        {QStringLiteral("windowmove"), QString::number(left.window()), QStringLiteral("200"), QStringLiteral("200")}));
    ASSERT_TRUE(runXdotool(
        {QStringLiteral("windowsize"), QString::number(left.window()), QStringLiteral("300"), QStringLiteral("250")}));
    ASSERT_TRUE(waitUntil([&] { return xwininfoFrame(left.window()) && xwininfoFrame(left.window())->left() == 200; }));
    // Switched on again, the standing group shows its overlay with both members.
    ASSERT_TRUE(qvctl(
        {QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("snap"), settingsWithDirectShortcuts(true)}));
    EXPECT_TRUE(run.waitForCount(overlayCreated(1, left, right), 2));
    EXPECT_EQ(wmState(right.window()), QStringLiteral("Normal"));
    EXPECT_TRUE(
        near(xwininfoFrame(right.window()), QRect(kModuleUsable.x() + kModuleUsable.width() / 2, kModuleUsable.y(),
                                                  kModuleUsable.width() / 2, kModuleUsable.height())));
    EXPECT_EQ(run.lines().count(QStringLiteral(R"({"groups":[]})")), 0);

    // Off again, a killed client still leaves its group.
    ASSERT_TRUE(qvctl({QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("snap"), off}));
    ASSERT_TRUE(run.waitForCount(QStringLiteral("overlay descartado grupo=1 motivo=cadeia desligada"), 2));
    right.kill();
    EXPECT_TRUE(run.waitForLine(QStringLiteral(R"({"groups":[]})")));
    EXPECT_TRUE(run.finish());
}

TEST_F(SnapModuleDisplayTest, SnapAssistHidesOnEscapeAClickOutsideAndANewDrag)
{
    TestClient windows({QStringLiteral("--count"), QStringLiteral("4")});
    ASSERT_TRUE(windows.waitUntilManaged(4));
    const QList<quint32> w = windows.windows();
    ASSERT_TRUE(minimiseAndSendAway(w[2], w[3]));
    ModuleQvctl run = snapRun(settingsWithDirectShortcuts(true));
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
    const QString offered = QStringLiteral("assistente oferecido zonas=1 candidatos=");
    const QString hidden = QStringLiteral("assistente escondido");
    struct Case {
        const char* name;
        std::function<bool()> dismiss;
    };
    const Case cases[] = {
        {"Escape", [] { return key("Escape"); }},
        {"a click outside",
         [] {
             return runXdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("600"),
                                QStringLiteral("click"), QStringLiteral("1")});
         }},
        {"a new drag",
         [&] {
             return pressTitleBar(w[0]) && runXdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
         }},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        ASSERT_TRUE(activate(w[0]));
        ASSERT_TRUE(key("ctrl+alt+Left"));
        ASSERT_TRUE(waitUntil([&] {
            const QStringList all = run.lines();
            return std::count_if(all.begin(), all.end(), [&](const QString& l) { return l.startsWith(offered); })
                   >= round;
        }));
        // The offer takes Escape and presses once the listener watches keys.
        ASSERT_TRUE(run.waitForError("keys on", round));
        ASSERT_TRUE(c.dismiss());
        EXPECT_TRUE(run.waitForCount(hidden, round));
    }
    EXPECT_TRUE(run.finish());
}

TEST_F(SnapModuleDisplayTest, StripClicksSnapInZoneOrderAndAnotherLayoutStartsANewGroup)
{
    TestClient a({QStringLiteral("--geometry"), QStringLiteral("400x300+300+200")});
    TestClient b({QStringLiteral("--geometry"), QStringLiteral("400x300+500+300")});
    TestClient c({QStringLiteral("--geometry"), QStringLiteral("400x300+400+400")});
    TestClient d({QStringLiteral("--geometry"), QStringLiteral("400x300+600+250")});
    for (TestClient* client : {&a, &b, &c, &d})
        ASSERT_TRUE(client->waitUntilManaged());
    ModuleQvctl run = snapRun(stripSettingsWithoutAssist());
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
    const auto stripShown = [] { return shownAt(kStrip); };
    // "panel.open" shows the strip for the focused window, which keeps the focus; a click on a zone snaps it.
    const auto snapByStrip = [&](const TestClient& client, const QPoint& zone, const QRect& frame) {
        return activate(client.window()) && key("ctrl+alt+space") && waitUntil(stripShown) && moveTo(zone)
               && runXdotool({QStringLiteral("click"), QStringLiteral("1")}) && frameBecomes(client.window(), frame)
               && waitUntil([&] { return !stripShown(); });
    };
    const int third = kModuleUsable.width() / 3;
    struct Step {
        const char* name;
        const TestClient& client;
        QPoint zone;
        QRect frame;
        QString groups;
    };
    const Step steps[] = {
        // The right half first: the group lists its windows in the layout's zone order all the same.
        {"b to the right half", b, kHalfRight,
         QRect(kModuleUsable.x() + kModuleUsable.width() / 2, kModuleUsable.y(), kModuleUsable.width() / 2,
               kModuleUsable.height()),
         QString()},
        {"a to the left half", a, kHalfLeft,
         QRect(kModuleUsable.x(), kModuleUsable.y(), kModuleUsable.width() / 2, kModuleUsable.height()),
         groupsLine({{1, QStringLiteral("half-h"), {a.window(), b.window()}}})},
        // Another layout starts forming anew; the standing group stays.
        {"c to the right third", c, kThirdsRight,
         QRect(kModuleUsable.x() + 2 * third, kModuleUsable.y(), third, kModuleUsable.height()), QString()},
        {"d to the left third", d, kThirdsLeft,
         QRect(kModuleUsable.x(), kModuleUsable.y(), third, kModuleUsable.height()),
         groupsLine({{1, QStringLiteral("half-h"), {a.window(), b.window()}},
                     {2, QStringLiteral("thirds"), {d.window(), c.window()}}})},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(snapByStrip(step.client, step.zone, step.frame));
        if (!step.groups.isEmpty())
            EXPECT_TRUE(run.waitForLine(step.groups));
    }
    EXPECT_TRUE(run.finish());
}

TEST_F(SnapModuleDisplayTest, TheGroupKeyBringsAMinimisedGroupBackRaisedIntoItsZones)
{
    TestClient left({QStringLiteral("--geometry"), QStringLiteral("400x300+300+200")});
    TestClient right({QStringLiteral("--geometry"), QStringLiteral("400x300+500+300")});
    TestClient cover({QStringLiteral("--geometry"), QStringLiteral("1000x700+200+100")});
    for (TestClient* client : {&left, &right, &cover})
        ASSERT_TRUE(client->waitUntilManaged());
    ModuleQvctl run = snapRun(settingsWithDirectShortcuts(true));
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
    ASSERT_TRUE(formHalves(run, left, right));
    ASSERT_TRUE(run.waitForLine(overlayCreated(1, left, right)));
    const QRect leftHalf(kModuleUsable.x(), kModuleUsable.y(), kModuleUsable.width() / 2, kModuleUsable.height());
    const QRect rightHalf(kModuleUsable.x() + kModuleUsable.width() / 2, kModuleUsable.y(), kModuleUsable.width() / 2,
                          kModuleUsable.height());
    const auto above = [&](quint32 window) {
        const QList<quint32> order = stacking();
        return order.indexOf(window) > order.indexOf(cover.window()) && order.contains(cover.window());
    };
    // Several rounds: a minimise the module reads only after the restore must not take the group down again.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(activate(cover.window()));
        ASSERT_TRUE(
            runXdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), QString::number(left.window())}));
        ASSERT_TRUE(waitUntil([&] { return wmState(right.window()) == QLatin1String("Iconic"); }));
        ASSERT_TRUE(key("ctrl+alt+1"));
        EXPECT_TRUE(frameBecomes(left.window(), leftHalf));
        EXPECT_TRUE(frameBecomes(right.window(), rightHalf));
        EXPECT_TRUE(waitUntil([&] { return above(left.window()) && above(right.window()); }));
        // The overlay comes back with the group, and no late minimise takes it down again.
        EXPECT_TRUE(run.waitForCount(overlayCreated(1, left, right), round + 1));
        EXPECT_EQ(wmState(left.window()), QStringLiteral("Normal"));
        EXPECT_EQ(wmState(right.window()), QStringLiteral("Normal"));
        EXPECT_EQ(run.lines().count(QStringLiteral("overlay descartado grupo=1 motivo=grupo minimizado")), round);
    }
    EXPECT_TRUE(run.finish());
}

TEST_F(SnapModuleDisplayTest, AClickOnAnAssistCandidateSnapsItIntoTheZoneAndFormsTheGroup)
{
    TestClient windows({QStringLiteral("--count"), QStringLiteral("5")});
    ASSERT_TRUE(windows.waitUntilManaged(5));
    const QList<quint32> w = windows.windows();
    ASSERT_TRUE(minimiseAndSendAway(w[3], w[4]));
    for (const int i : {2, 1, 0})
        ASSERT_TRUE(activate(w[i]));
    ModuleQvctl run = snapRun(settingsWithDirectShortcuts(true));
    ASSERT_TRUE(run.waitForLine(QStringLiteral("running")));
    ASSERT_TRUE(key("ctrl+alt+Left"));

    // Two eligible windows, not the minimised one nor the one on the other desktop nor the snapped one.
    const QString offered = QStringLiteral("assistente oferecido zonas=1 candidatos=2");
    ASSERT_TRUE(run.waitForLine(offered));
    const QRect rightHalf(kModuleUsable.x() + kModuleUsable.width() / 2, kModuleUsable.y(), kModuleUsable.width() / 2,
                          kModuleUsable.height());
    // The panel stands over the zone, inside a pixel of its frame.
    ASSERT_TRUE(waitUntil([&] { return shownAt(rightHalf, 2); }));
    // Two cards of 168 side by side, 12 apart, centred in the zone: the first is the most recently used window.
    const QPoint firstCard(rightHalf.center().x() - 90, rightHalf.center().y());
    ASSERT_TRUE(runXdotool({QStringLiteral("mousemove"), QString::number(firstCard.x()), QString::number(firstCard.y()),
                            QStringLiteral("click"), QStringLiteral("1")}));
    const QString picked = QStringLiteral("assistente escolheu zona=0 id=%1").arg(w[1]);
    EXPECT_TRUE(run.waitForLine(picked));
    EXPECT_TRUE(frameBecomes(w[1], rightHalf));
    EXPECT_TRUE(run.waitForLine(groupsLine({{1, QStringLiteral("half-h"), {w[0], w[1]}}})));
    // The layout is full: hidden, and only after the pick.
    EXPECT_TRUE(run.waitForLine(QStringLiteral("assistente escondido")));
    const QStringList lines = run.lines();
    EXPECT_LT(lines.indexOf(picked), lines.indexOf(QStringLiteral("assistente escondido")));
    EXPECT_TRUE(run.finish());
}

}  // namespace
