#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/PdfFixture.h"
#include "ExplorerCore/IconStyle.h"
#include "ExplorerImageIO/QuickLookThumbnails.h"
#include "ExplorerImageIO/ThumbnailInk.h"
#include "ImageIO/PaintImageIO.h"
#include "ImageIO/PixelImage.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

using namespace qv::explorer;

namespace {

QImage solid(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Encoded through the suite's image layer, as the files the explorer meets are.
QByteArray encoded(const QImage& image, qv::paint::ImageFormat format)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < rgba.height(); ++y)
        bytes.insert(bytes.end(), rgba.constScanLine(y), rgba.constScanLine(y) + rgba.width() * 4);
    const auto pixels = qv::image::PixelImage::make(rgba.width(), rgba.height(), std::move(bytes));
    EXPECT_TRUE(pixels.has_value());
    const auto out = qv::image::PaintImageIO::encode(*pixels, format, 0.9, std::nullopt);
    EXPECT_TRUE(out.has_value());
    return out ? *out : QByteArray();
}

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x ^ y) & 0xFF));
    return image;
}

class QuickLookThumbnailsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString cache = dir.filePath("cache/thumbnails");
    QuickLookThumbnails thumbnails{cache};

    QString put(const QString& relative, const QByteArray& bytes)
    {
        const QString path = dir.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A thumbnail another program left in the shared cache for `path`, stating `mtime` (the file's own when none).
    void share(const QString& path, const QImage& image, const char* folder, std::optional<qint64> mtime = {})
    {
        struct stat st {};
        ASSERT_EQ(::stat(qv::FileNameCodec::encode(path).constData(), &st), 0);
        const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
        QImage tagged = image;
        tagged.setText("Thumb::URI", QString::fromUtf8(uri));
        tagged.setText("Thumb::MTime", QString::number(mtime.value_or(qint64(st.st_mtime))));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&buffer, "png").write(tagged));
        const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
        put(QStringLiteral("cache/thumbnails/%1/%2.png").arg(QLatin1String(folder), name), png);
    }

    QImage thumbnail(const QString& path, double size) { return thumbnails.thumbnail(path, size, {}); }
};

TEST_F(QuickLookThumbnailsTest, ImagesAreReadAtTwiceTheSize)
{
    ASSERT_TRUE(dir.isValid());
    const QString jpeg = put("large.jpg", encoded(gradient(3000, 2000), qv::paint::ImageFormat::jpeg));
    const QImage small = thumbnail(jpeg, 32);
    ASSERT_FALSE(small.isNull());
    EXPECT_EQ(small.width(), 64);
    EXPECT_LE(small.height(), 64);

    // Images are exempt from the blank test: a white picture is still a picture.
    const QString white = put("white.png", encoded(solid(300, 300, Qt::white), qv::paint::ImageFormat::png));
    EXPECT_EQ(thumbnail(white, 50).size(), QSize(100, 100));
    // The content decides, not the name.
    const QString unnamed = put("no-extension", encoded(solid(10, 20, Qt::blue), qv::paint::ImageFormat::png));
    EXPECT_EQ(thumbnail(unnamed, 64).size(), QSize(10, 20));
}

TEST_F(QuickLookThumbnailsTest, ImagesWhoseNamesAreNotUtf8GetOne)
{
    ASSERT_TRUE(dir.isValid());
    const QByteArray png = encoded(solid(10, 20, Qt::blue), qv::paint::ImageFormat::png);
    for (const QByteArray name : {"f\xe9rias.png", "bad\xff\xfe"}) {
        SCOPED_TRACE(name.toHex().toStdString());
        const QByteArray native = qv::FileNameCodec::encode(dir.path()) + '/' + name;
        {
            const qv::UniqueFd fd(::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644));
            ASSERT_GE(fd.get(), 0);
            ASSERT_EQ(::write(fd.get(), png.constData(), size_t(png.size())), png.size());
        }
        EXPECT_EQ(thumbnail(qv::FileNameCodec::decode(native), 64).size(), QSize(10, 20));
        ::unlink(native.constData());  // a name QTemporaryDir could not remove
    }
}

TEST_F(QuickLookThumbnailsTest, DamagedOrOversizedImagesGiveNone)
{
    QByteArray huge = encoded(solid(4, 4, Qt::red), qv::paint::ImageFormat::png);
    // IHDR's width and height, right after the signature and the chunk's length and type.
    huge.replace(16, 8, QByteArray("\x7f\xff\xff\xff\x7f\xff\xff\xff", 8));
    const QByteArray jpeg = encoded(gradient(200, 100), qv::paint::ImageFormat::jpeg);
    const std::pair<const char*, QByteArray> cases[] = {
        {"enormous.png", huge},
        {"cut.jpg", jpeg.left(jpeg.size() * 2 / 3)},
        {"empty.png", QByteArray()},
        {"text.png", QByteArray("plain text, not an image")},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        qv::test::LogCapture capture;
        EXPECT_TRUE(thumbnail(put(name, bytes), 64).isNull());
    }
    const QString fifo = dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(qv::FileNameCodec::encode(fifo).constData(), 0600), 0);
    EXPECT_TRUE(thumbnail(fifo, 64).isNull());
    EXPECT_TRUE(thumbnail(dir.filePath("missing.png"), 64).isNull());
}

TEST_F(QuickLookThumbnailsTest, OtherTypesUseValidSharedThumbnailsThatShowSomething)
{
    QImage inked = solid(256, 256, Qt::white);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            inked.setPixel(x, y, qRgb(20, 20, 20));
    struct Case {
        const char* name;
        const char* file;
        QImage shared;
        const char* folder;
        std::optional<qint64> mtime;
        bool expected;
    };
    const Case cases[] = {
        {"document with ink", "report.pdf", inked, "large", {}, true},
        {"white document", "blank.pdf", solid(256, 256, Qt::white), "large", {}, false},
        {"transparent document", "clear.pdf", solid(256, 256, Qt::transparent), "x-large", {}, false},
        {"white video frame", "movie.mp4", solid(256, 144, Qt::white), "large", {}, true},
        {"stale thumbnail", "old.pdf", inked, "large", qint64(1), false},
        {"none made", "never.pdf", QImage(), "large", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = put(c.file, QByteArray("%PDF-1.4 or some other content"));
        if (!c.shared.isNull())
            share(path, c.shared, c.folder, c.mtime);
        const QImage image = thumbnail(path, 64);
        EXPECT_EQ(!image.isNull(), c.expected);
        if (!image.isNull()) {
            EXPECT_LE(image.width(), 128);
            EXPECT_LE(image.height(), 128);
        }
    }
}

// A phone's folder is a mount that would fetch the whole file: the file is never even opened.
TEST_F(QuickLookThumbnailsTest, APdfWithoutASharedThumbnailGetsItsFirstPage)
{
    ASSERT_TRUE(dir.isValid());
    // One page, 200 by 100 points, half of it painted black.
    const QByteArray content = "0 0 0 rg 0 0 100 100 re f";
    const QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
                                    "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                                        + "\nendstream"};
    const QByteArray pdf = qv::test::pdfOf(objects);

    const QImage page = thumbnail(put("page.pdf", pdf), 32);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.width(), 64);
    EXPECT_EQ(page.height(), 32);
    EXPECT_LT(qGray(page.pixel(4, 16)), 64);
    EXPECT_GT(qGray(page.pixel(60, 16)), 192);
}

TEST_F(QuickLookThumbnailsTest, NeverOpensFilesInsideAPhone)
{
    const QByteArray png = encoded(solid(40, 40, Qt::green), qv::paint::ImageFormat::png);
    const QString inside = put("run/quorvelle/phones/Quorvelle-Pixel/DCIM/a.png", png);
    const QString outside = put("elsewhere/a.png", png);
    qv::UniqueFd fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    ASSERT_GE(fd.get(), 0);
    ASSERT_GE(::inotify_add_watch(fd.get(), qv::FileNameCodec::encode(inside).constData(), IN_OPEN | IN_ACCESS), 0);
    ASSERT_GE(::inotify_add_watch(fd.get(), qv::FileNameCodec::encode(outside).constData(), IN_OPEN | IN_ACCESS), 0);
    const auto opened = [&] {
        char buffer[4096];
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        return n > 0;
    };

    EXPECT_TRUE(thumbnail(inside, 64).isNull());
    EXPECT_FALSE(opened());
    // The same file elsewhere is read, and the watch sees it.
    EXPECT_FALSE(thumbnail(outside, 64).isNull());
    EXPECT_TRUE(opened());
}

TEST(ThumbnailInkTest, BlankMeansTooLittleInkAmongOpaquePixels)
{
    const auto withInk = [](int opaque, int ink, QColor inkColour = QColor(0, 0, 0)) {
        QImage image(opaque, 2, QImage::Format_ARGB32);
        image.fill(Qt::transparent);  // the second row does not count
        for (int x = 0; x < opaque; ++x)
            image.setPixelColor(x, 0, x < ink ? inkColour : QColor(Qt::white));
        return image;
    };
    struct Case {
        const char* name;
        QImage image;
        bool blank;
    };
    const Case cases[] = {
        {"fully transparent", solid(10, 10, Qt::transparent), true},
        {"white", solid(10, 10, Qt::white), true},
        {"exactly one in a hundred", withInk(100, 1), false},
        {"one in two hundred", withInk(200, 1), true},
        {"light grey is no ink", withInk(10, 10, QColor(200, 200, 200)), true},
        {"just darker than 200", withInk(10, 10, QColor(199, 255, 255)), false},
        // Premultiplication is undone: a translucent dark pixel is ink, a translucent white one is not.
        {"translucent black", withInk(10, 10, QColor(0, 0, 0, 40)), false},
        {"translucent white", withInk(10, 10, QColor(255, 255, 255, 40)), true},
        {"no pixels", QImage(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThumbnailInk::isBlank(c.image), c.blank);
    }
}

TEST(IconStyleTest, DecodesItsRawValuesExactly)
{
    EXPECT_EQ(qv::enumFromString<IconStyle>(u"byType"), IconStyle::byType);
    EXPECT_EQ(qv::enumFromString<IconStyle>(u"ByType"), std::nullopt);
    EXPECT_EQ(qv::allCases<IconStyle>(), (std::array{IconStyle::generic, IconStyle::byType, IconStyle::thumbnail}));
}

}  // namespace
