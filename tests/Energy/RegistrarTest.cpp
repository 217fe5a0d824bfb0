#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Common/DbusMock.h"
#include "Common/SystemBusTest.h"
#include "Common/WaitUntil.h"
#include "Energy/SystemdPowerHelperRegistrar.h"
#include "Platform/FileNameCodec.h"
#include "QvTestPaths.h"

namespace qv::energy {
namespace {

using qv::test::DbusMock;
using S = PowerHelperRegistrationStatus;

const QString manager = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString unit = QStringLiteral("quorvelle-power-helper.socket");

/// The answer of GetUnitFileState for the unit: a state, or none for a unit systemd does not know.
QString stateCode(const std::optional<QString>& state)
{
    if (!state)
        return QStringLiteral("raise dbus.exceptions.DBusException('no such unit', "
                              "name='org.freedesktop.systemd1.NoSuchUnit')");
    return QStringLiteral("ret = getattr(self, 'qv_state', '%1')").arg(*state);
}

class RegistrarTest : public qv::test::SystemBusTest {
protected:
    void SetUp() override
    {
        QString problem;
        systemd = DbusMock::startTemplate(QStringLiteral("systemd"), &problem);
        ASSERT_TRUE(systemd) << problem.toStdString();
        QDBusMessage add =
            QDBusMessage::createMethodCall(systemd->busName(), systemd->path(),
                                           QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMockUnit"));
        add << unit;
        ASSERT_EQ(QDBusConnection::systemBus().call(add, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
        // Allowing the service makes its unit file enabled.
        ASSERT_TRUE(systemd->addMethod(manager, QStringLiteral("EnableUnitFiles"), QStringLiteral("asbb"),
                                       QStringLiteral("ba(sss)"),
                                       QStringLiteral("self.qv_state = 'enabled'; ret = (False, [])")));
        ASSERT_TRUE(dir.isValid());
    }
    void setState(const std::optional<QString>& state)
    {
        ASSERT_TRUE(systemd->addMethod(manager, QStringLiteral("GetUnitFileState"), QStringLiteral("s"),
                                       QStringLiteral("s"), stateCode(state)));
    }
    QString markFolder() const { return dir.path() + QStringLiteral("/Quorvelle"); }
    void writeMark()
    {
        QDir().mkpath(markFolder());
        QFile mark(markFolder() + QStringLiteral("/power-helper.registered"));
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    }
    int systemdWrites()
    {
        int n = 0;
        for (const char* method : {"EnableUnitFiles", "DisableUnitFiles", "StartUnit", "StopUnit"})
            n += systemd->callCount(QString::fromLatin1(method));
        return n;
    }

    /// The status once systemd has answered a fresh question.
    static S answered(SystemdPowerHelperRegistrar& registrar)
    {
        registrar.refreshStatus();
        (void)qv::test::waitUntil([&] { return !registrar.isAsking(); }, std::chrono::seconds(10));
        QCoreApplication::processEvents();
        EXPECT_TRUE(registrar.isStatusKnown());
        return registrar.status();
    }

    QTemporaryDir dir;
    std::unique_ptr<DbusMock> systemd;
};

TEST_F(RegistrarTest, statusFollowsTheUnitFileStateAndTheMark)
{
    struct Case {
        std::optional<QString> state;
        bool mark;
        S status;
    };
    const std::vector<Case> cases{
        {QStringLiteral("enabled"), true, S::enabled},
        {QStringLiteral("enabled-runtime"), true, S::enabled},
        {QStringLiteral("disabled"), true, S::requiresApproval},
        {QStringLiteral("masked"), true, S::requiresApproval},
        {QStringLiteral("masked-runtime"), true, S::requiresApproval},
        {QStringLiteral("enabled"), false, S::notRegistered},
        {QStringLiteral("disabled"), false, S::notRegistered},
        {QStringLiteral("static"), true, S::notFound},
        {QStringLiteral("linked"), false, S::notFound},
        {std::nullopt, true, S::notFound},
        {std::nullopt, false, S::notFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state.value_or(QStringLiteral("no unit")).toStdString() << " mark "
                                        << c.mark);
        QDir(markFolder()).removeRecursively();
        if (c.mark)
            writeMark();
        setState(c.state);
        SystemdPowerHelperRegistrar registrar(markFolder());
        EXPECT_EQ(answered(registrar), c.status);
    }
    // Without systemd on the bus.
    writeMark();
    systemd.reset();
    SystemdPowerHelperRegistrar alone(markFolder());
    EXPECT_EQ(answered(alone), S::notFound);
}

// A systemd slow to answer never holds up the caller: the status is unknown until the answer comes, which is
// then told once.
TEST_F(RegistrarTest, statusNeverWaitsForSystemd)
{
    ASSERT_TRUE(systemd->addMethod(manager, QStringLiteral("GetUnitFileState"), QStringLiteral("s"),
                                   QStringLiteral("s"),
                                   QStringLiteral("import time; time.sleep(0.5); ret = 'enabled'")));
    writeMark();
    SystemdPowerHelperRegistrar registrar(markFolder());
    QSignalSpy changed(&registrar, &PowerHelperRegistering::statusChanged);
    registrar.refreshStatus();
    EXPECT_TRUE(registrar.isAsking());
    EXPECT_FALSE(registrar.isStatusKnown());
    EXPECT_EQ(registrar.status(), S::notFound) << "answered from nothing yet, at once";
    registrar.refreshStatus();  // one question at a time
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_TRUE(registrar.isStatusKnown());
    EXPECT_EQ(registrar.status(), S::enabled);
    EXPECT_EQ(systemd->callCount(QStringLiteral("GetUnitFileState")), 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(RegistrarTest, registeringWritesOnlyThisUsersMark)
{
    SystemdPowerHelperRegistrar registrar(markFolder());
    setState(std::nullopt);
    answered(registrar);
    const auto missing = registrar.registerHelper();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), QStringLiteral("o serviço quorvelle-power-helper.socket não está instalado"));
    EXPECT_FALSE(QFile::exists(registrar.markPath()));

    struct Case {
        const char* state;
        S after;
    };
    for (const Case& c : {Case{"enabled", S::enabled}, Case{"disabled", S::requiresApproval}}) {
        SCOPED_TRACE(c.state);
        setState(QString::fromLatin1(c.state));
        answered(registrar);
        ASSERT_TRUE(registrar.registerHelper());
        struct stat st {};
        ASSERT_EQ(::stat(qv::FileNameCodec::encode(registrar.markPath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(registrar.status(), c.after);

        ASSERT_TRUE(registrar.unregisterHelper());
        EXPECT_FALSE(QFile::exists(registrar.markPath()));
        EXPECT_EQ(registrar.status(), S::notRegistered);
        // Nothing registered: nothing to do.
        EXPECT_TRUE(registrar.unregisterHelper());
    }
    setState(std::nullopt);
    answered(registrar);
    EXPECT_TRUE(registrar.unregisterHelper());
    // The system service is the machine's: neither way changes it.
    EXPECT_EQ(systemdWrites(), 0);
}

TEST_F(RegistrarTest, approvalEnablesAndStartsTheSocketThenReports)
{
    setState(QStringLiteral("disabled"));
    writeMark();
    SystemdPowerHelperRegistrar registrar(markFolder());
    ASSERT_EQ(answered(registrar), S::requiresApproval);
    QSignalSpy finished(&registrar, &PowerHelperRegistering::approvalFinished);
    registrar.requestApproval();
    EXPECT_EQ(finished.count(), 0);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.takeFirst(), QVariantList{QString()});
    EXPECT_EQ(systemd->calls(QStringLiteral("EnableUnitFiles")),
              (QList<QVariantList>{{QStringList{unit}, false, false}}));
    EXPECT_EQ(systemd->calls(QStringLiteral("StartUnit")), (QList<QVariantList>{{unit, QStringLiteral("replace")}}));
    EXPECT_EQ(answered(registrar), S::enabled);

    // A refusal is reported and asks nothing further.
    systemd->clearCalls();
    ASSERT_TRUE(systemd->addMethod(manager, QStringLiteral("EnableUnitFiles"), QStringLiteral("asbb"),
                                   QStringLiteral("ba(sss)"),
                                   QStringLiteral("raise dbus.exceptions.DBusException('not allowed', "
                                                  "name='org.freedesktop.DBus.Error.AccessDenied')")));
    registrar.requestApproval();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.takeFirst(), QVariantList{QStringLiteral("not allowed")});
    EXPECT_EQ(systemd->callCount(QStringLiteral("StartUnit")), 0);
}

TEST_F(RegistrarTest, aMarkFolderThatCannotBeWrittenFailsTheRegistration)
{
    setState(QStringLiteral("enabled"));
    // The data folder is root's: an unprivileged user cannot make the mark's folder in it.
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(dir.path()).constData(), 0755), 0);
    QProcess qvctl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
    qvctl.setProcessEnvironment(env);
    qvctl.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                 QVCTL_PATH, QStringLiteral("energy"), QStringLiteral("registrar"), QStringLiteral("register")});
    ASSERT_TRUE(qvctl.waitForFinished(30000));
    EXPECT_EQ(qvctl.exitCode(), 1);
    const QStringList errors = QString::fromUtf8(qvctl.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.last(), QStringLiteral("não foi possível criar %1").arg(markFolder()));
    EXPECT_EQ(qvctl.readAllStandardOutput(), QByteArray());
    EXPECT_FALSE(QFile::exists(markFolder()));
}

}  // namespace
}  // namespace qv::energy
