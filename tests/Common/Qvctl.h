#pragma once

// qvctl run to its end, for the suites whose QvTestPaths.h names QVCTL_PATH.

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "ByteArguments.h"
#include "Platform/FileNameCodec.h"
#include "QvTestPaths.h"

namespace qv::test {

struct QvctlResult {
    int exitCode;
    QString out;
    QString err;
};

/// qvctl with `args` (paths as the file-name codec decodes them: their bytes reach qvctl): its exit code, its output
/// trimmed and its errors. Its settings folder is "config" inside `dir` when given.
inline QvctlResult qvctl(const QStringList& args, const QTemporaryDir* dir = nullptr)
{
    QProcess p;
    if (dir) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir->filePath(QStringLiteral("config")));
        p.setProcessEnvironment(env);
    }
    const ProgramLine line = withByteArguments(QVCTL_PATH, args);
    p.start(line.program, line.arguments);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError())};
}

/// qvctl and the programs it starts (tools/qvctl/README.md), hard-linked or else copied into `folder`, for a
/// subject that must run where the build folder cannot be reached (as an unprivileged user): the path of qvctl
/// there, or an empty text when one of them could not be placed.
inline QString qvctlIn(const QString& folder)
{
    const QString built = QFileInfo(QVCTL_PATH).absolutePath();
    for (const char* name : {"qvctl", "qvctl-search", "libqvctl-search-text.so", "qvctl-core", "qvctl-all"}) {
        const QString from = built + u'/' + QLatin1StringView(name);
        const QString to = folder + u'/' + QLatin1StringView(name);
        const QByteArray target = qv::FileNameCodec::encode(to);
        if (::link(qv::FileNameCodec::encode(from).constData(), target.constData()) != 0
            && (!QFile::copy(from, to) || ::chmod(target.constData(), 0755) != 0))
            return {};
    }
    return folder + QStringLiteral("/qvctl");
}

/// Writes a script for a qvctl verb into `folder` under `name`; its path, or an empty text when it could not be written.
inline QString qvctlScript(const QString& folder, const QString& name, const QByteArray& json)
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.flush();
    return written ? path : QString();
}

}  // namespace qv::test
