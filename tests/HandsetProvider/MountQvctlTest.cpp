#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "MountFixture.h"

namespace qv::handsetprovider::test {
namespace {

using MountQvctlTest = MountFixture;

TEST_F(MountQvctlTest, MountsAPhoneServesItUntilTerminatedAndTellsTheStagedFilesLeft)
{
    const QString trigger = dir.filePath(QStringLiteral("go"));
    const QJsonObject script{
        {QStringLiteral("folders"), QJsonArray{QJsonArray{QStringLiteral("Interno")}}},
        {QStringLiteral("files"), QJsonArray{QJsonObject{{QStringLiteral("path"), QJsonArray{QStringLiteral("Interno"),
                                                                                             QStringLiteral("a.txt")}},
                                                         {QStringLiteral("text"), QStringLiteral("olá")}}}},
        {QStringLiteral("steps"), QJsonArray{QJsonObject{{QStringLiteral("waitFor"), trigger}},
                                             QJsonObject{{QStringLiteral("add"), QJsonArray{QStringLiteral("Interno")}},
                                                         {QStringLiteral("name"), QStringLiteral("nova.jpg")},
                                                         {QStringLiteral("text"), QStringLiteral("nova")}},
                                             QJsonObject{{QStringLiteral("catalogChanged"), true}},
                                             QJsonObject{{QStringLiteral("failNext"), QStringLiteral("noSpace")},
                                                         {QStringLiteral("on"), QStringLiteral("upload")}}}}};
    const QString scriptFile = dir.filePath(QStringLiteral("script.json"));
    {
        QFile f(scriptFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(script).toJson());
    }
    QProcess qvctl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_HANDSET_PROVIDER"), HANDSET_PROVIDER_PATH);
    qvctl.setProcessEnvironment(env);
    platform::ChildProcess::prepareAttached(qvctl);
    qvctl.start(QVCTL_PATH,
                {QStringLiteral("phones"), QStringLiteral("mount"), scriptFile, QStringLiteral("--at"), mountPoint()});
    ASSERT_TRUE(qvctl.waitForStarted(20000));
    QByteArray output;
    ASSERT_TRUE(eventually([&] {
        qvctl.waitForReadyRead(50);
        output += qvctl.readAllStandardOutput();
        return output.contains("\n") || qvctl.state() != QProcess::Running;
    }));
    EXPECT_EQ(output, "mounted " + mountPoint().toUtf8() + '\n');
    EXPECT_EQ(read(QStringLiteral("Interno/a.txt")), QByteArray("olá"));

    // The phone changes while mounted, announced.
    QFile(trigger).open(QIODevice::WriteOnly);
    EXPECT_TRUE(eventually([&] { return names(QStringLiteral("Interno")).contains(QStringLiteral("nova.jpg")); }));
    // The scripted failure keeps the next copy staged.
    EXPECT_EQ(write(QStringLiteral("Interno/cheio.bin"), "x"), ENOSPC);

    ::kill(pid_t(qvctl.processId()), SIGTERM);
    ASSERT_TRUE(qvctl.waitForFinished(60000));
    output += qvctl.readAllStandardOutput();
    EXPECT_EQ(qvctl.exitCode(), 0) << qvctl.readAllStandardError().toStdString();
    EXPECT_TRUE(output.endsWith("staged: Interno/cheio.bin\n")) << output.toStdString();
    EXPECT_FALSE(mounted());
}

}  // namespace
}  // namespace qv::handsetprovider::test
