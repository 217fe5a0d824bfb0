// The paint window's edit commands: copy, cut and paste through the real clipboard of the test session, Paste From,
// and screen colour sampling for the wells and the eyedropper.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QPromise>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroFuture>

#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "ImageIO/ImageFixtures.h"
#include "ImageIO/PaintImageIO.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintPasteboard.h"
#include "PaintApp/PaintScrollView.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/ScreenColorPicker.h"
#include "PaintText/QtTextRenderer.h"
#include "PaintWindowFixture.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCoreUI/WindowFrames.h"
#include "QvTestPaths.h"

using namespace qv::paint;
using namespace std::chrono_literals;
using qv::image::PixelImage;
using qv::paintapp::PaintDocument;
using qv::paintapp::PaintPasteboard;
using qv::paintapp::PaintWindowController;
using qv::paintapp::ScreenColorPicker;

namespace {

constexpr RGBA kDarkRed{200, 0, 0, 255};

using qv::paintapp::test::Pending;
using qv::paintapp::test::text;
using qv::test::waitUntil;

/// A program of the test session run to its end while this process keeps serving its own clipboard.
QByteArray runToEnd(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return {};
    waitUntil([&] { return process.state() == QProcess::NotRunning; });
    return process.readAllStandardOutput();
}

QByteArray readClipboard(const QByteArray& target)
{
    return runToEnd(QStringLiteral("xclip"),
                    {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                     QStringLiteral("-t"), QString::fromLatin1(target)});
}

RGBA pixelOf(const PixelImage& image, qint64 x, qint64 y)
{
    const size_t at = size_t((y * image.width() + x) * 4);
    const auto& b = image.bytes();
    return RGBA{b[at], b[at + 1], b[at + 2], b[at + 3]};
}

RGBA floatingPixel(const PaintDocument& doc, qint64 x, qint64 y)
{
    const auto& floating = *doc.selection().floating();
    return floating.pixels[size_t(y * floating.rect.width + x)];
}

/// One shown paint window with scripted questions and the process's clipboard read through a pasteboard whose
/// time-outs the test chooses.
class PaintEditCommandsTest : public qv::paintapp::test::PaintWindowFixture {
public:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed() && qv::test::onXDisplay());
        ASSERT_TRUE(folder.isValid());
        PaintWindowFixture::SetUp();
    }
    void TearDown() override
    {
        for (QProcess* process : {&owner, &testWindow}) {
            process->kill();
            process->waitForFinished(5000);
        }
        PaintWindowFixture::TearDown();
    }

    void make(Canvas canvas, std::chrono::milliseconds inactivity = 2s, std::chrono::milliseconds overall = 15s,
              std::shared_ptr<qv::paintapp::PaintWindowQuestions> asked = {})
    {
        auto options = PaintPasteboard::defaultOptions();
        options.inactivityTimeout = inactivity;
        options.overallTimeout = overall;
        show(std::move(canvas), PaintSettings{}, std::make_shared<PaintPasteboard>(options), std::move(asked));
    }

    QString png(const QString& name, const PixelImage& image)
    {
        return write(name, qv::image::test::encoded(image, ImageFormat::png));
    }
    /// Another client takes the clipboard with `arguments`; answers once the window has seen the change.
    void offer(const QStringList& arguments)
    {
        owner.kill();
        owner.waitForFinished(5000);
        owner.start(CLIPOWNER_PATH, arguments);
        ASSERT_TRUE(owner.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return owner.canReadLine() && owner.readLine().startsWith("owner"); }));
    }
    /// The paste command, run to its end.
    void pasteAndWait()
    {
        controller->paintPaste();
        ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    }
    /// Marks a triangle with the free-form tool, its rectangle (5, 5, 25, 20).
    void markTriangle()
    {
        doc().selectTool(PaintToolKind::freeSelect);
        doc().mouseDown({5, 5}, false, 1);
        doc().mouseDragged({30, 5});
        doc().mouseDragged({5, 25});
        doc().mouseUp({5, 25});
    }

    QProcess owner;
    QProcess testWindow;
};

}  // namespace

// A free-form selection goes to the clipboard as one PNG that keeps the outline's outside transparent; another
// client reads exactly that PNG; pasted back it floats at the visible origin with its transparency.
TEST_F(PaintEditCommandsTest, FreeformCopyAndPasteThroughTheClipboard)
{
    make(Canvas(40, 30, kDarkRed));
    markTriangle();
    ASSERT_EQ(doc().selection().rect(), (PixelRect{5, 5, 25, 20}));
    controller->perform(PaintCommand::copy);
    ASSERT_TRUE(waitUntil([&] { return controller->commandState().hasPasteboardImage; }));

    QStringList imageTypes;
    for (const QByteArray& line : readClipboard("TARGETS").split('\n'))
        if (line.startsWith("image/"))
            imageTypes.append(QString::fromLatin1(line));
    EXPECT_EQ(imageTypes, QStringList{QStringLiteral("image/png")});
    const auto read = qv::image::PaintImageIO::decode(readClipboard("image/png"));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->width(), 25);
    ASSERT_EQ(read->height(), 20);
    EXPECT_EQ(pixelOf(*read, 1, 1), kDarkRed);
    EXPECT_EQ(pixelOf(*read, 24, 19), RGBA::clear);

    pasteAndWait();
    ASSERT_TRUE(doc().selection().floating().has_value());
    EXPECT_EQ(doc().selection().rect(), (PixelRect{0, 0, 25, 20}));
    EXPECT_EQ(floatingPixel(doc(), 1, 1), kDarkRed);
    EXPECT_EQ(floatingPixel(doc(), 24, 19), RGBA::clear);
    EXPECT_TRUE(questions->asked.isEmpty());
}

// While a selection floats, copy takes the floating pixels, not the canvas under them; cut takes them too and
// drops them.
TEST_F(PaintEditCommandsTest, CopyAndCutWhileASelectionFloats)
{
    Canvas canvas(40, 30, RGBA::white);
    canvas.fill(PixelRect{0, 0, 10, 10}, kDarkRed);
    make(std::move(canvas));
    doc().selectTool(PaintToolKind::rectSelect);
    doc().mouseDown({0, 0}, false, 1);
    doc().mouseDragged({10, 10});
    doc().mouseUp({10, 10});
    const PixelRect marked = doc().selection().rect();
    ASSERT_TRUE(doc().liftForEditing());
    doc().moveFloating(20, 15);

    controller->perform(PaintCommand::copy);
    ASSERT_TRUE(waitUntil([&] { return controller->commandState().hasPasteboardImage; }));
    const auto copied = qv::image::PaintImageIO::decode(readClipboard("image/png"));
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->width(), marked.width);
    EXPECT_EQ(pixelOf(*copied, 5, 5), kDarkRed);
    EXPECT_EQ(doc().canvas().pixel(25, 20), RGBA::white);

    controller->perform(PaintCommand::cut);
    EXPECT_FALSE(doc().selection().floating().has_value());
    EXPECT_EQ(doc().canvas().pixel(25, 20), RGBA::white);
    const auto cut = qv::image::PaintImageIO::decode(readClipboard("image/png"));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(pixelOf(*cut, 5, 5), kDarkRed);
}

// What the clipboard offers decides what a paste does: a text file's URL beside TIFF data pastes nothing; the
// first image among several files is pasted; bitmap data that does not decode does nothing; an image file that
// cannot be read shows the open failure.
TEST_F(PaintEditCommandsTest, ClipboardRules)
{
    make(Canvas(40, 30, RGBA::white));
    const QString notes = write(QStringLiteral("notes.txt"), "words");
    const QString tiff = write(QStringLiteral("picture.tif"),
                               qv::image::test::encoded(qv::image::test::patternImage(6, 4), ImageFormat::tiff));
    const QString image = png(QStringLiteral("picture.png"), qv::image::test::patternImage(7, 5));
    const QString broken = write(QStringLiteral("broken.png"), "not an image at all");
    const auto url = [](const QString& path) { return QUrl::fromLocalFile(path).toString(); };
    const qint64 generation = doc().generation();

    offer({QStringLiteral("--uris"), url(notes), QStringLiteral("--tiff"), tiff});
    pasteAndWait();
    EXPECT_FALSE(doc().selection().hasSelection());

    offer({QStringLiteral("--png"), broken});
    pasteAndWait();
    EXPECT_FALSE(doc().selection().hasSelection());
    EXPECT_EQ(doc().generation(), generation);
    EXPECT_TRUE(questions->asked.isEmpty());

    offer({QStringLiteral("--uris"), url(broken)});
    pasteAndWait();
    EXPECT_EQ(questions->asked, QStringList{QStringLiteral("error: ") + text("paint.alert.openFailed")});
    EXPECT_EQ(doc().generation(), generation);

    questions->asked.clear();
    offer({QStringLiteral("--uris"), url(notes), url(image)});
    pasteAndWait();
    EXPECT_EQ(doc().selection().rect(), (PixelRect{0, 0, 7, 5}));
    EXPECT_TRUE(doc().selection().floating().has_value());
    EXPECT_TRUE(questions->asked.isEmpty());
}

// An owner that never answers: the paste gives up after the bound while the window goes on handling events. A
// large image sent in INCR chunks, larger than the cap for file lists, arrives whole.
TEST_F(PaintEditCommandsTest, HungOwnerAndLargeIncrTransfer)
{
    make(Canvas(40, 30, RGBA::white), 300ms, 2s);
    const QString small = png(QStringLiteral("small.png"), qv::image::test::patternImage(8, 8));
    offer({QStringLiteral("--png"), small, QStringLiteral("--hang")});
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    controller->paintPaste();
    EXPECT_TRUE(controller->isBusy());
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(doc().selection().hasSelection());

    // Noise, so that the PNG stays large: well over the file-list cap.
    constexpr int side = 1400;
    std::vector<std::uint8_t> bytes(size_t(side) * side * 4);
    QRandomGenerator random(71);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (i % 4 == 3) ? 255 : std::uint8_t(random.bounded(256));
    const std::optional<PixelImage> noise = PixelImage::make(side, side, bytes);
    ASSERT_TRUE(noise.has_value());
    const QString big = png(QStringLiteral("big.png"), *noise);
    ASSERT_GT(QFileInfo(big).size(), PaintPasteboard::defaultOptions().byteCap);
    make(Canvas(40, 30, RGBA::white));
    offer({QStringLiteral("--png"), big});
    pasteAndWait();
    ASSERT_TRUE(doc().selection().floating().has_value());
    EXPECT_EQ(doc().selection().rect(), (PixelRect{0, 0, side, side}));
    EXPECT_EQ(PixelImage::make(side, side, Canvas::bytes(doc().selection().floating()->pixels)), noise);
}

// A paste lands at the top left of the visible area while scrolled; one that reaches past the canvas grows it in the
// secondary colour, undone in two steps; one the canvas could not grow to is refused with the alert.
TEST_F(PaintEditCommandsTest, WherePastesLandAndGrowth)
{
    make(Canvas(3000, 2000, RGBA::white));
    const QString image = png(QStringLiteral("tile.png"), qv::image::test::patternImage(20, 10));
    questions->onOpenPanel = [&] { return std::optional(image); };
    auto* scroll = controller->window()->findChild<qv::paintapp::PaintScrollView*>(QStringLiteral("paint.scrollView"));
    ASSERT_NE(scroll, nullptr);
    scroll->horizontalScrollBar()->setValue(500);
    scroll->verticalScrollBar()->setValue(400);
    QCoreApplication::processEvents();
    const PixelPoint origin = controller->visibleOrigin();
    EXPECT_GT(origin.x, 0);
    EXPECT_GT(origin.y, 0);
    controller->perform(PaintCommand::pasteFrom);
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_EQ(doc().selection().rect(), (PixelRect{origin.x, origin.y, 20, 10}));

    // Growth, in a window scrolled to the origin.
    make(Canvas(40, 30, RGBA::white));
    ToolContext context = doc().context();
    context.secondary = RGBA{0, 0, 220, 255};
    doc().setContext(context);
    const QString wide = png(QStringLiteral("wide.png"), qv::image::test::patternImage(60, 50));
    questions->onOpenPanel = [&] { return std::optional(wide); };
    controller->perform(PaintCommand::importFile);
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_EQ(doc().canvas().width(), 60);
    EXPECT_EQ(doc().canvas().height(), 50);
    EXPECT_EQ(doc().canvas().pixel(59, 49), context.secondary);
    EXPECT_EQ(doc().canvas().pixel(39, 29), RGBA::white);
    doc().performUndo();
    EXPECT_FALSE(doc().selection().floating().has_value());
    EXPECT_EQ(doc().canvas().width(), 60);
    doc().performUndo();
    EXPECT_EQ(doc().canvas().width(), 40);
    EXPECT_EQ(doc().canvas().height(), 30);

    // Too large: the alert, and nothing changes.
    const qint64 generation = doc().generation();
    const QString tooWide =
        png(QStringLiteral("too-wide.png"), qv::image::test::patternImage(PixelSize::maxSide + 1, 1));
    questions->onOpenPanel = [&] { return std::optional(tooWide); };
    controller->perform(PaintCommand::pasteFrom);
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    const QLocale locale = qv::L::locale();
    ASSERT_FALSE(questions->asked.isEmpty());
    EXPECT_EQ(questions->asked.last(),
              QStringLiteral("error: ") + text("paint.alert.sizeOutOfRange") + QStringLiteral(" / ")
                  + text("paint.alert.sizeOutOfRangeMessage")
                        .arg(locale.toString(1), locale.toString(PixelSize::maxSide), locale.toString(100)));
    EXPECT_EQ(doc().generation(), generation);
    EXPECT_EQ(doc().canvas().width(), 40);
    EXPECT_FALSE(doc().selection().hasSelection());

    // The panel cancelled: nothing changes and the window is no longer busy.
    questions->onOpenPanel = {};
    controller->perform(PaintCommand::pasteFrom);
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_EQ(doc().generation(), generation);
}

// A pick goes to the well it was asked for; a second request while one runs is ignored; a cancelled pick changes
// nothing. The eyedropper's pick applies only while the eyedropper is still the tool, which then hands back.
TEST_F(PaintEditCommandsTest, ScreenSamplesForWellsAndTheEyedropper)
{
    make(Canvas(40, 30, RGBA::white));
    auto pending = std::make_shared<Pending<std::optional<QColor>>>();
    questions->onSampleScreen = [&] { return pending->wait(); };

    controller->sampleScreenColor(ColorWell::secondary);
    EXPECT_TRUE(controller->isSamplingScreen());
    controller->perform(PaintCommand::pickScreenColor);
    controller->sampleScreenForEyedropper(false);
    EXPECT_EQ(questions->screenSamples, 1);
    pending->answer(QColor(10, 20, 30));
    ASSERT_TRUE(waitUntil([&] { return !controller->isSamplingScreen(); }));
    EXPECT_EQ(doc().context().secondary, (RGBA{10, 20, 30, 255}));

    pending = std::make_shared<Pending<std::optional<QColor>>>();
    const RGBA primary = doc().context().primary;
    controller->sampleScreenColor(ColorWell::primary);
    pending->answer(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !controller->isSamplingScreen(); }));
    EXPECT_EQ(doc().context().primary, primary);

    struct Case {
        bool stillEyedropper;
        RGBA expected;
    };
    for (const Case& c : {Case{false, primary}, Case{true, RGBA{1, 2, 3, 255}}}) {
        SCOPED_TRACE(c.stillEyedropper);
        pending = std::make_shared<Pending<std::optional<QColor>>>();
        doc().selectTool(PaintToolKind::fill);
        doc().selectTool(PaintToolKind::eyedropper);
        controller->sampleScreenForEyedropper(false);
        if (!c.stillEyedropper)
            doc().selectTool(PaintToolKind::pencil);
        pending->answer(QColor(1, 2, 3));
        ASSERT_TRUE(waitUntil([&] { return !controller->isSamplingScreen(); }));
        EXPECT_EQ(doc().context().primary, c.expected);
        EXPECT_EQ(doc().tool(), c.stillEyedropper ? PaintToolKind::fill : PaintToolKind::pencil);
    }
}

// The picker on the real screen: a click on another program's window of a known colour picks that colour; Escape
// cancels; while the picker shows a second request makes no second picker.
TEST_F(PaintEditCommandsTest, ScreenPickerOnTheDisplay)
{
    make(Canvas(40, 30, RGBA::white), 2s, 15s, qv::paintapp::PaintWindowQuestions::windowModal());
    testWindow.start(QV_TESTWIN_PATH,
                     {QStringLiteral("--fill"), QStringLiteral("3366cc"), QStringLiteral("--geometry"),
                      QStringLiteral("240x160+400+300"), QStringLiteral("--title"), QStringLiteral("sample me")});
    ASSERT_TRUE(testWindow.waitForStarted(5000));
    QByteArray id;
    ASSERT_TRUE(waitUntil([&] {
        while (testWindow.canReadLine()) {
            const QByteArray line = testWindow.readLine().trimmed();
            if (line.startsWith("mapped "))
                id = line.mid(7);
        }
        return !id.isEmpty();
    }));
    // Where the window's middle is on the screen, as the server places it.
    const QByteArray geometry =
        runToEnd(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QString::fromLatin1(id)});
    const qsizetype at = geometry.indexOf("Position: ");
    ASSERT_GE(at, 0) << geometry.constData();
    const QList<QByteArray> xy = geometry.mid(at + 10).split(' ').first().split(',');
    ASSERT_EQ(xy.size(), 2);
    const int middleX = xy[0].toInt() + 120;
    const int middleY = xy[1].toInt() + 80;
    const auto picker = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<ScreenColorPicker*>(widget); p && p->isVisible())
                return p;
        return static_cast<ScreenColorPicker*>(nullptr);
    };
    const auto pickers = [] {
        int n = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            n += qobject_cast<ScreenColorPicker*>(widget) != nullptr;
        return n;
    };

    // The server draws the fill once the window shows: wait until a screenshot sees it.
    ASSERT_TRUE(waitUntil([&] {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return shot.pixelColor(middleX, middleY) == QColor(0x33, 0x66, 0xcc);
    }));
    controller->sampleScreenColor(ColorWell::secondary);
    ASSERT_TRUE(waitUntil([&] { return picker() && picker()->isActiveWindow(); }));
    controller->sampleScreenColor(ColorWell::primary);
    EXPECT_EQ(pickers(), 1);
    runToEnd(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(middleX),
                                         QString::number(middleY), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return !controller->isSamplingScreen(); }));
    EXPECT_EQ(doc().context().secondary, (RGBA{0x33, 0x66, 0xcc, 255}));

    const RGBA primary = doc().context().primary;
    controller->sampleScreenColor(ColorWell::primary);
    ASSERT_TRUE(waitUntil([&] { return picker() && picker()->isActiveWindow(); }));
    runToEnd(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([&] { return !controller->isSamplingScreen(); }));
    EXPECT_EQ(doc().context().primary, primary);
    EXPECT_TRUE(waitUntil([&] { return !picker(); }));
}
