#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PaintCore/Canvas.h"
#include "QvTestPaths.h"

namespace qv::paint::test {

struct QvctlOutcome {
    int exitCode = -1;
    QStringList out;
    QString err;
};

/// Runs `qvctl paint ARGS` and collects its exit code and output lines.
inline QvctlOutcome runQvctlPaint(const QStringList& args)
{
    QProcess p;
    p.start(QVCTL_PATH, QStringList{QStringLiteral("paint")} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    QvctlOutcome r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

/// Writes SCRIPT into DIR and replays it on a canvas of SIZE ("WxH"), the PNG going to DIR/out.png.
inline QvctlOutcome replayScript(const QTemporaryDir& dir, const QByteArray& script, const QString& size)
{
    const QString path = dir.filePath(QStringLiteral("script.json"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(script);
    f.close();
    return runQvctlPaint({QStringLiteral("replay"), path, QStringLiteral("--size"), size, QStringLiteral("--out"),
                          dir.filePath(QStringLiteral("out.png"))});
}

/// The "sha256 HEX" line replay prints for a canvas.
inline QString canvasShaLine(const Canvas& c)
{
    return c.withUnsafePixelBytes([](std::span<const std::uint8_t> b) -> QString {
        return QStringLiteral("sha256 ")
               + QString::fromLatin1(
                   QCryptographicHash::hash(QByteArrayView(b.data(), qsizetype(b.size())), QCryptographicHash::Sha256)
                       .toHex());
    });
}

}  // namespace qv::paint::test
