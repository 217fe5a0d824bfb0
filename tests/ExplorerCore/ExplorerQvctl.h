#pragma once

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include "Common/ByteArguments.h"
#include "QvTestPaths.h"

// `qvctl explorer ARGS` as the explorer's qvctl tests run it.
namespace qv::explorer::test {

struct Outcome {
    int exitCode = -1;
    QString out;
};

/// The exit code (-1 when qvctl crashed) and the trimmed standard output. Paths in `args` are texts of the file-name
/// codec: their bytes reach qvctl.
inline Outcome qvctl(const QStringList& args)
{
    QProcess p;
    const qv::test::ProgramLine line =
        qv::test::withByteArguments(QVCTL_PATH, QStringList{QStringLiteral("explorer")} + args);
    p.start(line.program, line.arguments);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
}

}  // namespace qv::explorer::test
