// qvctl explorer rotate and orientation: images turned in place from outside.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "OrientationFixtures.h"
#include "QvTestPaths.h"

namespace {

struct RotateOutcome {
    int exitCode = -1;
    QString out;
    QString err;
};

RotateOutcome qvctlWithErrors(const QStringList& args)
{
    QProcess p;
    p.start(QVCTL_PATH, QStringList{QStringLiteral("explorer")} + args);
    EXPECT_TRUE(p.waitForFinished(60'000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(QvctlRotateTest, TurnsAndReadsTheOrientation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    write(photo, qv::explorer::test::realJpeg());
    const QString text = dir.filePath(QStringLiteral("notes.jpg"));
    write(text, "not a picture");
    const QString missing = dir.filePath(QStringLiteral("missing.jpg"));

    struct Case {
        QStringList args;
        int exitCode;
        const char* out;
    };
    const std::vector<Case> cases{
        {{QStringLiteral("orientation"), photo}, 0, "1"},
        {{QStringLiteral("rotate"), photo, QStringLiteral("1")}, 0, "done"},
        {{QStringLiteral("orientation"), photo}, 0, "6"},
        {{QStringLiteral("rotate"), photo, QStringLiteral("-2")}, 0, "done"},
        {{QStringLiteral("orientation"), photo}, 0, "8"},
        {{QStringLiteral("rotate"), text, QStringLiteral("1")}, 1, "unsupported"},
        {{QStringLiteral("orientation"), text}, 0, "1"},
        {{QStringLiteral("rotate"), missing, QStringLiteral("4")}, 0, "done"},
        {{QStringLiteral("rotate"), missing, QStringLiteral("1")}, 1, ""},
        {{QStringLiteral("orientation"), missing}, 1, ""},
        {{QStringLiteral("rotate"), photo, QStringLiteral("once")}, 2, ""},
        {{QStringLiteral("rotate"), photo}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        const RotateOutcome run = qvctlWithErrors(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(run.err);
        EXPECT_EQ(run.out, QString::fromUtf8(c.out));
    }
    EXPECT_EQ(read(text), QByteArray("not a picture"));
}

}  // namespace
