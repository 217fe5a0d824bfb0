#include <algorithm>

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include "ClipboardX11/SystemPasteboardReader.h"
#include "ClipboardX11/SystemPasteboardWriter.h"
#include "ClipboardX11/X11PasteKeys.h"
#include "Common/LogCapture.h"
#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "QvTestPaths.h"
#include "SessionTools.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::clipboard {
namespace {

using namespace std::chrono_literals;
using windowkit::X11WindowService;

constexpr quint32 kKeysymX = 0x78;

using qv::test::waitUntil;

using test::run;
using test::xdotool;

TEST(PasteKeysTest, TheKeyOfVFollowsTheLayout)
{
    using Mapping = X11PasteKeys::KeyboardMapping;
    // Four keysyms per key: group 1 (two levels), group 2 (two levels).
    const std::vector<quint32> qwertyAndCyrillic{
        0x76,   0x56, 0x6cd,  0x6ed,  // keycode 10: v V, м М
        0x2e,   0x3e, 0x2e,   0x2c,   // 11: . > . ,
        0xffe3, 0,    0xffe3, 0,      // 12: Control_L
    };
    const std::vector<quint32> dvorak{
        0x6b, 0x4b, 0, 0,  // 10: k K
        0x76, 0x56, 0, 0,  // 11: v V
    };
    const std::vector<quint32> shiftedOnly{
        0x31, 0x76, 0,    0,  // 10: 1, v at the shifted level
        0x32, 0x40, 0,    0,  // 11
        0,    0,    0x76, 0,  // 12: v in group 2 only
    };
    struct Case {
        const char* name;
        const std::vector<quint32>* keysyms;
        quint32 keysym;
        int group;
        std::optional<quint8> keycode;
    };
    const Case cases[] = {
        {"first group", &qwertyAndCyrillic, X11PasteKeys::keysymV, 0, 10},
        {"a group without v takes any group's", &qwertyAndCyrillic, X11PasteKeys::keysymV, 1, 10},
        {"group past the core columns", &qwertyAndCyrillic, X11PasteKeys::keysymV, 3, 10},
        {"control", &qwertyAndCyrillic, X11PasteKeys::keysymControlL, 0, 12},
        {"another key in another layout", &dvorak, X11PasteKeys::keysymV, 0, 11},
        {"the current group before another's shifted level", &shiftedOnly, X11PasteKeys::keysymV, 1, 12},
        {"a shifted level when nothing else has it", &shiftedOnly, X11PasteKeys::keysymV, 0, 10},
        {"missing", &dvorak, X11PasteKeys::keysymControlL, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mapping mapping{10, 4, std::span<const quint32>(*c.keysyms)};
        EXPECT_EQ(X11PasteKeys::keycodeFor(c.keysym, mapping, c.group), c.keycode);
    }
    EXPECT_EQ(X11PasteKeys::keycodeFor(X11PasteKeys::keysymV, Mapping{10, 0, {}}, 0), std::nullopt);
}

TEST(PasteKeysTest, OnlyHeldModifiersOtherThanControlBlock)
{
    const struct {
        quint16 depressed;
        quint16 latched;
        quint16 blocking;
    } cases[] = {
        {0, 0, 0},
        {x11mask::control, 0, 0},
        {x11mask::shift, 0, x11mask::shift},
        {x11mask::control | x11mask::mod1, 0, x11mask::mod1},
        {0, x11mask::shift, x11mask::shift},
        {x11mask::mod4, x11mask::shift, x11mask::mod4 | x11mask::shift},
    };
    for (const auto& c : cases)
        EXPECT_EQ(X11PasteKeys::blockingModifiers(c.depressed, c.latched), c.blocking)
            << c.depressed << ' ' << c.latched;
}

// Without a display with XTest the shortcut is refused as without trust, and nothing is scheduled.
TEST(PasteKeysTest, NoKeysNoPaste)
{
    qv::test::LogCapture log;
    int frontmostReads = 0;
    const auto keystroke = X11PasteKeys::systemKeystroke(
        0, [] { return true; },
        [&]() -> std::optional<CGEventKeystroke::Frontmost> {
            ++frontmostReads;
            return std::nullopt;
        },
        QByteArrayLiteral(":4097"));
    EXPECT_FALSE(keystroke->sendPasteShortcut());
    EXPECT_EQ(frontmostReads, 0);
    const QStringList lines = log.messages(QStringLiteral("app.quorvelle.clipboard"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("pasting is not possible:"))) << qPrintable(lines[0]);
}

/// A qv-textwin whose lines are read as they come.
class PasteTargetWindow final {
public:
    PasteTargetWindow()
    {
        waitUntil([&] { return window() != 0 || !m_lines.running(); });
    }
    quint32 window() { return m_lines.textWindow(); }
    QByteArrayList lines() { return m_lines.lines(); }
    bool hasLine(const QByteArray& line) { return m_lines.has(line); }
    /// Its line edit has the keyboard focus: keys sent from now on reach it.
    bool hasFocus()
    {
        const QByteArrayList all = lines();
        const auto last = std::find_if(all.rbegin(), all.rend(),
                                       [](const QByteArray& l) { return l == "focus-in" || l == "focus-out"; });
        return last != all.rend() && *last == "focus-in";
    }
    /// The X state of each press of `keysym`.
    QList<quint32> presses(quint32 keysym)
    {
        QList<quint32> states;
        const QByteArray prefix = "key 0x" + QByteArray::number(keysym, 16) + ' ';
        for (const QByteArray& line : lines())
            if (line.startsWith(prefix))
                states.append(line.mid(prefix.size()).toUInt(nullptr, 16));
        return states;
    }
    /// Types a marker into the active window and waits for it here: keys sent before it have arrived by then.
    bool markerArrived()
    {
        const qsizetype before = presses(kKeysymX).size();
        return xdotool(QStringLiteral("key x")) && waitUntil([&] { return presses(kKeysymX).size() > before; });
    }

private:
    test::Lines m_lines{TEXTWIN_PATH, {QStringLiteral("--log-keys")}};
};

class PasteKeysSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
        m_service = X11WindowService::create(windowkit::PixelScale(1.0));
        ASSERT_TRUE(m_service);
        auto keys = X11PasteKeys::open();
        ASSERT_TRUE(keys.has_value()) << qPrintable(keys ? QString() : keys.error());
        m_keys = *keys;
        auto options = SystemPasteboardReader::defaultOptions();
        // A test session's server is busy with other suites: the bound only limits a failing start.
        options.setupTimeout = std::chrono::seconds(30);
        auto reader = SystemPasteboardReader::start({}, options);
        ASSERT_TRUE(reader.has_value());
        m_reader = *reader;
        m_writer = std::make_unique<SystemPasteboardWriter>([reader = m_reader] { return reader->changeCount(); });
    }
    void TearDown() override
    {
        if (!m_writer)
            return;
        (void)xdotool(QStringLiteral("keyup shift"));
        QGuiApplication::clipboard()->clear();
    }

    bool activate(PasteTargetWindow& window)
    {
        const quint32 id = window.window();
        return id != 0 && xdotool(QStringLiteral("windowactivate --sync %1").arg(id)) && waitUntil([&] {
                   const auto focused = m_service->focusedWindow();
                   return focused && focused->handle.id == id && window.hasFocus();
               });
    }

    std::shared_ptr<CGEventKeystroke> keystroke(double delay, std::chrono::milliseconds modifierWait)
    {
        return X11PasteKeys::keystroke(
            delay, m_keys, [this] { return m_service->isTrusted(); },
            [this]() -> std::optional<CGEventKeystroke::Frontmost> {
                ++m_frontmostReads;
                const auto focused = m_service->focusedWindow();
                if (!focused)
                    return std::nullopt;
                return CGEventKeystroke::Frontmost{focused->handle.id.value_or(0), focused->handle.ownerPID};
            },
            modifierWait);
    }

    void write(const QString& text)
    {
        (void)m_writer->write(
            ClipboardItem(QUuid::createUuid(), payload::Text{text}, {}, {}, QDateTime::currentDateTimeUtc(), false),
            false);
    }

    std::unique_ptr<X11WindowService> m_service;
    std::shared_ptr<X11PasteKeys> m_keys;
    std::shared_ptr<SystemPasteboardReader> m_reader;
    std::unique_ptr<SystemPasteboardWriter> m_writer;
    int m_frontmostReads = 0;
};

TEST_F(PasteKeysSessionTest, ThePasteReachesTheActiveWindow)
{
    PasteTargetWindow window;
    ASSERT_TRUE(activate(window));
    write(QStringLiteral("pasted words"));
    ASSERT_TRUE(keystroke(0.05, 1s)->sendPasteShortcut());
    EXPECT_TRUE(waitUntil([&] { return window.hasLine("text \"pasted words\""); }));
    const auto states = window.presses(X11PasteKeys::keysymV);
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states[0] & (x11mask::control | x11mask::shift | x11mask::mod1 | x11mask::mod4), x11mask::control);
}

TEST_F(PasteKeysSessionTest, AWindowActivatedDuringTheDelayReceivesNothing)
{
    PasteTargetWindow first;
    PasteTargetWindow second;
    ASSERT_TRUE(activate(first));
    write(QStringLiteral("not for them"));
    ASSERT_TRUE(keystroke(0, 1s)->sendPasteShortcut());
    // No event is served until the other window is active: the delay cannot end before.
    ASSERT_TRUE(xdotool(QStringLiteral("windowactivate --sync %1").arg(second.window())));
    ASSERT_TRUE(waitUntil([&] { return m_frontmostReads == 2; }));
    ASSERT_TRUE(waitUntil([&] { return second.hasFocus(); }));
    ASSERT_TRUE(second.markerArrived());
    EXPECT_TRUE(second.presses(X11PasteKeys::keysymV).isEmpty());
    EXPECT_TRUE(first.presses(X11PasteKeys::keysymV).isEmpty());
    EXPECT_FALSE(first.hasLine("text \"not for them\""));
    EXPECT_FALSE(second.hasLine("text \"not for them\""));
}

// A modifier the user still holds would turn Control+V into another shortcut: the paste waits for its release,
// and is dropped when the wait runs out.
TEST_F(PasteKeysSessionTest, HeldModifiersHoldThePasteBack)
{
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "released in time" : "held too long");
        PasteTargetWindow window;
        ASSERT_TRUE(activate(window));
        const QString text = released ? QStringLiteral("after shift") : QStringLiteral("never");
        write(text);
        ASSERT_TRUE(xdotool(QStringLiteral("keydown shift")));
        QList<quint16> waiting;
        bool expired = false;
        bool posted = false;
        QObject::connect(m_keys.get(), &X11PasteKeys::waitingForModifiers, m_keys.get(),
                         [&](quint16 held) { waiting.append(held); });
        QObject::connect(m_keys.get(), &X11PasteKeys::modifierWaitExpired, m_keys.get(), [&] { expired = true; });
        QObject::connect(m_keys.get(), &X11PasteKeys::shortcutPosted, m_keys.get(), [&] { posted = true; });
        ASSERT_TRUE(keystroke(0, released ? 60s : 50ms)->sendPasteShortcut());
        if (released) {
            ASSERT_TRUE(waitUntil([&] { return !waiting.isEmpty(); }));
            EXPECT_EQ(waiting, QList<quint16>{x11mask::shift});
            EXPECT_FALSE(posted);
            EXPECT_TRUE(window.presses(X11PasteKeys::keysymV).isEmpty());
            ASSERT_TRUE(xdotool(QStringLiteral("keyup shift")));
            ASSERT_TRUE(waitUntil([&] { return posted; }));
            EXPECT_TRUE(waitUntil([&] { return window.hasLine("text \"after shift\""); }));
            const auto states = window.presses(X11PasteKeys::keysymV);
            ASSERT_EQ(states.size(), 1);
            EXPECT_EQ(states[0] & (x11mask::control | x11mask::shift), x11mask::control);
        } else {
            ASSERT_TRUE(waitUntil([&] { return expired; }));
            ASSERT_TRUE(xdotool(QStringLiteral("keyup shift")));
            ASSERT_TRUE(window.markerArrived());
            EXPECT_FALSE(posted);
            EXPECT_TRUE(window.presses(X11PasteKeys::keysymV).isEmpty());
            EXPECT_FALSE(window.hasLine("text \"never\""));
        }
        QObject::disconnect(m_keys.get(), nullptr, nullptr, nullptr);
    }
}

// The two verbs of qvctl over the same writer and keystroke: one serves the clipboard, the other pastes it.
TEST_F(PasteKeysSessionTest, QvctlWritesAndPastes)
{
    PasteTargetWindow window;
    ASSERT_TRUE(activate(window));
    QProcess writer;
    writer.start(QVCTL_PATH,
                 {QStringLiteral("clipboard"), QStringLiteral("write"), QStringLiteral(R"({"text":"from qvctl"})")});
    ASSERT_TRUE(writer.waitForStarted(30000)) << qPrintable(writer.errorString());
    QByteArray count;
    ASSERT_TRUE(waitUntil([&] {
        count += writer.readAllStandardOutput();
        return count.endsWith('\n') || writer.state() == QProcess::NotRunning;
    }));
    EXPECT_GT(count.trimmed().toLongLong(), 0) << count.constData();
    QProcess paste;
    paste.start(QVCTL_PATH, {QStringLiteral("clipboard"), QStringLiteral("paste"), QStringLiteral("--delay"),
                             QStringLiteral("0.05")});
    ASSERT_TRUE(waitUntil([&] { return paste.state() == QProcess::NotRunning; }));
    EXPECT_EQ(paste.readAllStandardOutput(), "sent\nposted\n");
    EXPECT_TRUE(waitUntil([&] { return window.hasLine("text \"from qvctl\""); }))
        << window.lines().join('\n').constData() << writer.readAllStandardError().constData();
    EXPECT_EQ(writer.state(), QProcess::Running);
    writer.kill();
    writer.waitForFinished(5000);
}

QString currentLayout()
{
    QProcess p;
    p.start(QStringLiteral("setxkbmap"), {QStringLiteral("-query")});
    p.waitForFinished(10'000);
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("layout:"))
            return QString::fromUtf8(line.mid(7).trimmed());
    return QStringLiteral("us");
}

TEST_F(PasteKeysSessionTest, ThePasteFollowsTheLayout)
{
    const QString layout = currentLayout();
    ASSERT_FALSE(run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("dvorak")}).isEmpty());
    const auto restore = qScopeGuard([&] {
        (void)run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout});
    });
    PasteTargetWindow window;
    ASSERT_TRUE(activate(window));
    write(QStringLiteral("typed on dvorak"));
    ASSERT_TRUE(keystroke(0.05, 1s)->sendPasteShortcut());
    EXPECT_TRUE(waitUntil([&] { return window.hasLine("text \"typed on dvorak\""); }));
}

}  // namespace
}  // namespace qv::clipboard
