#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../ImageIO/ImageFixtures.h"
#include "ImageIO/PaintImageIO.h"
#include "QvTestPaths.h"

namespace {

using qv::paint::ImageFormat;

struct Result {
    int exitCode;
    QString out;
    QString err;
};

Result clipboard(const QStringList& args)
{
    QProcess p;
    p.start(QVCTL_PATH, QStringList{QStringLiteral("clipboard")} + args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError())};
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(QvctlDragImageTest, EncodeWritesTheFileOfTheChosenFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto pattern = qv::image::test::patternImage(10, 7);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* as;
        std::optional<ImageFormat> result;
        bool unchanged;
    } cases[] = {
        {"png", qv::image::test::encoded(pattern, ImageFormat::png), "png", ImageFormat::png, true},
        {"jpeg", qv::image::test::encoded(pattern, ImageFormat::jpeg), "jpeg", ImageFormat::jpeg, true},
        {"tiff", qv::image::test::encoded(pattern, ImageFormat::tiff), "png", ImageFormat::png, false},
        {"transparent", qv::image::test::encoded(qv::image::test::patternImage(10, 7, 0), ImageFormat::tiff), "jpeg",
         ImageFormat::jpeg, false},
        {"garbage", QByteArray("no image here"), "png", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = dir.filePath(QString::fromLatin1(c.name));
        const QString out = in + QStringLiteral(".out");
        ASSERT_TRUE(writeFile(in, c.bytes));
        const Result r = clipboard({QStringLiteral("encode"), in, QStringLiteral("--as"), QString::fromLatin1(c.as),
                                    QStringLiteral("--out"), out});
        if (!c.result) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out, QStringLiteral("none"));
            EXPECT_FALSE(QFileInfo::exists(out));
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
        const QByteArray written = readFile(out);
        if (c.unchanged) {
            EXPECT_EQ(written, c.bytes) << "byte for byte";
        }
        EXPECT_EQ(qv::image::PaintImageIO::detectFormat(written).value_or(ImageFormat::gif), *c.result);
    }

    const QString png = dir.filePath(QStringLiteral("png"));
    const struct {
        QStringList args;
        int exitCode;
    } bad[] = {
        {{"encode", png, "--as", "gif", "--out", dir.filePath(QStringLiteral("x"))}, 2},
        {{"encode", png, "--as", "png"}, 2},
        {{"encode", dir.filePath(QStringLiteral("missing")), "--as", "png", "--out", dir.filePath(QStringLiteral("x"))},
         1},
        {{"encode", dir.filePath(QStringLiteral("tiff")), "--as", "png", "--out",
          dir.filePath(QStringLiteral("no/such/folder/x.png"))},
         1},
        {{"free-name"}, 2},
    };
    for (const auto& b : bad) {
        const Result r = clipboard(b.args);
        EXPECT_EQ(r.exitCode, b.exitCode) << qPrintable(b.args.join(u' '));
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("qvctl clipboard: "))) << qPrintable(r.err);
    }
}

TEST(QvctlDragImageTest, FreeNameCountsFromTwoAndTakesLinksForFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString proposed = dir.filePath(QStringLiteral("Imagem.png"));
    const auto freeName = [&] { return clipboard({QStringLiteral("free-name"), proposed}).out; };
    EXPECT_EQ(freeName(), proposed);
    ASSERT_TRUE(writeFile(proposed, "a"));
    EXPECT_EQ(freeName(), dir.filePath(QStringLiteral("Imagem (2).png")));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("Imagem (2).png")), "b"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("Imagem (3).png"))));
    EXPECT_EQ(freeName(), dir.filePath(QStringLiteral("Imagem (4).png"))) << "a dangling link is taken too";
}

}  // namespace
