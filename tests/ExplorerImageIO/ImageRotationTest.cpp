// Quarter turns of image files in place: the orientation algebra, the lossless and re-encoding paths, and what
// the file keeps (its mode, tags, link and long name).
#include <cerrno>
#include <limits>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerCore/HEIFRotation.h"
#include "ExplorerCore/JPEGOrientation.h"
#include "ExplorerImageIO/FileImageRotator.h"
#include "ExplorerImageIO/ImageRotation.h"
#include "ImageFormats/ImageFormatSupport.h"
#include "ImageIO/HeifCodec.h"
#include "ImageIO/PaintImageIO.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

using namespace qv::explorer;
using qv::paint::ImageFormat;

namespace {

using O = ImageRotation::Orientation;

QByteArray encodedWithQt(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

QImage storedPixels(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    return reader.read();
}

// 3 × 2, every pixel different, 16 bits a channel.
QImage pattern16()
{
    QImage image(3, 2, QImage::Format_RGBA64);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixelColor(x, y,
                                QColor::fromRgba64(quint16(x * 20000 + 7), quint16(y * 30000 + 11),
                                                   quint16((x + y) * 9000 + 3), 65535));
    image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    image.setText(QStringLiteral("Comment"), QStringLiteral("holiday"));
    return image;
}

// The compressed picture: everything from the first start of scan on.
QByteArray scanData(const QByteArray& jpeg)
{
    const qsizetype at = jpeg.indexOf("\xFF\xDA");
    return at < 0 ? QByteArray() : jpeg.mid(at);
}

class ImageRotationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    static void write(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static std::uint16_t orientation(const QString& file)
    {
        const QByteArray bytes = read(file);
        const auto format = qv::image::PaintImageIO::detectFormat(bytes);
        return format ? ImageRotation::orientationOf(bytes, *format) : 0;
    }
    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
};

TEST(OrientationTest, TurnsFollowTheTable)
{
    // Current value → after +1, 2 and -1 quarter turns.
    const int mapping[8][3] = {{6, 3, 8}, {7, 4, 5}, {8, 1, 6}, {5, 2, 7}, {2, 7, 4}, {3, 8, 1}, {4, 5, 2}, {1, 6, 3}};
    for (std::uint32_t value = 1; value <= 8; ++value) {
        const O current = O::fromExif(value);
        EXPECT_EQ(current.exif(), value);
        EXPECT_EQ(current.turned(1).exif(), mapping[value - 1][0]) << value;
        EXPECT_EQ(current.turned(5).exif(), mapping[value - 1][0]) << value;
        EXPECT_EQ(current.turned(2).exif(), mapping[value - 1][1]) << value;
        EXPECT_EQ(current.turned(-2).exif(), mapping[value - 1][1]) << value;
        EXPECT_EQ(current.turned(-1).exif(), mapping[value - 1][2]) << value;
        EXPECT_EQ(current.turned(std::numeric_limits<qint64>::min()).exif(), value) << value;
    }
    for (const std::uint32_t other : {0u, 9u, 0xFFFFFFFFu})
        EXPECT_EQ(O::fromExif(other), O{}) << other;
    EXPECT_EQ((O{1, 1, 0, 1}).exif(), 1);
}

TEST(OrientationTest, RenderMovesWholePixels)
{
    const QImage stored = pattern16();
    for (std::uint32_t value = 1; value <= 8; ++value) {
        const O o = O::fromExif(value);
        const QImage out = ImageRotation::render(stored, o);
        SCOPED_TRACE(value);
        ASSERT_EQ(out.format(), stored.format());
        ASSERT_EQ(out.size(), o.b != 0 ? stored.size().transposed() : stored.size());
        EXPECT_EQ(out.colorSpace(), stored.colorSpace());
        EXPECT_EQ(out.text(QStringLiteral("Comment")), QStringLiteral("holiday"));
        // Each stored pixel lands where the matrix sends it, about the centre.
        for (int y = 0; y < stored.height(); ++y)
            for (int x = 0; x < stored.width(); ++x) {
                const double cx = x + 0.5 - stored.width() / 2.0, cy = y + 0.5 - stored.height() / 2.0;
                const int tx = int(o.a * cx + o.b * cy + out.width() / 2.0 - 0.5);
                const int ty = int(o.c * cx + o.d * cy + out.height() / 2.0 - 0.5);
                EXPECT_EQ(out.pixelColor(tx, ty).rgba64(), stored.pixelColor(x, y).rgba64()) << x << "," << y;
            }
    }
}

TEST_F(ImageRotationTest, JpegTurnsLosslesslyThroughEveryValue)
{
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QByteArray original = encodedWithQt(picture, "jpeg");
    const QString file = path(QStringLiteral("photo.jpg"));
    write(file, original);
    EXPECT_EQ(orientation(file), 1);

    ASSERT_TRUE(ImageRotation::rotate(file, 1));
    EXPECT_EQ(orientation(file), 6);
    EXPECT_EQ(scanData(read(file)), scanData(original));
    ASSERT_TRUE(ImageRotation::rotate(file, -1));
    EXPECT_EQ(orientation(file), 1);
    // Turning back leaves the picture's bytes as they were.
    EXPECT_EQ(scanData(read(file)), scanData(original));

    const int plusOne[8] = {6, 7, 8, 5, 2, 3, 4, 1};
    for (std::uint16_t value = 1; value <= 8; ++value) {
        const auto tagged = JPEGOrientation::write(original, value);
        ASSERT_TRUE(tagged);
        write(file, *tagged);
        ASSERT_TRUE(ImageRotation::rotate(file, 5));
        EXPECT_EQ(orientation(file), plusOne[value - 1]) << value;
        EXPECT_EQ(scanData(read(file)), scanData(original)) << value;
    }
    EXPECT_EQ(entries(), QStringList{QStringLiteral("photo.jpg")});
}

TEST_F(ImageRotationTest, PngIsTurnedPixelByPixelAndBack)
{
    const QImage picture = pattern16();
    const QString file = path(QStringLiteral("chart.png"));
    const QByteArray original = encodedWithQt(picture, "png");
    write(file, original);
    const QImage before = storedPixels(original);

    ASSERT_TRUE(ImageRotation::rotate(file, 1));
    const QImage turned = storedPixels(read(file));
    ASSERT_EQ(turned.size(), QSize(2, 3));
    EXPECT_EQ(turned.text(QStringLiteral("Comment")), QStringLiteral("holiday"));
    EXPECT_TRUE(turned.colorSpace().isValid());
    // Clockwise: the stored top-left ends top-right, the bottom-left top-left.
    EXPECT_EQ(turned.pixelColor(1, 0).rgba64(), picture.pixelColor(0, 0).rgba64());
    EXPECT_EQ(turned.pixelColor(0, 0).rgba64(), picture.pixelColor(0, 1).rgba64());
    EXPECT_EQ(orientation(file), 1);

    ASSERT_TRUE(ImageRotation::rotate(file, -1));
    const QImage back = storedPixels(read(file));
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_EQ(back.format(), before.format());
    EXPECT_EQ(back, before);
    EXPECT_EQ(back.text(QStringLiteral("Comment")), QStringLiteral("holiday"));
    EXPECT_EQ(back.colorSpace(), before.colorSpace());
    EXPECT_EQ(entries(), QStringList{QStringLiteral("chart.png")});
}

// A name that is not UTF-8 (Latin-1 from an old camera card) is opened and written by its own bytes.
TEST_F(ImageRotationTest, AnImageWhoseNameIsNotUtf8IsTurned)
{
    const QByteArray folder = qv::FileNameCodec::encode(m_dir.path());
    const QByteArray native = folder + "/f\xe9rias.png";
    const QByteArray original = encodedWithQt(pattern16(), "png");
    {
        const qv::UniqueFd fd(::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644));
        ASSERT_GE(fd.get(), 0);
        ASSERT_EQ(::write(fd.get(), original.constData(), size_t(original.size())), original.size());
    }
    const QString file = qv::FileNameCodec::decode(native);
    ASSERT_TRUE(ImageRotation::rotate(file, 1));
    QByteArray turned(1 << 20, '\0');
    {
        const qv::UniqueFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC));
        ASSERT_GE(fd.get(), 0);
        const ssize_t n = ::read(fd.get(), turned.data(), size_t(turned.size()));
        ASSERT_GT(n, 0);
        turned.truncate(n);
    }
    EXPECT_EQ(storedPixels(turned).size(), QSize(2, 3));
    // Nothing beside the turned file (QDir cannot list its name: the folder is read as bytes).
    int names = 0;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d))
            names += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
        ::closedir(d);
    }
    EXPECT_EQ(names, 1);
    ::unlink(native.constData());
}

TEST_F(ImageRotationTest, TiffAndBmpAreWrittenAgainInTheirFormat)
{
    QImage picture(4, 2, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            picture.setPixel(x, y, qRgb(x * 60, y * 100, 30));
    for (const char* format : {"tiff", "bmp"}) {
        SCOPED_TRACE(format);
        const QString file = path(QStringLiteral("scan.") + QLatin1StringView(format));
        write(file, encodedWithQt(picture, format));
        ASSERT_TRUE(ImageRotation::rotate(file, 2));
        const QImage turned = storedPixels(read(file));
        EXPECT_EQ(QImageReader(file).format(), QByteArray(format));
        ASSERT_EQ(turned.size(), picture.size());
        EXPECT_EQ(turned.pixel(0, 0), picture.pixel(3, 1));
        EXPECT_EQ(turned.pixel(3, 1), picture.pixel(0, 0));
    }
}

TEST_F(ImageRotationTest, WhatCannotBeTurnedIsLeftAlone)
{
    // A format this system only reads, and content that is no image at all.
    std::vector<std::pair<QString, QByteArray>> files{{QStringLiteral("notes.png"), "just some text"}};
    if (!qv::image::ImageFormatSupport::canWrite(ImageFormat::gif)) {
        // Qt writes no GIF here: a minimal one by hand (2 × 2, two colours, one LZW block).
        files.emplace_back(QStringLiteral("anim.gif"),
                           QByteArray::fromHex("474946383961020002008001000000ffffff2c00000000020002000002028"
                                               "44f003b"));
    }
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(qPrintable(name));
        const QString file = path(name);
        write(file, bytes);
        const auto turned = ImageRotation::rotate(file, 1);
        ASSERT_FALSE(turned);
        EXPECT_TRUE(std::holds_alternative<ImageRotation::Unsupported>(turned.error()));
        EXPECT_EQ(read(file), bytes);
        EXPECT_FALSE(entries().join(u' ').contains(QStringLiteral(".") + name + QStringLiteral(".")));
        ASSERT_TRUE(QFile::remove(file));
    }
    EXPECT_TRUE(entries().isEmpty());

    // Whole turns never open the file, even one that is not there.
    for (const qint64 turns : {0LL, 4LL, -4LL, 400LL})
        EXPECT_TRUE(ImageRotation::rotate(path(QStringLiteral("missing.jpg")), turns)) << turns;
    const auto missing = ImageRotation::rotate(path(QStringLiteral("missing.jpg")), 1);
    ASSERT_FALSE(missing);
    ASSERT_TRUE(std::holds_alternative<qv::SuiteError>(missing.error()));
    EXPECT_EQ(std::get<qv::SuiteError>(missing.error()).code, ENOENT);
}

TEST_F(ImageRotationTest, HeicTurnsThroughItsRotationProperty)
{
    if (!qv::image::HeifCodec::canEncode())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    std::vector<std::uint8_t> pixels(16 * 8 * 4, 0xff);
    const auto heic = qv::image::HeifCodec::encode(pixels.data(), 16, 8, {}, {});
    ASSERT_TRUE(heic);
    const QString file = path(QStringLiteral("shot.heic"));
    write(file, *heic);
    ASSERT_TRUE(ImageRotation::rotate(file, 1));
    EXPECT_EQ(orientation(file), 6);
    const auto upright = qv::image::HeifCodec::decode(read(file));
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->size(), QSize(8, 16));
    ASSERT_TRUE(ImageRotation::rotate(file, -1));
    EXPECT_EQ(orientation(file), 1);
    EXPECT_EQ(qv::image::HeifCodec::decode(read(file))->size(), QSize(16, 8));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("shot.heic")});
}

// The file keeps its mode, its tags, its link and its name.
TEST_F(ImageRotationTest, TheFileKeepsWhatItHad)
{
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QByteArray jpeg = encodedWithQt(picture, "jpeg");
    const QByteArray png = encodedWithQt(picture, "png");

    // A private, tagged photo, by both paths.
    for (const auto& [name, bytes] :
         {std::pair{QStringLiteral("private.jpg"), jpeg}, std::pair{QStringLiteral("private.png"), png}}) {
        SCOPED_TRACE(qPrintable(name));
        const QString file = path(name);
        write(file, bytes);
        const QByteArray native = qv::FileNameCodec::encode(file);
        ASSERT_EQ(::chmod(native.constData(), 0600), 0);
        const bool tagged = ::setxattr(native.constData(), "user.xdg.tags", "Family", 6, 0) == 0;
        ASSERT_TRUE(ImageRotation::rotate(file, 1));
        struct stat st {};
        ASSERT_EQ(::stat(native.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        if (tagged) {
            char value[16] = {};
            EXPECT_EQ(::getxattr(native.constData(), "user.xdg.tags", value, sizeof value), 6);
            EXPECT_EQ(QByteArray(value), QByteArray("Family"));
        }
    }

    // A link to a photo stays a link; the photo turns.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("album")));
    write(path(QStringLiteral("album/real.jpg")), jpeg);
    ASSERT_TRUE(QFile::link(QStringLiteral("album/real.jpg"), path(QStringLiteral("link.jpg"))));
    ASSERT_TRUE(ImageRotation::rotate(path(QStringLiteral("link.jpg")), -1));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("link.jpg"))).isSymLink());
    EXPECT_EQ(orientation(path(QStringLiteral("album/real.jpg"))), 8);

    // A name of 250 bytes.
    const QString longName = QString(246, u'p') + QStringLiteral(".png");
    write(path(longName), png);
    ASSERT_TRUE(ImageRotation::rotate(path(longName), 1));
    EXPECT_EQ(storedPixels(read(path(longName))).size(), QSize(2, 4));
    EXPECT_EQ(entries().size(), 5);
}

TEST_F(ImageRotationTest, TheRotatorSpeaksTheOperationsVocabulary)
{
    const FileImageRotator rotator;
    std::stop_source stopped;
    stopped.request_stop();
    write(path(QStringLiteral("text.png")), "no image");
    struct Case {
        const char* what;
        QString file;
        std::stop_token stop;
        std::optional<OperationError> want;
    };
    const std::vector<Case> cases{
        {"stopped before it starts", path(QStringLiteral("text.png")), stopped.get_token(), OperationError::cancelled},
        {"a file that is not there", path(QStringLiteral("gone.png")), {}, OperationError::sourceDisappeared},
        {"no image", path(QStringLiteral("text.png")), {}, OperationError::unknown},
    };
    for (const Case& c : cases) {
        const auto turned = rotator.rotate(c.file, 1, c.stop);
        EXPECT_EQ(turned ? std::nullopt : std::optional(turned.error()), c.want) << c.what;
    }
}

}  // namespace
