#include <csignal>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "Common/HotkeyListener.h"
#include "Common/LogCapture.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCoreUI/X11HotkeyService.h"
#include "QvTestPaths.h"

#include <xcb/xcb.h>

using namespace qv;

namespace {

const HotkeyBinding kLeft{KeyCode::left, {ModifierCombo::control, ModifierCombo::option}};
const HotkeyBinding kRight{KeyCode::right, {ModifierCombo::control, ModifierCombo::option}};
const HotkeyBinding kUp{KeyCode::up, {ModifierCombo::control, ModifierCombo::option}};
const HotkeyBinding kCmdShiftV{KeyCode::v, {ModifierCombo::command, ModifierCombo::shift}};
const char* const kLeftJson = R"({"key":123,"modifiers":3})";
const char* const kUpJson = R"({"key":126,"modifiers":3})";

HotkeyClaim claim(const char* owner, const char* action, HotkeyBinding b)
{
    return HotkeyClaim(QString::fromUtf8(owner), QString::fromUtf8(action), b);
}

bool run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

bool press(const QString& keys)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

/// Counts the presses the service reports, as a signal that tests can wait on.
class Presses final : public QObject {
    Q_OBJECT
public:
    HotkeyServicing::FireHandler handler()
    {
        return [this](const HotkeyClaim& c) { Q_EMIT fired(c.ownerID + u'/' + c.actionID); };
    }
    QStringList seen() const
    {
        QStringList out;
        for (const auto& args : m_spy)
            out.append(args.first().toString());
        return out;
    }
    /// Waits, bounded, until `count` presses were seen in all.
    bool waitForCount(qsizetype count)
    {
        while (m_spy.count() < count)
            if (!m_spy.wait(5000))
                return false;
        return true;
    }
    qsizetype count() const { return m_spy.count(); }

Q_SIGNALS:
    void fired(const QString& claim);

private:
    QSignalSpy m_spy{this, &Presses::fired};
};

using Listener = qv::test::HotkeyListener;

/// The sockets this process holds open.
QSet<int> openSockets()
{
    QSet<int> sockets;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const ssize_t n =
            ::readlink(qv::FileNameCodec::encode(fds.filePath(name)).constData(), target, sizeof target - 1);
        if (n > 0 && QByteArray(target, n).startsWith("socket:"))
            sockets.insert(name.toInt());
    }
    return sockets;
}

bool lockIsOn(const char* name)
{
    QString state;
    if (!run(QStringLiteral("xset"), {QStringLiteral("q")}, &state))
        return false;
    const qsizetype at = state.indexOf(QString::fromUtf8(name) + u':');
    return at >= 0 && state.mid(at, 24).contains(QLatin1String("on"));
}

class X11HotkeyServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QV_TEST_SESSION"))
            GTEST_SKIP() << "runs inside scripts/test-session";
        switchLocksOff();
    }
    void TearDown() override
    {
        if (!qEnvironmentVariableIsEmpty("QV_TEST_SESSION"))
            switchLocksOff();
    }

    static void switchLocksOff()
    {
        if (lockIsOn("Caps Lock"))
            press(QStringLiteral("Caps_Lock"));
        if (lockIsOn("Num Lock"))
            press(QStringLiteral("Num_Lock"));
        ASSERT_FALSE(lockIsOn("Caps Lock"));
        ASSERT_FALSE(lockIsOn("Num Lock"));
    }

    /// Presses the sentinel and waits for it: every press made before has been seen by then.
    void settle()
    {
        const qsizetype before = m_sentinel.count();
        ASSERT_TRUE(press(QStringLiteral("ctrl+alt+Right")));
        ASSERT_TRUE(m_sentinel.waitForCount(before + 1));
    }
    void registerSentinel(X11HotkeyService& service)
    {
        ASSERT_TRUE(service.registerClaims({claim("sentinel", "s", kRight)}, m_sentinel.handler()));
    }

    Presses m_sentinel;
};

}  // namespace

TEST_F(X11HotkeyServiceTest, FiresOncePerPressAlsoWithLocksOn)
{
    X11HotkeyService service;
    Presses presses;
    ASSERT_TRUE(service.registerClaims({claim("snap", "left", kLeft), claim("snap", "up", kUp)}, presses.handler()));
    registerSentinel(service);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(press(QStringLiteral("ctrl+alt+Left")));
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+Up")));
    ASSERT_TRUE(press(QStringLiteral("Left")));  // without the modifiers: not the combination
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+shift+Left")));

    ASSERT_TRUE(press(QStringLiteral("Num_Lock")));
    ASSERT_TRUE(lockIsOn("Num Lock"));
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+Left")));
    ASSERT_TRUE(press(QStringLiteral("Caps_Lock")));
    ASSERT_TRUE(lockIsOn("Caps Lock"));
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+Left")));
    ASSERT_TRUE(press(QStringLiteral("Num_Lock")));
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+Left")));
    settle();

    EXPECT_EQ(presses.seen(),
              (QStringList{"snap/left", "snap/left", "snap/left", "snap/up", "snap/left", "snap/left", "snap/left"}));
}

TEST_F(X11HotkeyServiceTest, KeyRepeatDoesNotFireAgain)
{
    X11HotkeyService service;
    Presses presses;
    QSignalSpy repeats(&service, &X11HotkeyService::repeatIgnored);
    ASSERT_TRUE(service.registerClaims({claim("snap", "left", kLeft)}, presses.handler()));
    registerSentinel(service);
    ASSERT_TRUE(run(QStringLiteral("xset"),
                    {QStringLiteral("r"), QStringLiteral("rate"), QStringLiteral("30"), QStringLiteral("50")}));
    {
        auto release = qScopeGuard([] {
            run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("Left")});
            run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("ctrl+alt")});
            run(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("rate")});
        });
        ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("ctrl+alt+Left")}));
        while (repeats.count() < 3)
            if (!repeats.wait(5000))
                break;
    }
    EXPECT_GE(repeats.count(), 3);
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+Left")));  // a press after the release fires again
    settle();
    EXPECT_EQ(presses.count(), 2);
}

TEST_F(X11HotkeyServiceTest, UnregisteredOwnersNoLongerFire)
{
    X11HotkeyService service;
    Presses presses;
    registerSentinel(service);
    ASSERT_TRUE(service.registerClaims({claim("snap", "left", kLeft)}, presses.handler()));
    // This owner's callback unregisters its own owner while it runs.
    ASSERT_TRUE(service.registerClaims({claim("once", "up", kUp)}, [&](const HotkeyClaim& c) {
        service.unregister(c.ownerID);
        presses.handler()(c);
    }));

    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+Up")));
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+Up")));
    settle();
    EXPECT_EQ(presses.seen(), QStringList{"once/up"});
    EXPECT_EQ(service.registry().claims(),
              (QList<HotkeyClaim>{claim("sentinel", "s", kRight), claim("snap", "left", kLeft)}));

    service.unregister(QStringLiteral("snap"));
    service.unregister(QStringLiteral("nobody"));
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+Left")));
    settle();
    EXPECT_EQ(presses.seen(), QStringList{"once/up"});
    EXPECT_EQ(service.registry().claims(), QList<HotkeyClaim>{claim("sentinel", "s", kRight)});

    // The combination is free again for every client.
    Listener other("other/left", kLeftJson);
    EXPECT_TRUE(other.waitUntilListening());
}

TEST_F(X11HotkeyServiceTest, AnotherClientsGrabIsRegistrationFailed10)
{
    // A second process cannot take a combination this one holds, and this one keeps firing.
    X11HotkeyService service;
    Presses presses;
    ASSERT_TRUE(service.registerClaims({claim("snap", "left", kLeft)}, presses.handler()));
    registerSentinel(service);
    {
        Listener second("other/left", kLeftJson);
        EXPECT_EQ(second.refusal(), (std::pair<int, QByteArray>{1, "registrationFailed 10"}));
    }
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+Left")));
    settle();
    EXPECT_EQ(presses.seen(), QStringList{"snap/left"});

    // The other way round: this process is refused and the first holder keeps firing.
    Listener first("other/up", kUpJson);
    ASSERT_TRUE(first.waitUntilListening());
    const auto before = service.registry();
    const auto refused = service.registerClaims({claim("snap", "up", kUp)}, presses.handler());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), HotkeyError{hotkeyerror::RegistrationFailed{10}});
    EXPECT_EQ(service.registry(), before);
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+Up")));
    EXPECT_TRUE(first.waitForOutput("fired other/up\n"));
    settle();
    EXPECT_EQ(presses.seen(), QStringList{"snap/left"});
}

// A connection that broke answers requests as if they were carried out: the claim that finds it broken
// fails and the loss is logged once; the next registration connects again and every claim fires again.
TEST_F(X11HotkeyServiceTest, AClaimOnABrokenConnectionFailsAndTheNextRegistrationConnectsAgain)
{
    X11HotkeyService service;
    Presses presses;
    const QSet<int> before = openSockets();
    registerSentinel(service);
    const QSet<int> opened = openSockets() - before;
    ASSERT_EQ(opened.size(), 1) << "the service's own connection";
    settle();

    // Writing to the closed socket then fails with EPIPE instead of ending the test.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const auto restore = qScopeGuard([previous] { std::signal(SIGPIPE, previous); });
    test::LogCapture capture;
    ASSERT_EQ(::shutdown(*opened.begin(), SHUT_RDWR), 0);
    const auto held = service.registry();
    const auto refused = service.registerClaims({claim("snap", "left", kLeft)}, presses.handler());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), HotkeyError{hotkeyerror::RegistrationFailed{XCB_CONN_ERROR}});
    EXPECT_EQ(service.registry(), held);

    ASSERT_TRUE(service.registerClaims({claim("snap", "left", kLeft)}, presses.handler()));
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+Left")));
    settle();
    EXPECT_EQ(presses.seen(), QStringList{"snap/left"});
    EXPECT_EQ(capture.messages(), QStringList{QStringLiteral("conexão de atalhos globais perdida: erro=1")});
}

TEST_F(X11HotkeyServiceTest, BatchIsAllOrNothing)
{
    X11HotkeyService service;
    Presses presses;
    registerSentinel(service);
    const auto before = service.registry();

    // The system refuses the second claim: the first is released again, the third never grabbed.
    {
        Listener holder("other/up", kUpJson);
        ASSERT_TRUE(holder.waitUntilListening());
        const auto r = service.registerClaims(
            {claim("snap", "left", kLeft), claim("snap", "up", kUp), claim("snap", "paste", kCmdShiftV)},
            presses.handler());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), HotkeyError{hotkeyerror::RegistrationFailed{10}});
        EXPECT_EQ(service.registry(), before);
        ASSERT_TRUE(press(QStringLiteral("ctrl+alt+Left")));
        settle();
        EXPECT_EQ(presses.count(), 0);
    }
    {
        Listener left("other/left", kLeftJson);
        EXPECT_TRUE(left.waitUntilListening());
        Listener paste("other/paste", R"({"key":9,"modifiers":12})");
        EXPECT_TRUE(paste.waitUntilListening());
    }

    // A conflict inside the registry refuses the call before anything is grabbed.
    ASSERT_TRUE(service.registerClaims({claim("clipboard", "open", kCmdShiftV)}, presses.handler()));
    const auto registered = service.registry();
    const auto conflict =
        service.registerClaims({claim("snap", "left", kLeft), claim("snap", "paste", kCmdShiftV)}, presses.handler());
    ASSERT_FALSE(conflict);
    const HotkeyConflict expected{claim("snap", "paste", kCmdShiftV), claim("clipboard", "open", kCmdShiftV)};
    EXPECT_EQ(conflict.error(), HotkeyError{hotkeyerror::Conflict{expected}});
    EXPECT_EQ(service.registry(), registered);
    {
        Listener left("other/left", kLeftJson);
        EXPECT_TRUE(left.waitUntilListening());
    }

    // The same list again, and an empty one, change nothing.
    EXPECT_TRUE(service.registerClaims({claim("clipboard", "open", kCmdShiftV)}, presses.handler()));
    EXPECT_TRUE(service.registerClaims({}, presses.handler()));
    EXPECT_EQ(service.registry(), registered);
    ASSERT_TRUE(press(QStringLiteral("super+shift+v")));
    settle();
    EXPECT_EQ(presses.seen(), QStringList{"clipboard/open"});
}

TEST_F(X11HotkeyServiceTest, GrabsFollowTheNumLockModifier)
{
    X11HotkeyService service;
    QSignalSpy renewed(&service, &X11HotkeyService::grabsRenewed);
    Presses presses;
    registerSentinel(service);
    ASSERT_TRUE(service.registerClaims({claim("snap", "left", kLeft)}, presses.handler()));

    const auto moveNumLock = [](const char* from, const char* to) {
        return run(QStringLiteral("xmodmap"),
                   {QStringLiteral("-e"), QStringLiteral("remove %1 = Num_Lock").arg(QLatin1String(from)),
                    QStringLiteral("-e"), QStringLiteral("add %1 = Num_Lock").arg(QLatin1String(to))});
    };
    ASSERT_TRUE(moveNumLock("mod2", "mod3"));
    {
        auto restore = qScopeGuard([&] { moveNumLock("mod3", "mod2"); });
        ASSERT_TRUE(renewed.wait(5000));
        ASSERT_TRUE(press(QStringLiteral("Num_Lock")));
        ASSERT_TRUE(press(QStringLiteral("ctrl+alt+Left")));
        ASSERT_TRUE(press(QStringLiteral("Num_Lock")));
        settle();
    }
    EXPECT_TRUE(renewed.wait(5000));
    EXPECT_EQ(presses.seen(), QStringList{"snap/left"});
}

TEST_F(X11HotkeyServiceTest, ReleasingTheServiceReleasesItsGrabs)
{
    auto service = std::make_unique<X11HotkeyService>();
    ASSERT_TRUE(service->registerClaims({claim("snap", "left", kLeft)}, [](const HotkeyClaim&) {}));
    {
        Listener refused("other/left", kLeftJson);
        EXPECT_EQ(refused.refusal().first, 1);
    }
    service.reset();
    Listener other("other/left", kLeftJson);
    EXPECT_TRUE(other.waitUntilListening());
}

#include "X11HotkeyServiceTest.moc"
