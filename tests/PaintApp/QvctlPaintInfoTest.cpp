#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "ImageIO/ImageFixtures.h"
#include "ImageIO/PaintOpenFailure.h"
#include "QvTestPaths.h"

namespace {

QJsonObject info(const QString& path, int expectedExit = 0)
{
    QProcess p;
    p.start(QVCTL_PATH, {QStringLiteral("paint"), QStringLiteral("info"), path});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), expectedExit) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

}  // namespace

// The format from the content whatever the name, the frames, and transparency as the save routine sees it.
TEST(QvctlPaintInfoTest, SizeFormatFramesAndTransparency)
{
    QTemporaryDir dir;
    using namespace qv::image::test;
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* json;
    };
    const Case cases[] = {
        {"opaque.png", encoded(patternImage(7, 5), qv::paint::ImageFormat::png),
         R"({"width":7,"height":5,"format":"png","frames":1,"hasTransparency":false,"dpi":96})"},
        {"see-through.bmp", encoded(patternImage(3, 2, 254), qv::paint::ImageFormat::png),
         R"({"width":3,"height":2,"format":"png","frames":1,"hasTransparency":true,"dpi":96})"},
        {"animated.gif", gifFrames(3), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        const QJsonObject got = info(file.fileName());
        if (c.json) {
            EXPECT_EQ(got, QJsonDocument::fromJson(c.json).object());
        } else {
            EXPECT_EQ(got.value(QStringLiteral("format")).toString(), QStringLiteral("gif"));
            EXPECT_EQ(got.value(QStringLiteral("frames")).toInt(), 3);
        }
    }
    QFile words(dir.filePath(QStringLiteral("words.png")));
    ASSERT_TRUE(words.open(QIODevice::WriteOnly));
    words.write("not an image");
    words.close();
    EXPECT_TRUE(info(words.fileName(), 1).isEmpty());
    EXPECT_TRUE(info(dir.filePath(QStringLiteral("missing.png")), 1).isEmpty());
}

// A file the program refuses gets the words the paint window's alert uses for it: too large is too large.
TEST(QvctlPaintInfoTest, RefusalsSayWhatTheWindowSays)
{
    using qv::image::ImageIOError;
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        ImageIOError error;
    };
    const Case cases[] = {
        {"huge.png", qv::image::test::pngHeader(12000, 9000), ImageIOError::tooLarge(12000, 9000)},
        {"words.png", QByteArray("not an image"), ImageIOError::corrupt()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        QProcess p;
        p.start(QVCTL_PATH, {QStringLiteral("paint"), QStringLiteral("info"), file.fileName()});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1);
        const QString expected =
            qv::image::PaintOpenFailure::message(qv::image::PaintFileError(c.error), std::nullopt, QLocale());
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).trimmed(),
                  QStringLiteral("paint info: '%1': %2").arg(file.fileName(), expected));
    }
}
