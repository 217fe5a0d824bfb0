#pragma once

#include <QCoreApplication>
#include <QString>

namespace qv::bench {

/// The test client of the same build tree (or $QV_TESTWIN).
inline QString testwinPath()
{
    const QString override = qEnvironmentVariable("QV_TESTWIN");
    if (!override.isEmpty())
        return override;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/qv-testwin/qv-testwin");
}

}  // namespace qv::bench
