#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/PdfFixture.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/PreviewView.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerImageIO/PdfPages.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace {

using qv::explorer::PdfError;
using qv::explorer::PdfPages;
using qv::explorerapp::PreviewView;
using Content = PreviewView::Content;

using qv::test::pdfOf;

/// A PNG signature and header chunk declaring the size, with a correct checksum, and nothing after it.
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray chunk = "IHDR";
    char numbers[8];
    qToBigEndian(width, numbers);
    qToBigEndian(height, numbers + 4);
    chunk += QByteArray(numbers, 8);
    chunk += QByteArray("\x08\x06\x00\x00\x00", 5);
    // CRC-32 of type and data, as PNG wants it.
    quint32 crc = 0xFFFFFFFFu;
    for (char c : chunk) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    char length[4];
    qToBigEndian(quint32(13), length);
    char check[4];
    qToBigEndian(crc, check);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(length, 4) + chunk + QByteArray(check, 4);
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class PreviewViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        view = std::make_unique<PreviewView>(
            PreviewView::Services{std::make_shared<qv::explorer::DiskFileSystem>(), std::chrono::seconds(30)});
        view->resize(400, 300);
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.path() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QByteArray twoPagePdf()
    {
        const QString path = dir.path() + QStringLiteral("/made.pdf");
        {
            QPdfWriter writer(path);
            writer.setResolution(72);
            QPainter painter(&writer);
            painter.fillRect(QRect(0, 0, 300, 300), Qt::black);
            writer.newPage();
            painter.drawText(QPoint(50, 50), QStringLiteral("second"));
        }
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    Content show(const QString& path)
    {
        QSignalSpy shown(view.get(), &PreviewView::contentShown);
        view->setPreviewItem(path);
        EXPECT_TRUE(qv::test::waitUntil([&] { return !shown.isEmpty(); }));
        return view->content();
    }

    QTemporaryDir dir;
    std::unique_ptr<PreviewView> view;
};

TEST_F(PreviewViewTest, APdfShowsItsFirstPageAndCountsItsPages)
{
    const QString path = write(QStringLiteral("two pages é\n.pdf"), twoPagePdf());
    ASSERT_EQ(show(path), Content::page);
    EXPECT_EQ(view->pageCount(), 2);
    const QImage page = view->image();
    ASSERT_FALSE(page.isNull());
    EXPECT_LE(page.width(), PreviewView::largestBox);
    // The black square of page one is there, not the text of page two.
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 64 ? 1 : 0;
    EXPECT_GT(dark, page.width() * page.height() / 20);

    const auto count = PdfPages::pageCount(path);
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, 2);
}

TEST_F(PreviewViewTest, EncryptedTruncatedAndEmptyPdfsGetThePlaceholder)
{
    const QByteArray id = "<0123456789ABCDEF0123456789ABCDEF>";
    const QByteArray hash32 = "<" + QByteArray(64, 'A') + ">";
    const QByteArray encrypted =
        pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
               "<< /Filter /Standard /V 1 /R 2 /O " + hash32 + " /U " + hash32 + " /P -4 >>"},
              "/Encrypt 4 0 R /ID [" + id + " " + id + "]");
    const QByteArray whole = twoPagePdf();
    struct Case {
        const char* name;
        QByteArray bytes;
        PdfError error;
    };
    const Case cases[] = {
        {"locked.pdf", encrypted, PdfError::encrypted},
        {"cut.pdf", whole.left(40), PdfError::damaged},
        {"empty.pdf", QByteArray(), PdfError::damaged},
        {"not a pdf.pdf", QByteArray(5000, 'x'), PdfError::damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QString::fromUtf8(c.name), c.bytes);
        const auto page = PdfPages::firstPage(path, QSize(300, 300), std::chrono::seconds(30));
        ASSERT_FALSE(page);
        EXPECT_EQ(page.error(), c.error);
        EXPECT_EQ(show(path), Content::unavailable);
        EXPECT_EQ(view->message(), qv::L::string(QStringLiteral("explorer.preview.unavailable")));
    }
}

TEST_F(PreviewViewTest, APageThatOutlastsTheDeadlineIsDropped)
{
    const QString path = write(QStringLiteral("slow.pdf"), twoPagePdf());
    qv::SteadyClock::time_point now{};
    // Every reading of the clock moves it a minute on: the deadline has passed once rendering starts.
    const auto page = PdfPages::firstPage(path, QSize(300, 300), std::chrono::seconds(1), {}, [&now] {
        now += std::chrono::minutes(1);
        return now;
    });
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error(), PdfError::timedOut);
}

TEST_F(PreviewViewTest, BrokenImagesGiveThePlaceholderWithinTheAllocationLimit)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString good = dir.path() + QStringLiteral("/good.png");
    ASSERT_TRUE(picture.save(good));
    ASSERT_EQ(show(good), Content::image);
    EXPECT_EQ(view->image().size(), QSize(64, 48));

    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    const long before = peakKilobytes();
    qv::test::LogCapture capture;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated.png", png.left(png.size() / 2)},
        {"garbage.png", QByteArray(4096, '\x5a')},
        {"huge.png", pngDeclaring(200000, 200000)},
        {"huge-with-body.png", pngDeclaring(40000, 40000) + png.mid(33)},
        {"zero.jpg", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Content content = show(write(QString::fromUtf8(c.name), c.bytes));
        EXPECT_TRUE(content == Content::unavailable || content == Content::icon);
    }
    EXPECT_LT(peakKilobytes() - before, 512L * 1024) << "a declared size was allocated";
}

TEST_F(PreviewViewTest, TextShowsItsPrefixAndOtherItemsTheirIcon)
{
    QByteArray latin1 = "caf\xe9 au lait\n";
    ASSERT_EQ(show(write(QStringLiteral("notes.txt"), latin1)), Content::text);
    EXPECT_EQ(view->text(), QStringLiteral("café au lait\n"));

    const QByteArray big(PreviewView::textPrefixBytes * 2, 'a');
    ASSERT_EQ(show(write(QStringLiteral("big.txt"), big)), Content::text);
    EXPECT_EQ(view->text().size(), PreviewView::textPrefixBytes);

    const QString odd =
        qv::FileNameCodec::decode(QByteArray(qv::FileNameCodec::encode(dir.path()) + "/data\n\xff.bin"));
    {
        // By its bytes: QFile would name another file.
        const qv::UniqueFd fd(
            ::open(qv::FileNameCodec::encode(odd).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644));
        ASSERT_GE(fd.get(), 0);
        ASSERT_EQ(::write(fd.get(), QByteArray(2048, '\0').constData(), 2048), 2048);
    }
    ASSERT_EQ(show(odd), Content::icon);
    const QStringList lines = view->iconLines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("data\uFFFD.bin"));

    ::unlink(qv::FileNameCodec::encode(odd).constData());  // a name QTemporaryDir could not remove

    EXPECT_EQ(show(dir.path()), Content::icon) << "a folder shows its icon";
}

TEST_F(PreviewViewTest, AFifoNamedAsAnImageNeverBlocks)
{
    for (const char* name : {"pipe.png", "pipe.pdf", "pipe.txt"}) {
        SCOPED_TRACE(name);
        const QString path = dir.path() + u'/' + QString::fromLatin1(name);
        ASSERT_EQ(::mkfifo(qv::FileNameCodec::encode(path).constData(), 0600), 0);
        const Content content = show(path);
        EXPECT_TRUE(content == Content::unavailable || content == Content::icon);
    }
}

TEST_F(PreviewViewTest, ANewerItemWinsOverAnOlderReadAndClosingEmptiesTheView)
{
    const QString first = write(QStringLiteral("first.txt"), "one");
    const QString second = write(QStringLiteral("second.txt"), "two");
    QSignalSpy shown(view.get(), &PreviewView::contentShown);
    view->setPreviewItem(first);
    view->setPreviewItem(second);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !shown.isEmpty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0][0].toString(), second);
    EXPECT_EQ(view->text(), QStringLiteral("two"));

    view->close();
    EXPECT_EQ(view->content(), Content::none);
    EXPECT_FALSE(view->previewItem());
}

}  // namespace
