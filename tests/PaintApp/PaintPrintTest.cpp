// Printing: the page as poppler renders it (scaled into the printable area, never enlarged, centred), and the
// window's print flow with its settings kept only after a print.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "Common/WaitUntil.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintText/QtTextRenderer.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCoreUI/WindowFrames.h"
#include "QvTestPaths.h"
#include "ScriptedPaintQuestions.h"

using namespace qv::paint;
using qv::paintapp::PaintDocument;
using qv::paintapp::PaintWindowController;

namespace {

using qv::test::waitUntil;

/// The bounding box of the page's non-white pixels, rendered by poppler at 72 dpi (one pixel per point).
QRect inkOnPage(const QString& pdf, const QString& folder, int* pages = nullptr)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.waitForFinished(30000));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    if (pages) {
        const auto at = infoText.indexOf(QStringLiteral("Pages:"));
        *pages = at < 0 ? 0 : infoText.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    }
    QProcess render;
    const QString prefix = folder + QStringLiteral("/page");
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), pdf, prefix});
    EXPECT_TRUE(render.waitForFinished(30000));
    const QImage page(prefix + QStringLiteral(".png"));
    EXPECT_FALSE(page.isNull());
    QRect ink;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

/// A part of the page as poppler renders it at `dpi`: `crop` in device pixels at that resolution.
QImage renderedPrintCrop(const QString& pdf, const QString& folder, int dpi, const QRect& crop)
{
    QProcess render;
    const QString prefix = folder + QStringLiteral("/crop");
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-x"), QString::number(crop.x()),
                  QStringLiteral("-y"), QString::number(crop.y()), QStringLiteral("-W"), QString::number(crop.width()),
                  QStringLiteral("-H"), QString::number(crop.height()), QStringLiteral("-singlefile"), pdf, prefix});
    // Poppler takes seconds for a 4000 × 2400 crop at 576 dpi on an idle core; the bound is for a loaded one. Its
    // plain pixel map, not a PNG: compressing and reading back the noise took longer than the rendering.
    EXPECT_TRUE(render.waitForFinished(180000));
    return QImage(prefix + QStringLiteral(".ppm")).convertToFormat(QImage::Format_RGB32);
}

QString writeImage(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

}  // namespace

// A large image shrinks into the printable area, a small one keeps one pixel per point; both centred, one page.
TEST(PaintPrintTest, QvctlPrintsOneCentredPage)
{
    QTemporaryDir folder;
    struct Case {
        const char* name;
        int width;
        int height;
        QRect expected;  // on a 500 × 700 point page without margins
    };
    const Case cases[] = {
        {"large, scaled to the width", 1000, 500, QRect(0, 225, 500, 250)},
        {"small, not enlarged", 100, 100, QRect(200, 300, 100, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString image = writeImage(folder.filePath("in.png"), c.width, c.height);
        const QString pdf = folder.filePath("out.pdf");
        QProcess p;
        p.start(QVCTL_PATH, {QStringLiteral("paint"), QStringLiteral("print"), image, QStringLiteral("--pdf"), pdf,
                             QStringLiteral("--page"), QStringLiteral("500x700"), QStringLiteral("--margins"),
                             QStringLiteral("0")});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("printed ") + pdf);
        int pages = 0;
        const QRect ink = inkOnPage(pdf, folder.path(), &pages);
        EXPECT_EQ(pages, 1);
        EXPECT_NEAR(ink.x(), c.expected.x(), 1);
        EXPECT_NEAR(ink.y(), c.expected.y(), 1);
        EXPECT_NEAR(ink.width(), c.expected.width(), 2);
        EXPECT_NEAR(ink.height(), c.expected.height(), 2);
    }
    QProcess bad;
    bad.start(QVCTL_PATH, {QStringLiteral("paint"), QStringLiteral("print"), folder.filePath("missing.png"),
                           QStringLiteral("--pdf"), folder.filePath("x.pdf")});
    ASSERT_TRUE(bad.waitForFinished(60000));
    EXPECT_EQ(bad.exitCode(), 1);
}

// The picture goes into the page without loss: rendered back with each image pixel a 4 × 4 block of device pixels,
// the centre of every block equals the document's pixel (a lossy encoding changes thousands of a noisy picture's
// pixels; poppler's own placement at one device pixel per image pixel is not exact, its centres are).
TEST(PaintPrintTest, PrintedPixelsEqualTheDocuments)
{
    QTemporaryDir folder;
    struct Case {
        const char* name;
        int width;
        int height;
        double pixelsPerPoint;  // as printed
        QPointF origin;         // of the picture in points, on a 500 × 700 point page without margins
    };
    const Case cases[] = {
        {"one pixel a point", 120, 80, 1, QPointF(190, 310)},
        {"scaled to half", 1000, 600, 2, QPointF(0, 200)},
    };
    constexpr int block = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage noisy(c.width, c.height, QImage::Format_RGB32);
        quint32 seed = 12345;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                noisy.setPixel(x, y, 0xFF000000u | (seed >> 8));
            }
        const QString image = folder.filePath("noisy.png");
        ASSERT_TRUE(noisy.save(image, "PNG"));
        const QString pdf = folder.filePath("noisy.pdf");
        QProcess p;
        p.start(QVCTL_PATH, {QStringLiteral("paint"), QStringLiteral("print"), image, QStringLiteral("--pdf"), pdf,
                             QStringLiteral("--page"), QStringLiteral("500x700"), QStringLiteral("--margins"),
                             QStringLiteral("0")});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const int dpi = int(72 * c.pixelsPerPoint * block);
        const QRect crop(qRound(c.origin.x() * dpi / 72), qRound(c.origin.y() * dpi / 72), c.width * block,
                         c.height * block);
        const QImage page = renderedPrintCrop(pdf, folder.path(), dpi, crop);
        ASSERT_EQ(page.size(), crop.size());
        int changed = 0;
        int worst = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const QRgb want = noisy.pixel(x, y);
                const QRgb got = page.pixel(x * block + block / 2, y * block + block / 2);
                const int difference = std::max({std::abs(qRed(want) - qRed(got)), std::abs(qGreen(want) - qGreen(got)),
                                                 std::abs(qBlue(want) - qBlue(got))});
                worst = std::max(worst, difference);
                changed += difference > 0 ? 1 : 0;
            }
        EXPECT_EQ(changed, 0) << "worst difference " << worst;
    }
}

class PaintPrintWindowTest : public testing::Test {
public:
    void SetUp() override
    {
        qv::WindowFrames::setStore(frames);
        controller = std::make_unique<PaintWindowController>(
            std::make_unique<PaintDocument>(Canvas(40, 30, RGBA::white), 50, renderer), PaintSettings{}, nullptr,
            questions);
        controller->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    }
    void TearDown() override
    {
        controller.reset();
        qv::WindowFrames::setStore(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    qv::painttext::QtTextRenderer renderer;
    std::shared_ptr<qv::InMemoryStore> frames = std::make_shared<qv::InMemoryStore>();
    std::shared_ptr<qv::paintapp::test::ScriptedPaintQuestions> questions =
        std::make_shared<qv::paintapp::test::ScriptedPaintQuestions>();
    std::unique_ptr<PaintWindowController> controller;
    QTemporaryDir folder;
};

TEST_F(PaintPrintWindowTest, SettingsAreKeptOnlyAfterAPrint)
{
    PaintDocument& doc = controller->document();
    doc.selectTool(PaintToolKind::rectSelect);
    doc.mouseDown({2, 2}, false, 1);
    doc.mouseDragged({12, 12});
    doc.mouseUp({12, 12});
    controller->perform(PaintCommand::rotateRight);  // floats the selection
    ASSERT_TRUE(doc.selection().floating());

    const QString pdf = folder.filePath("window.pdf");
    questions->onPrint = [&](QPrinter* printer) {
        EXPECT_TRUE(controller->isBusy());
        printer->setOutputFileName(pdf);
        printer->setPageOrientation(QPageLayout::Landscape);
        return true;
    };
    controller->perform(PaintCommand::print);
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_FALSE(doc.selection().floating());  // stamped before printing
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(controller->printInfo().pageLayout().orientation(), QPageLayout::Landscape);

    // A cancelled panel leaves the settings as they were; print preview takes the same path.
    questions->onPrint = [&](QPrinter* printer) {
        EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
        printer->setPageOrientation(QPageLayout::Portrait);
        return false;
    };
    controller->perform(PaintCommand::printPreview);
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_EQ(controller->printInfo().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(questions->asked, (QStringList{"print", "print"}));
}

// A shape still pending is drawn into the picture before it is printed.
TEST_F(PaintPrintWindowTest, APendingShapeIsStampedBeforePrinting)
{
    PaintDocument& doc = controller->document();
    doc.selectTool(PaintToolKind::rectangle);
    doc.mouseDown({4, 4}, false, 1);
    doc.mouseDragged({30, 20});
    doc.mouseUp({30, 20});
    ASSERT_TRUE(doc.pendingShape());

    const QString pdf = folder.filePath("shape.pdf");
    questions->onPrint = [&](QPrinter* printer) {
        printer->setOutputFileName(pdf);
        return true;
    };
    controller->perform(PaintCommand::print);
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_FALSE(doc.pendingShape());
    EXPECT_FALSE(inkOnPage(pdf, folder.path()).isEmpty()) << "the shape's outline is on the page";
}

TEST_F(PaintPrintWindowTest, PageSetupEditsTheWindowsSettingsUnlessBusy)
{
    questions->onPageSetup = [](QPrinter* printer) { printer->setPageOrientation(QPageLayout::Landscape); };
    controller->setBusy(true);
    controller->pageSetup();
    controller->print();
    EXPECT_TRUE(questions->asked.isEmpty());
    controller->setBusy(false);
    controller->perform(PaintCommand::pageSetup);
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_EQ(questions->asked, QStringList{"page setup"});
    EXPECT_EQ(controller->printInfo().pageLayout().orientation(), QPageLayout::Landscape);
}
