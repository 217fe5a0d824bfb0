// The PDF reader as the plugin it lives in: the program side opens the file by its name's bytes and hands the
// plugin a descriptor; a plugin that is missing, lacks its entry point or is of another build is refused with its
// reason logged, and no file is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stop_token>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "Common/LogCapture.h"
#include "Common/PdfFixture.h"
#include "ExplorerImageIO/PdfPages.h"
#include "ExplorerImageIO/PdfPluginLoading.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QvTestPaths.h"

namespace qv::explorer {
namespace {

// `pages` pages of 200 by 100 points, page one half black.
QByteArray pdfOf(int pages)
{
    const QByteArray content = "0 0 0 rg 0 0 100 100 re f";
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(i + 4) + " 0 R ";
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>",
                              "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                                  + "\nendstream"};
    for (int i = 0; i < pages; ++i)
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 3 0 R >>");
    return qv::test::pdfOf(objects);
}

class PdfPluginTest : public ::testing::Test {
protected:
    // A file by its name's bytes, which need not be UTF-8.
    QString put(const QByteArray& name, const QByteArray& bytes)
    {
        const QByteArray native = FileNameCodec::encode(dir.path()) + '/' + name;
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
        m_made.append(native);
        return FileNameCodec::decode(native);
    }

    // QTemporaryDir removes by text names, which lose the bytes that are not UTF-8.
    void TearDown() override
    {
        for (const QByteArray& native : m_made)
            ::unlink(native.constData());
    }

    QTemporaryDir dir;
    QList<QByteArray> m_made;
};

TEST_F(PdfPluginTest, TheBuildsPluginIsFoundAndOfThisBuild)
{
    const auto functions = detail::loadPdfPlugin(pdfPluginFileName);
    ASSERT_TRUE(functions.has_value());
    EXPECT_EQ((*functions)->version, pdfPluginVersion);
}

TEST_F(PdfPluginTest, AnUnusablePluginIsUnavailableWithItsReasonLogged)
{
    const QByteArray otherBuild = FileNameCodec::encode(QV_OTHER_BUILD_PDF_PLUGIN);
    struct Case {
        const char* what;
        QByteArray fileName;
        QString reason;
    };
    const Case cases[] = {
        {"missing", "libquorvelle-no-such-pdf.so", QStringLiteral("libquorvelle-no-such-pdf.so")},
        {"without the entry point", "libz.so.1", QStringLiteral("no function qv_pdf_plugin_functions")},
        {"of another build", otherBuild,
         QStringLiteral("version %1, %2 expected").arg(pdfPluginVersion + 1).arg(pdfPluginVersion)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture capture;
        const auto functions = detail::loadPdfPlugin(c.fileName.constData());
        ASSERT_FALSE(functions.has_value());
        EXPECT_EQ(functions.error(), PdfError::unavailable);
        const QStringList lines = capture.messages(QStringLiteral("app.quorvelle.explorer"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.front().contains(c.reason)) << lines.front().toStdString();
    }
}

// The program's side of a read: what is no regular file never reaches the reader, a name that is not UTF-8 is
// opened by its own bytes, and a stop asked before the page ends it.
TEST_F(PdfPluginTest, TheProgramOpensTheFileAndThePluginReadsIt)
{
    ASSERT_TRUE(dir.isValid());
    const QString twoPages = put("rel\xf3rio\nfinal.pdf", pdfOf(2));
    const auto count = PdfPages::pageCount(twoPages);
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(*count, 2);
    const auto page = PdfPages::firstPage(twoPages, QSize(64, 64), std::chrono::seconds(30));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->pageCount, 2);
    EXPECT_EQ(page->image.size(), QSize(64, 32));
    EXPECT_LT(qGray(page->image.pixel(4, 16)), 64);

    const QByteArray fifo = FileNameCodec::encode(dir.path()) + "/pipe.pdf";
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.pdf")));
    struct Case {
        const char* what;
        QString path;
        PdfError error;
    };
    const Case cases[] = {
        {"missing", dir.filePath(QStringLiteral("missing.pdf")), PdfError::unreadable},
        {"a FIFO", FileNameCodec::decode(fifo), PdfError::unreadable},
        {"a folder", dir.filePath(QStringLiteral("folder.pdf")), PdfError::unreadable},
        {"empty", put("empty.pdf", QByteArray()), PdfError::damaged},
        {"not a PDF", put("text.pdf", QByteArray(3000, 'x')), PdfError::damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pages = PdfPages::pageCount(c.path);
        ASSERT_FALSE(pages.has_value());
        EXPECT_EQ(pages.error(), c.error);
        const auto first = PdfPages::firstPage(c.path, QSize(64, 64), std::chrono::seconds(30));
        ASSERT_FALSE(first.has_value());
        EXPECT_EQ(first.error(), c.error);
    }

    std::stop_source stop;
    stop.request_stop();
    const auto stopped = PdfPages::firstPage(twoPages, QSize(64, 64), std::chrono::seconds(30), stop.get_token());
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error(), PdfError::timedOut);
}

}  // namespace
}  // namespace qv::explorer
