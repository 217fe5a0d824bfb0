#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString writeScript(const QTemporaryDir& dir, const QJsonObject& script)
{
    const QString file = dir.filePath(QStringLiteral("script.json"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(QJsonDocument(script).toJson());
    return file;
}

QJsonObject generatedScript(const QJsonValue& size, const QJsonValue& seed)
{
    QJsonObject file{{QStringLiteral("path"), QJsonArray{QStringLiteral("Interno"), QStringLiteral("video.mp4")}}};
    if (!size.isUndefined())
        file.insert(QStringLiteral("size"), size);
    if (!seed.isUndefined())
        file.insert(QStringLiteral("seed"), seed);
    return {{QStringLiteral("folders"), QJsonArray{QJsonArray{QStringLiteral("Interno")}}},
            {QStringLiteral("files"), QJsonArray{file}}};
}

void startQvctl(QProcess& qvctl, const QString& script, const QString& at)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_HANDSET_PROVIDER"), HANDSET_PROVIDER_PATH);
    qvctl.setProcessEnvironment(env);
    platform::ChildProcess::prepareAttached(qvctl);
    qvctl.start(QVCTL_PATH, {QStringLiteral("phones"), QStringLiteral("mount"), script, QStringLiteral("--at"), at});
}

TEST_F(MountQvctlTest, AGeneratedFileBeyondTheScriptsBytesReadsBackItsBytesAtAnyOffset)
{
    // More than a script may hold in all, made as it is read.
    const qint64 size = (qint64(80) << 20) + 3;
    const QString script = writeScript(dir, generatedScript(double(size), QStringLiteral("0xfeedface12345678")));
    ASSERT_FALSE(script.isEmpty());
    QProcess qvctl;
    startQvctl(qvctl, script, mountPoint());
    ASSERT_TRUE(qvctl.waitForStarted(20000));
    QByteArray output;
    ASSERT_TRUE(eventually([&] {
        qvctl.waitForReadyRead(50);
        output += qvctl.readAllStandardOutput();
        return output.contains("\n") || qvctl.state() != QProcess::Running;
    }));
    ASSERT_EQ(output, "mounted " + mountPoint().toUtf8() + '\n') << qvctl.readAllStandardError().toStdString();

    const int fd =
        ::open(native(mountPoint() + QStringLiteral("/Interno/video.mp4")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, size);
    for (const qint64 offset : {qint64(0), qint64(7), qint64(64) << 20, size - 11}) {
        QByteArray got(11, '\0');
        EXPECT_EQ(::pread(fd, got.data(), size_t(got.size()), off_t(offset)), got.size()) << offset;
        EXPECT_EQ(got, phonescore::FakePhoneBackend::generatedBytes(0xfeedface12345678ULL, offset, 11)) << offset;
    }
    QByteArray past(4, '\0');
    EXPECT_EQ(::pread(fd, past.data(), size_t(past.size()), off_t(size)), 0) << "nothing past the end";
    ::close(fd);

    ::kill(pid_t(qvctl.processId()), SIGTERM);
    ASSERT_TRUE(qvctl.waitForFinished(60000));
    EXPECT_EQ(qvctl.exitCode(), 0) << qvctl.readAllStandardError().toStdString();
    EXPECT_FALSE(mounted());
}

TEST_F(MountQvctlTest, AGeneratedFileOutsideItsBoundsIsAWrongLineAndMountsNothing)
{
    const QString bound = QString::number(phonescore::FakePhoneBackend::kMaxGeneratedSize);
    struct Case {
        const char* what;
        QJsonValue size;
        QJsonValue seed;
        QString says;
    };
    const Case cases[] = {
        {"negative", -1, 7, u"size of a generated file: a whole number from 0 to "_qs + bound},
        {"negative as text", u"-1"_qs, 7, u"size of a generated file: a whole number from 0 to "_qs + bound},
        {"past the bound", QString::number(phonescore::FakePhoneBackend::kMaxGeneratedSize + 1), 7,
         u"size of a generated file: a whole number from 0 to "_qs + bound},
        {"not whole", 1.5, 7, u"size of a generated file: a whole number from 0 to "_qs + bound},
        {"no size", QJsonValue(QJsonValue::Undefined), 7, u"seed: a generated file needs its \"size\" too"_qs},
        {"negative seed", 10, -7, u"seed: a whole number from 0 to 18446744073709551615"_qs},
    };
    for (const Case& c : cases) {
        const QString script = writeScript(dir, generatedScript(c.size, c.seed));
        ASSERT_FALSE(script.isEmpty());
        QProcess qvctl;
        startQvctl(qvctl, script, mountPoint());
        ASSERT_TRUE(qvctl.waitForFinished(60000)) << c.what;
        EXPECT_EQ(qvctl.exitCode(), 2) << c.what;
        EXPECT_TRUE(qvctl.readAllStandardOutput().isEmpty()) << c.what;
        EXPECT_TRUE(QString::fromUtf8(qvctl.readAllStandardError()).contains(c.says)) << c.what;
        EXPECT_FALSE(mounted()) << c.what;
    }
}

}  // namespace
}  // namespace qv::handsetprovider::test
