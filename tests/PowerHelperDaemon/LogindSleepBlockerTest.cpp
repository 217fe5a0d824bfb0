#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>

#include "Common/DbusMock.h"
#include "Common/LogCapture.h"
#include "Common/SystemBusTest.h"
#include "PowerHelperCore/HelperEngine.h"
#include "PowerHelperDaemon/LogindSleepBlocker.h"

namespace qv::powerhelper {
namespace {

using namespace std::chrono_literals;
using qv::test::DbusMock;

class LogindSleepBlockerTest : public qv::test::SystemBusTest {
protected:
    static void SetUpTestSuite()
    {
        SystemBusTest::SetUpTestSuite();
        // The connection and its thread stay for the process; open them before any descriptor count.
        ASSERT_TRUE(QDBusConnection::systemBus().isConnected());
    }

    // Quick enough for tests, long enough for the mock to notice a closed descriptor.
    static LogindSleepBlocker::Timing timing(std::chrono::milliseconds timeout = 5000ms)
    {
        return {timeout, 200, 10ms};
    }

    static int openDescriptors()
    {
        return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
    }

    static std::unique_ptr<DbusMock> plainLogind()
    {
        QString problem;
        auto mock =
            DbusMock::startObject(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                  QStringLiteral("org.freedesktop.login1.Manager"), &problem);
        EXPECT_TRUE(mock) << problem.toStdString();
        if (mock) {
            EXPECT_TRUE(mock->addMethod(QStringLiteral("org.freedesktop.login1.Manager"),
                                        QStringLiteral("ListInhibitors"), QString(), QStringLiteral("a(ssssuu)"),
                                        QStringLiteral("ret = []")));
        }
        return mock;
    }
};

TEST_F(LogindSleepBlockerTest, engageAndReleaseThroughLogind)
{
    QString problem;
    auto logind = DbusMock::startTemplate(QStringLiteral("logind"), &problem);
    ASSERT_TRUE(logind) << problem.toStdString();
    const int before = openDescriptors();
    {
        LogindSleepBlocker blocker(QDBusConnection::systemBus(), timing());
        EXPECT_EQ(blocker.isEngaged(), false);
        ASSERT_TRUE(blocker.engage().has_value());
        const auto inhibits = logind->calls(QStringLiteral("Inhibit"));
        ASSERT_EQ(inhibits.size(), 1);
        EXPECT_EQ(inhibits.front(),
                  (QVariantList{QStringLiteral("sleep:handle-lid-switch"), QStringLiteral("Quorvelle"),
                                QStringLiteral("manter acordado"), QStringLiteral("block")}));
        EXPECT_EQ(blocker.isEngaged(), true);
        // A second engage keeps the lock it holds and only checks back.
        ASSERT_TRUE(blocker.engage().has_value());
        EXPECT_EQ(logind->callCount(QStringLiteral("Inhibit")), 1);
        ASSERT_TRUE(blocker.release().has_value());
        EXPECT_EQ(blocker.isEngaged(), false);
        // Nothing held: nothing to close, and the check back agrees.
        EXPECT_TRUE(blocker.release().has_value());
    }
    EXPECT_EQ(openDescriptors(), before);

    // The engine over it.
    logind->clearCalls();
    auto blocker = std::make_shared<LogindSleepBlocker>(QDBusConnection::systemBus(), timing());
    HelperEngine engine(blocker, QStringLiteral("b"));
    qv::test::LogCapture capture;
    engine.start();
    engine.sourceChanged(PowerSource::ac, std::nullopt);
    EXPECT_TRUE(engine.hold(1, KeepAwakeRequest(false, 20, 60), BootClock::now()).engaged());
    EXPECT_EQ(blocker->isEngaged(), true);
    EXPECT_FALSE(engine.withdraw(1).engaged());
    EXPECT_EQ(blocker->isEngaged(), false);
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.energy.helper")),
              (QStringList{QStringLiteral("release motivo=subida mecanismo=pmset"),
                           QStringLiteral("engage motivo=pedido mecanismo=pmset"),
                           QStringLiteral("release motivo=pedido-retirado mecanismo=pmset")}));
}

TEST_F(LogindSleepBlockerTest, refusalsGiveTheirCodesAndLeaveNoLock)
{
    const int before = openDescriptors();
    {
        // No logind on the bus.
        LogindSleepBlocker blocker(QDBusConnection::systemBus(), timing());
        EXPECT_EQ(blocker.engage(), qv::Unexpected(SleepBlockerError{2}));
        EXPECT_EQ(blocker.isEngaged(), std::nullopt);
    }
    {
        // No system bus at all.
        LogindSleepBlocker blocker(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("qv-no-bus")),
            timing());
        EXPECT_EQ(blocker.engage(), qv::Unexpected(SleepBlockerError{-1}));
        EXPECT_EQ(blocker.release(), qv::Unexpected(SleepBlockerError{-1}));
        EXPECT_EQ(blocker.isEngaged(), std::nullopt);
    }
    {
        auto logind = plainLogind();
        ASSERT_TRUE(logind);
        ASSERT_TRUE(logind->addMethod(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"),
                                      QStringLiteral("ssss"), QStringLiteral("h"),
                                      QStringLiteral("raise dbus.exceptions.DBusException('no', "
                                                     "name='org.freedesktop.DBus.Error.AccessDenied')")));
        LogindSleepBlocker blocker(QDBusConnection::systemBus(), timing());
        EXPECT_EQ(blocker.engage(), qv::Unexpected(SleepBlockerError{1}));
    }
    {
        auto logind = plainLogind();
        ASSERT_TRUE(logind);
        ASSERT_TRUE(logind->addMethod(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"),
                                      QStringLiteral("ssss"), QStringLiteral("h"),
                                      QStringLiteral("import time\ntime.sleep(1.5)\nret = dbus.types.UnixFd(0)")));
        LogindSleepBlocker blocker(QDBusConnection::systemBus(), timing(200ms));
        EXPECT_EQ(blocker.engage(), qv::Unexpected(SleepBlockerError{-2}));
    }
    {
        // An inhibitor that never shows in the list: -3, and the engine's safety release closes it.
        auto logind = plainLogind();
        ASSERT_TRUE(logind);
        ASSERT_TRUE(logind->addMethod(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"),
                                      QStringLiteral("ssss"), QStringLiteral("h"),
                                      QStringLiteral("import os\nr, w = os.pipe()\nret = dbus.types.UnixFd(r)")));
        auto blocker = std::make_shared<LogindSleepBlocker>(QDBusConnection::systemBus(),
                                                            LogindSleepBlocker::Timing{5000ms, 3, 1ms});
        HelperEngine engine(blocker, QStringLiteral("b"));
        qv::test::LogCapture capture;
        engine.sourceChanged(PowerSource::ac, std::nullopt);
        const HelperStatus status = engine.hold(1, KeepAwakeRequest(false, 20, 60), BootClock::now());
        EXPECT_EQ(status.reason(), HelperReason::refused(-3));
        EXPECT_FALSE(status.engaged());
        EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.energy.helper")),
                  (QStringList{QStringLiteral("engage motivo=pedido mecanismo=pmset recusado código=-3"),
                               QStringLiteral("release motivo=garantia-após-recusa mecanismo=pmset")}));
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST(LogindErrorCodeTest, errorNamesToCodes)
{
    const struct {
        const char* name;
        qint32 code;
    } cases[] = {
        {"org.freedesktop.DBus.Error.AccessDenied", 1},
        {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", 1},
        {"org.freedesktop.DBus.Error.ServiceUnknown", 2},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", 2},
        {"org.freedesktop.DBus.Error.NoReply", -2},
        {"org.freedesktop.DBus.Error.Timeout", -2},
        {"org.freedesktop.DBus.Error.Disconnected", -1},
        {"org.freedesktop.login1.OperationInProgress", 3},
        {"", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logindErrorCode(QString::fromLatin1(c.name)), c.code) << c.name;
}

}  // namespace
}  // namespace qv::powerhelper
