#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "ImageIO/PaintFile.h"
#include "ImageIO/PaintImageIO.h"
#include "PaintCore/Canvas.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::image {
namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int fileErrno(const PaintFileError& error)
{
    const auto* e = std::get_if<SuiteError>(&error);
    return e ? e->code : -1;
}

class PaintFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return QDir(m_dir.path()).filePath(QString::fromUtf8(name)); }
    void put(const char* name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QTemporaryDir m_dir;
};

// The peak resident set of this process so far, in KiB.
long peakResidentKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The format is the caller's: a document saved in place keeps its format whatever its name says.
TEST_F(PaintFileTest, WritesTheFormatItIsGiven)
{
    const PixelImage image = test::patternImage(6, 5);
    struct Case {
        const char* name;
        paint::ImageFormat format;
    };
    const Case cases[] = {{"Untitled", paint::ImageFormat::png},
                          {"scan", paint::ImageFormat::tiff},
                          {"photo.png", paint::ImageFormat::jpeg},
                          {"picture.xyz", paint::ImageFormat::bmp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PaintFile::write(image, path(c.name), c.format, 0.9, std::nullopt).has_value());
        EXPECT_EQ(PaintImageIO::detectFormat(contents(path(c.name))), c.format);
        const auto read = PaintFile::readImage(path(c.name));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->width(), 6);
    }
    const paint::Canvas canvas = image.makeCanvas();
    ASSERT_TRUE(PaintFile::write(canvas, path("canvas"), paint::ImageFormat::png, 0.9).has_value());
    const auto back = PaintFile::read(path("canvas"));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->snapshotEquals(canvas));
}

TEST_F(PaintFileTest, FailedEncodingWritesNothing)
{
    QFile::remove(path("keep.gif"));
    ASSERT_TRUE(
        PaintFile::write(test::patternImage(2, 2), path("keep.png"), paint::ImageFormat::png, 1, {}).has_value());
    const QByteArray before = contents(path("keep.png"));
    if (!ImageFormatSupport::canWrite(paint::ImageFormat::gif)) {
        const auto gif = PaintFile::write(test::patternImage(2, 2), path("keep.png"), paint::ImageFormat::gif, 1, {});
        ASSERT_FALSE(gif.has_value());
        EXPECT_EQ(std::get<ImageIOError>(gif.error()), ImageIOError::writeUnsupported());
        EXPECT_EQ(contents(path("keep.png")), before);
    }
    const auto noFolder =
        PaintFile::write(test::patternImage(2, 2), path("none/x.png"), paint::ImageFormat::png, 1, {});
    ASSERT_FALSE(noFolder.has_value());
    EXPECT_TRUE(std::holds_alternative<SuiteError>(noFolder.error()));
}

TEST_F(PaintFileTest, ReadingWhatIsNoImageFile)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    ASSERT_EQ(::mkfifo(qv::FileNameCodec::encode(path("pipe")).constData(), 0600), 0);
    QFile text(path("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    struct Case {
        const char* name;
        int error;
    };
    const Case fileErrors[] = {{"missing.png", ENOENT}, {"folder", EISDIR}, {"pipe", EINVAL}};
    for (const auto& c : fileErrors) {
        SCOPED_TRACE(c.name);
        const auto read = PaintFile::readDocument(path(c.name));
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(fileErrno(read.error()), c.error);
        EXPECT_EQ(std::get<SuiteError>(read.error()).domain, QStringLiteral("documents"));
    }
    const auto notImage = PaintFile::readDocument(path("notes.png"));
    ASSERT_FALSE(notImage.has_value());
    EXPECT_EQ(std::get<ImageIOError>(notImage.error()), ImageIOError::corrupt());
}

// A name from a listing that is not UTF-8 (Latin-1 from an old card) reaches the file by its own bytes.
TEST_F(PaintFileTest, ReadsAFileWhoseNameIsNotUtf8)
{
    const QByteArray bytes = "\x89PNG whatever";
    const QByteArray native = FileNameCodec::encode(m_dir.path()) + "/f\xe9rias\xff.png";
    const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
    const auto read = PaintFile::readBytes(FileNameCodec::decode(native));
    ::unlink(native.constData());  // a name QTemporaryDir could not remove
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, bytes);
}

// Reading a file in two steps (bytes and a JPEG's stored pixels first, the rest later) gives what reading it at once
// gives: the same pixels turned upright, the same metadata, the same error for a file that is not whole.
TEST_F(PaintFileTest, ReadingInTwoStepsGivesWhatOneReadGives)
{
    const QByteArray jpeg = test::encoded(test::patternImage(6, 4), paint::ImageFormat::jpeg);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool decodedFirst;
    };
    const Case cases[] = {
        {"plain.jpg", jpeg, true},
        {"turned.jpg", test::withMetadata(jpeg, {{"Exif.Image.Orientation", "6"}}), true},
        {"cut.jpg", jpeg.left(jpeg.size() / 2), false},
        {"scan cut.jpg", test::jpegWithScanCut(jpeg), true},
        {"picture.png", test::encoded(test::patternImage(6, 4), paint::ImageFormat::png), false},
        {"empty.jpg", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.name, c.bytes);
        PaintFile::Prefetched prefetched = PaintFile::prefetch(path(c.name));
        EXPECT_EQ(prefetched.storedJpeg.has_value(), c.decodedFirst);
        const auto twoSteps = PaintFile::readDocument(std::move(prefetched));
        const auto oneRead = PaintFile::readDocument(path(c.name));
        ASSERT_EQ(twoSteps.has_value(), oneRead.has_value());
        if (!oneRead) {
            EXPECT_EQ(twoSteps.error(), oneRead.error());
            continue;
        }
        EXPECT_EQ(twoSteps->image.width(), oneRead->image.width());
        EXPECT_EQ(twoSteps->image.height(), oneRead->image.height());
        EXPECT_TRUE(std::ranges::equal(twoSteps->image.bytes(), oneRead->image.bytes()));
        EXPECT_EQ(twoSteps->metadata.has_value(), oneRead->metadata.has_value());
    }
    // Turned upright: a quarter turn swaps the sides.
    const auto turned = PaintFile::readDocument(PaintFile::prefetch(path("turned.jpg")));
    ASSERT_TRUE(turned.has_value());
    EXPECT_EQ(turned->image.width(), 4);
    EXPECT_EQ(turned->image.height(), 6);
    // A file that ends early is refused, not filled.
    const auto cut = PaintFile::readDocument(PaintFile::prefetch(path("scan cut.jpg")));
    ASSERT_FALSE(cut.has_value());
    EXPECT_EQ(std::get<ImageIOError>(cut.error()), ImageIOError::corrupt());
    const auto missing = PaintFile::readDocument(PaintFile::prefetch(path("missing.jpg")));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(fileErrno(missing.error()), ENOENT);
}

TEST_F(PaintFileTest, DocumentKeepsItsMetadata)
{
    const QByteArray tagged = test::withMetadata(test::encoded(test::patternImage(5, 4), paint::ImageFormat::png),
                                                 {{"Exif.Image.Artist", "Ana"}});
    QFile f(path("tagged.png"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tagged);
    f.close();
    const auto document = PaintFile::readDocument(path("tagged.png"));
    ASSERT_TRUE(document.has_value());
    ASSERT_TRUE(document->metadata.has_value());
    ASSERT_TRUE(
        PaintFile::write(document->image, path("saved.jpg"), paint::ImageFormat::jpeg, 0.9, document->metadata));
    const auto saved = PaintFile::readDocument(path("saved.jpg"));
    ASSERT_TRUE(saved.has_value());
    ASSERT_TRUE(saved->metadata.has_value());
    EXPECT_TRUE(test::xmpKeys(saved->metadata->xmp).join(u' ').contains(u"dc:creator"));
}

// A file larger than any image can need is refused by its stated size before a byte of it is read: a 3 GB sparse
// PNG costs neither the memory nor the time of reading it.
TEST_F(PaintFileTest, RefusesAFileLargerThanAnyImageBeforeReadingIt)
{
    put("huge.png", test::pngHeader(100, 100));
    ASSERT_EQ(::truncate(qv::FileNameCodec::encode(path("huge.png")).constData(), qint64(3) << 30), 0);
    const long before = peakResidentKiB();
    const auto read = PaintFile::readDocument(path("huge.png"));
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(fileErrno(read.error()), EFBIG);
    const SuiteError& error = std::get<SuiteError>(read.error());
    EXPECT_EQ(error.domain, QStringLiteral("documents"));
    EXPECT_TRUE(error.message.contains(path("huge.png"))) << qPrintable(error.message);
    EXPECT_EQ(PaintImageIO::frameCount(path("huge.png")), 1);
    EXPECT_LT(peakResidentKiB() - before, 64 * 1024) << "the file was read into memory";
    // The cap leaves room for the largest image the pixel limit accepts at 16 bits per channel.
    EXPECT_GT(PaintFile::maximumFileSize, PaintImageIO::maximumPixelCount * 8);
}

// The cap holds by the size the file states and again while reading, for a file that states no size (procfs)
// or grows after it was measured; a file of exactly the cap is read whole.
TEST_F(PaintFileTest, SizeCapHoldsWhileReading)
{
    const QByteArray bytes(4096, 'x');
    put("cap.bin", bytes);
    struct Case {
        const char* name;
        QString file;
        qint64 limit;
        std::optional<qsizetype> size;  // read whole at this size; nothing for EFBIG
    };
    const std::array cases{
        Case{"at the cap", path("cap.bin"), 4096, 4096},
        Case{"one byte over", path("cap.bin"), 4095, std::nullopt},
        Case{"no cap", path("cap.bin"), 0, std::nullopt},
        Case{"states no size", QStringLiteral("/proc/self/status"), 16, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = PaintFile::readBytes(c.file, c.limit);
        if (c.size) {
            ASSERT_TRUE(read.has_value()) << qPrintable(read.error().message);
            EXPECT_EQ(read->size(), *c.size);
            EXPECT_EQ(*read, bytes);
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error().code, EFBIG);
        }
    }
    const auto status = PaintFile::readBytes(QStringLiteral("/proc/self/status"), 1 << 20);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->startsWith("Name:"));
}

}  // namespace
}  // namespace qv::image
