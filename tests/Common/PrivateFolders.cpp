#include "Common/PrivateFolders.h"
#include "Platform/FileNameCodec.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace qv::test {

PrivateFolders::PrivateFolders()
{
    QDir(root()).mkpath(QStringLiteral("config"));
    QDir(root()).mkpath(QStringLiteral("runtime"));
    QDir(root()).mkpath(QStringLiteral("home"));
    ::chmod(qv::FileNameCodec::encode(runtime()).constData(), 0700);
    qputenv("XDG_CONFIG_HOME", qv::FileNameCodec::encode(config()));
    qputenv("XDG_RUNTIME_DIR", qv::FileNameCodec::encode(runtime()));
    qputenv("XDG_DATA_HOME", qv::FileNameCodec::encode(QString(root() + QStringLiteral("/data"))));
    qputenv("XDG_CACHE_HOME", qv::FileNameCodec::encode(cache()));
    qputenv("HOME", qv::FileNameCodec::encode(QString(root() + QStringLiteral("/home"))));
}

ProcessResult runProgram(const QString& program, const QStringList& args, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, args);
    if (!process.waitForStarted(10'000))
        return {-1, {}, QStringLiteral("did not start: %1").arg(process.errorString())};
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60'000)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, QStringLiteral("did not finish")};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace qv::test
