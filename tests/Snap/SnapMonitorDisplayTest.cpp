// The pointer monitor and the engine on the test session's display, driven by xdotool, seen through
// `qvctl snap monitor` and `qvctl snap live`.
#include <functional>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include "QvTestPaths.h"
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

/// A warp raises no raw event; a relative move is input.
bool warp(const QPoint& to)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
}

bool moveBy(int dx, int dy)
{
    return xdotool(
        {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QString::number(dx), QString::number(dy)});
}

bool button(const char* action, int which)
{
    return xdotool({QString::fromLatin1(action), QString::number(which)});
}

bool key(const char* action, const char* name)
{
    return xdotool({QString::fromLatin1(action), QString::fromLatin1(name)});
}

/// A qvctl command whose JSON lines are read as they come.
class Qvctl final {
public:
    explicit Qvctl(const QStringList& arguments) { m_process.start(QVCTL_PATH, arguments); }
    ~Qvctl()
    {
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }
    /// Waits until stderr has held `text` `count` times in all.
    bool waitForError(const QByteArray& text, int count = 1)
    {
        return waitUntil([&] {
            m_err += m_process.readAllStandardError();
            return m_err.count(text) >= count;
        });
    }
    bool waitForLines(const std::function<bool(const QList<QJsonObject>&)>& condition)
    {
        return waitUntil([&] {
            read();
            return condition(m_lines);
        });
    }
    QList<QJsonObject> lines()
    {
        read();
        return m_lines;
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }

private:
    void read()
    {
        m_pending += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            m_lines.append(QJsonDocument::fromJson(m_pending.left(end)).object());
            m_pending.remove(0, end + 1);
        }
    }
    QProcess m_process;
    QByteArray m_pending;
    QByteArray m_err;
    QList<QJsonObject> m_lines;
};

QString kind(const QJsonObject& line)
{
    return line.value(QLatin1String("event")).toString();
}

qsizetype countOf(const QList<QJsonObject>& lines, const QString& k, qsizetype from = 0)
{
    qsizetype n = 0;
    for (qsizetype i = from; i < lines.size(); ++i)
        n += kind(lines[i]) == k;
    return n;
}

qsizetype lastIndexOf(const QList<QJsonObject>& lines, const QString& k)
{
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (kind(lines[i]) == k)
            return i;
    return -1;
}

/// The kinds of lines[from, to), ticks left out.
QStringList kindsWithoutTicks(const QList<QJsonObject>& lines, qsizetype from, qsizetype to)
{
    QStringList kinds;
    for (qsizetype i = from; i < to; ++i)
        if (kind(lines[i]) != QLatin1String("tick"))
            kinds.append(kind(lines[i]));
    return kinds;
}

class SnapMonitorDisplayTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) {
            ASSERT_TRUE(warp(QPoint(700, 500)));
        }
    }
    void TearDown() override
    {
        // Leave nothing held for the next test.
        button("mouseup", 1);
        key("keyup", "super");
        X11Test::TearDown();
    }
};

TEST_F(SnapMonitorDisplayTest, PressDragsAndReleaseThenPollingUntilTheQuestionSaysNo)
{
    Qvctl monitor({QStringLiteral("snap"), QStringLiteral("monitor"), QStringLiteral("--poll-after-release"),
                   QStringLiteral("3")});
    ASSERT_TRUE(monitor.waitForError("watching"));
    ASSERT_TRUE(button("mousedown", 1));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(moveBy(10, 0));
    // Held long enough for the ticker to show up between the drags and the release.
    ASSERT_TRUE(monitor.waitForLines([](const auto& l) {
        const qsizetype drag = lastIndexOf(l, QStringLiteral("drag"));
        return countOf(l, QStringLiteral("drag")) >= 3 && drag >= 0 && countOf(l, QStringLiteral("tick"), drag) > 0;
    }));
    ASSERT_TRUE(button("mouseup", 1));
    ASSERT_TRUE(monitor.waitForLines([](const auto& l) { return countOf(l, QStringLiteral("hover")) == 3; }));
    // A right-button drag gives nothing; the next left press is the next line after the third pair.
    ASSERT_TRUE(button("mousedown", 3));
    ASSERT_TRUE(moveBy(10, 10));
    ASSERT_TRUE(button("mouseup", 3));
    ASSERT_TRUE(button("mousedown", 1));
    ASSERT_TRUE(monitor.waitForLines([](const auto& l) { return countOf(l, QStringLiteral("down")) == 2; }));
    ASSERT_TRUE(button("mouseup", 1));

    const QList<QJsonObject> lines = monitor.lines();
    qsizetype firstUp = -1;
    for (qsizetype i = 0; i < lines.size() && firstUp < 0; ++i)
        if (kind(lines[i]) == QLatin1String("up"))
            firstUp = i;
    ASSERT_EQ(kind(lines.first()), QStringLiteral("down"));
    EXPECT_EQ(kindsWithoutTicks(lines, 0, firstUp + 1), QStringList({"down", "drag", "drag", "drag", "up"}))
        << "no hover while the button is held";
    EXPECT_GT(countOf(lines.mid(0, firstUp), QStringLiteral("tick")), 0);
    QStringList afterRelease;
    for (qsizetype i = firstUp + 1; i < lines.size() && kind(lines[i]) != QLatin1String("down"); ++i)
        afterRelease.append(kind(lines[i]));
    EXPECT_EQ(afterRelease, QStringList({"hover", "tick", "hover", "tick", "hover", "tick"}));
    const QJsonObject down = lines.first();
    EXPECT_EQ(down.value(QLatin1String("screen")).toObject(),
              QJsonObject(
                  {{"x", kUsable.x()}, {"y", kUsable.y()}, {"width", kUsable.width()}, {"height", kUsable.height()}}));
    EXPECT_EQ(down.value(QLatin1String("point")).toObject(), QJsonObject({{"x", 700}, {"y", 500}}));
}

TEST_F(SnapMonitorDisplayTest, SuperMakesDragsSuppressedAndEscapeCountsOnlyDuringADrag)
{
    Qvctl monitor({QStringLiteral("snap"), QStringLiteral("monitor")});
    ASSERT_TRUE(monitor.waitForError("watching"));
    // Escape with the button up, and before the press's first drag, is not watched at all.
    ASSERT_TRUE(key("key", "Escape"));
    ASSERT_TRUE(button("mousedown", 1));
    ASSERT_TRUE(key("key", "Escape"));
    ASSERT_TRUE(moveBy(10, 0));
    ASSERT_TRUE(monitor.waitForError("keys on"));
    ASSERT_TRUE(key("key", "Escape"));
    ASSERT_TRUE(monitor.waitForLines([](const auto& l) { return countOf(l, QStringLiteral("cancel")) == 1; }));
    ASSERT_TRUE(key("keydown", "super"));
    ASSERT_TRUE(moveBy(10, 0));
    ASSERT_TRUE(monitor.waitForLines([](const auto& l) { return countOf(l, QStringLiteral("drag")) == 2; }));
    ASSERT_TRUE(key("keyup", "super"));
    ASSERT_TRUE(button("mouseup", 1));
    ASSERT_TRUE(monitor.waitForError("keys off"));
    ASSERT_TRUE(key("key", "Escape"));
    ASSERT_TRUE(button("click", 1));
    ASSERT_TRUE(monitor.waitForLines([](const auto& l) { return countOf(l, QStringLiteral("up")) == 2; }));

    const QList<QJsonObject> lines = monitor.lines();
    EXPECT_EQ(kindsWithoutTicks(lines, 0, lines.size()),
              QStringList({"down", "drag", "cancel", "drag", "up", "down", "up"}));
    QList<bool> suppressed;
    for (const QJsonObject& l : lines)
        if (kind(l) == QLatin1String("drag"))
            suppressed.append(l.value(QLatin1String("suppressed")).toBool());
    EXPECT_EQ(suppressed, QList<bool>({false, true}));
}

/// Presses on the title bar of `client`'s window and drags it, under the window manager, to the screen's left edge in
/// steps; `duringDrag` runs once the window moves, `beforeRelease` at the edge.
bool dragToLeftEdge(TestClient& client, const std::function<bool()>& duringDrag = {},
                    const std::function<bool()>& beforeRelease = {})
{
    const auto frame = xwininfoFrame(client.window());
    if (!frame || !warp(frame->topLeft() + QPoint(frame->width() / 2, 8)) || !button("mousedown", 1))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!moveBy(-30, 0))
            return false;
    if (duringDrag && !duringDrag())
        return false;
    for (int i = 0; i < 12; ++i)
        if (!moveBy(-150, 0))
            return false;
    if (beforeRelease && !beforeRelease())
        return false;
    return button("mouseup", 1);
}

bool near(const QRect& a, const QRect& b)
{
    return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1
           && std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
}

qsizetype countReports(const QList<QJsonObject>& lines, const char* name)
{
    qsizetype n = 0;
    for (const QJsonObject& l : lines)
        n += l.contains(QLatin1String(name));
    return n;
}

TEST_F(SnapMonitorDisplayTest, LiveEngineSnapsATitleBarDragReleasedAtTheLeftEdge)
{
    Qvctl live({QStringLiteral("snap"), QStringLiteral("live")});
    ASSERT_TRUE(live.waitForError("watching"));
    struct Case {
        const char* name;
        std::function<bool()> duringDrag;
        bool snaps;
    };
    const Case cases[] = {
        {"Super held", [] { return key("keydown", "super"); }, false},
        // The second drag of this run: Escape is watched once the server sends keys for the second time.
        {"Escape during the drag", [&live] { return live.waitForError("keys on", 2) && key("key", "Escape"); }, false},
        {"a plain drag", {}, true},
    };
    int presses = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClient client({QStringLiteral("--title"), QStringLiteral("live"), QStringLiteral("--geometry"),
                           QStringLiteral("400x300+500+300")});
        ASSERT_TRUE(client.waitUntilManaged());
        const qsizetype reportsBefore = countReports(live.lines(), "edgeSnapped");
        ASSERT_TRUE(dragToLeftEdge(client, c.duringDrag));
        ASSERT_TRUE(key("keyup", "super"));
        ++presses;
        // A snap is reported once the window manager confirmed its move, after the release returned.
        if (c.snaps)
            ASSERT_TRUE(
                live.waitForLines([&](const auto& l) { return countReports(l, "edgeSnapped") > reportsBefore; }));
        // The next press's report closes this drag's window of lines.
        ASSERT_TRUE(button("click", 1));
        ++presses;
        ASSERT_TRUE(live.waitForLines([&](const auto& l) { return countReports(l, "dragStarted") == presses; }));
        const QList<QJsonObject> lines = live.lines();
        EXPECT_EQ(countReports(lines, "edgeSnapped") - reportsBefore, c.snaps ? 1 : 0);
        if (!c.snaps)
            continue;
        const QRect expected(kUsable.x() + 1, kUsable.y() + 1, kUsable.width() / 2 - 2, kUsable.height() - 2);
        EXPECT_TRUE(waitUntil([&] {
            const auto frame = xwininfoFrame(client.window());
            return frame && near(*frame, expected);
        })) << "the frame is the left half of the usable frame inset by the margin";
        QJsonObject report;
        for (const QJsonObject& l : lines)
            if (l.contains(QLatin1String("edgeSnapped")))
                report = l.value(QLatin1String("edgeSnapped")).toObject();
        EXPECT_EQ(report.value(QLatin1String("window")).toInteger(), qint64(client.window()));
        EXPECT_EQ(report.value(QLatin1String("target")).toString(), QStringLiteral("left"));
        EXPECT_TRUE(report.value(QLatin1String("holds")).toBool());
    }
}

TEST_F(SnapMonitorDisplayTest, AWindowKilledDuringTheDragIsNotReportedAndTheEngineRunsOn)
{
    Qvctl live({QStringLiteral("snap"), QStringLiteral("live")});
    ASSERT_TRUE(live.waitForError("watching"));
    TestClient doomed({QStringLiteral("--title"), QStringLiteral("doomed"), QStringLiteral("--geometry"),
                       QStringLiteral("400x300+500+300")});
    ASSERT_TRUE(doomed.waitUntilManaged());
    ASSERT_TRUE(dragToLeftEdge(doomed, {}, [&doomed] {
        doomed.kill();
        return doomed.waitForExit();
    }));
    TestClient next({QStringLiteral("--title"), QStringLiteral("next"), QStringLiteral("--geometry"),
                     QStringLiteral("400x300+500+300")});
    ASSERT_TRUE(next.waitUntilManaged());
    ASSERT_TRUE(dragToLeftEdge(next));
    ASSERT_TRUE(live.waitForLines([](const auto& l) { return countReports(l, "edgeSnapped") == 1; }));
    EXPECT_TRUE(live.isRunning());
    QJsonObject report;
    for (const QJsonObject& l : live.lines())
        if (l.contains(QLatin1String("edgeSnapped")))
            report = l.value(QLatin1String("edgeSnapped")).toObject();
    EXPECT_EQ(report.value(QLatin1String("window")).toInteger(), qint64(next.window()))
        << "only the window that still exists was reported";
}

}  // namespace
