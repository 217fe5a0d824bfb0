#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include "Clipboard/ClipboardItem.h"
#include "QvTestPaths.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::clipboard {
namespace {

using namespace std::chrono_literals;

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 10s)
{
    QDeadlineTimer deadline(bound);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    const QByteArray out = p.readAllStandardOutput();
    return out.isEmpty() ? QByteArray("ok") : out;
}

bool xdotool(const QString& script)
{
    return !run(QStringLiteral("xdotool"), script.split(u' ')).isEmpty();
}

/// A program whose output lines are read as they come.
class Lines final {
public:
    Lines(const QString& program, const QStringList& args) { m_process.start(program, args); }
    ~Lines()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QByteArrayList lines()
    {
        m_buffer += m_process.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            m_lines.append(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
        }
        return m_lines;
    }
    /// The JSON lines of qvctl that carry `key`.
    QList<QJsonObject> objectsWith(const QString& key)
    {
        QList<QJsonObject> out;
        for (const QByteArray& line : lines()) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.contains(key))
                out.append(o);
        }
        return out;
    }
    quint32 textWindow()
    {
        for (const QByteArray& line : lines())
            if (line.startsWith("window "))
                return line.mid(7).toUInt();
        return 0;
    }
    bool has(const QByteArray& line) { return lines().contains(line); }

private:
    QProcess m_process;
    QByteArray m_buffer;
    QByteArrayList m_lines;
};

QString keyOf(const QString& text)
{
    return ClipboardItem::contentKey(payload::Text{text});
}

class ClipboardPanelSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb") {
            if (qEnvironmentVariableIsSet("QV_TEST_SESSION"))
                FAIL() << "the test session provides no display";
            GTEST_SKIP() << "needs the X display of scripts/test-session";
        }
        m_service = windowkit::X11WindowService::create(windowkit::PixelScale(1.0));
        ASSERT_TRUE(m_service);
        m_text = std::make_unique<Lines>(QStringLiteral(TEXTWIN_PATH), QStringList{QStringLiteral("--log-keys")});
        ASSERT_TRUE(waitUntil([&] { return m_text->textWindow() != 0; }));
        const quint32 id = m_text->textWindow();
        ASSERT_TRUE(xdotool(QStringLiteral("windowactivate --sync %1").arg(id)));
        ASSERT_TRUE(waitUntil([&] { return activeIsText() && m_text->has("focus-in"); }));
    }
    void TearDown() override { (void)xdotool(QStringLiteral("keyup ctrl keyup alt keyup shift mouseup 1")); }

    bool activeIsText()
    {
        const auto focused = m_service->focusedWindow();
        return focused && focused->handle.id == m_text->textWindow();
    }

    /// Starts the panel with every kind of row; answers its window id and Qt geometry.
    std::pair<quint32, QRect> showPanel()
    {
        const QString items = QStringLiteral(
            R"([{"text":"alpha"},{"text":"beta"},{"text":"https://example.com"},)"
            R"({"image":{"bytes":"iVBORw==","size":[640,480]}},{"files":["/tmp/a.txt","/tmp/b.txt"]},)"
            R"({"oversized":"too big","pinned":true}])");
        m_panel = std::make_unique<Lines>(QStringLiteral(QVCTL_PATH),
                                          QStringList{QStringLiteral("clipboard"), QStringLiteral("panel"),
                                                      QStringLiteral("--items"), items, QStringLiteral("--near"),
                                                      QStringLiteral("200,700"), QStringLiteral("--hotkey"),
                                                      QStringLiteral("9,3")});
        if (!waitUntil([&] { return !m_panel->objectsWith(QStringLiteral("window")).isEmpty(); }))
            return {0, {}};
        const QJsonObject first = m_panel->objectsWith(QStringLiteral("window")).first();
        const QJsonArray g = first.value(u"geometry").toArray();
        return {quint32(first.value(u"window").toDouble()), QRect(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt())};
    }

    std::unique_ptr<windowkit::X11WindowService> m_service;
    std::unique_ptr<Lines> m_text;
    std::unique_ptr<Lines> m_panel;
};

TEST_F(ClipboardPanelSessionTest, TakesKeysWithoutActivationAndGivesThemBack)
{
    const auto [window, geometry] = showPanel();
    ASSERT_NE(window, 0u);
    const QByteArray info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    EXPECT_TRUE(info.contains("Override Redirect State: yes")) << info.constData();
    ASSERT_TRUE(waitUntil([&] {
        return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}).contains("IsViewable");
    }));
    EXPECT_TRUE(activeIsText());

    // A screenshot of the rows of every kind, kept with the build for a look.
    const QString folder = QStringLiteral(QV_BINARY_DIR "/test-artifacts");
    QDir().mkpath(folder);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    ASSERT_EQ(shot.size(), geometry.size());
    ASSERT_TRUE(shot.save(folder + QStringLiteral("/clipboard-panel.png")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/clipboard-panel.png")));

    // The hot key's combination, pressed while the panel holds the keyboard, is reported.
    ASSERT_TRUE(xdotool(QStringLiteral("key ctrl+alt+v")));
    EXPECT_TRUE(waitUntil([&] { return !m_panel->objectsWith(QStringLiteral("hotkey")).isEmpty(); }));

    // A click into the text window gives it the keys back; the panel stays.
    const auto textFrame = m_service->focusedWindow()->frame;
    ASSERT_TRUE(xdotool(QStringLiteral("mousemove --sync %1 %2 click 1")
                            .arg(int(textFrame.center().x()))
                            .arg(int(textFrame.center().y()))));
    ASSERT_TRUE(waitUntil([&] {
        (void)xdotool(QStringLiteral("key x"));
        const QByteArrayList lines = m_text->lines();
        return std::any_of(lines.begin(), lines.end(), [](const QByteArray& l) { return l.startsWith("key 0x78 "); });
    }));
    EXPECT_TRUE(run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}).contains("IsViewable"));
    EXPECT_TRUE(activeIsText());

    // A click into the query field takes them again: typing filters, Return chooses what is left.
    ASSERT_TRUE(xdotool(QStringLiteral("mousemove --sync %1 %2 click 1").arg(geometry.x() + 60).arg(geometry.y() + 45)));
    // Keys sent before the panel has handled the click still reach the text window: then the query stays empty.
    bool chose = false;
    for (int attempt = 0; attempt < 3 && !chose; ++attempt) {
        ASSERT_TRUE(xdotool(QStringLiteral("type beta")));
        ASSERT_TRUE(xdotool(QStringLiteral("key Return")));
        chose = waitUntil([&] { return !m_panel->objectsWith(QStringLiteral("choose")).isEmpty(); }, 3s);
    }
    ASSERT_TRUE(chose);
    const QJsonObject chosen = m_panel->objectsWith(QStringLiteral("choose")).first();
    EXPECT_EQ(chosen.value(u"choose").toString(), keyOf(QStringLiteral("beta")));
    EXPECT_FALSE(chosen.value(u"plain").toBool());
}

TEST_F(ClipboardPanelSessionTest, DraggingTheTitleBarReportsOneMove)
{
    const auto [window, geometry] = showPanel();
    ASSERT_NE(window, 0u);
    const QPoint grab(geometry.x() + 100, geometry.y() + 10);
    ASSERT_TRUE(xdotool(QStringLiteral("mousemove --sync %1 %2 mousedown 1").arg(grab.x()).arg(grab.y())));
    for (int step = 1; step <= 5; ++step)
        ASSERT_TRUE(xdotool(
            QStringLiteral("mousemove --sync %1 %2").arg(grab.x() + 20 * step).arg(grab.y() + 10 * step)));
    ASSERT_TRUE(xdotool(QStringLiteral("mouseup 1")));
    ASSERT_TRUE(waitUntil([&] { return !m_panel->objectsWith(QStringLiteral("move")).isEmpty(); }));
    const QList<QJsonObject> moves = m_panel->objectsWith(QStringLiteral("move"));
    ASSERT_EQ(moves.size(), 1);
    const QJsonArray corner = moves.first().value(u"move").toArray();
    const int primaryHeight = QGuiApplication::primaryScreen()->geometry().height();
    EXPECT_EQ(corner[0].toInt(), geometry.x() + 100);
    EXPECT_EQ(corner[1].toInt(), primaryHeight - (geometry.y() + 50));
}

}  // namespace
}  // namespace qv::clipboard
