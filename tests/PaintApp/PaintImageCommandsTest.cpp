// The paint window's image commands: crop, resize, canvas resize, rotate and flip, the size dialog's reading,
// whole-canvas transforms with their progress panel and their worker, and the image properties command.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include "../PaintCore/TestColors.h"
#include "Common/WaitUntil.h"
#include "ImageIO/PixelImage.h"
#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/SizeDialog.h"
#include "PaintCore/Transforms.h"
#include "PaintText/QtTextRenderer.h"
#include "PaintWindowFixture.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCoreUI/WindowFrames.h"

using namespace qv::paint;
using namespace std::chrono_literals;
using qv::paintapp::PaintDocument;
using qv::paintapp::PaintWindowController;
using qv::paintapp::PaintWindowQuestions;
using qv::paintapp::SizeDialog;
using SizeAnswer = PaintWindowQuestions::SizeAnswer;

namespace {

using qv::test::blue;
using qv::test::red;

using qv::paintapp::test::reply;
using qv::paintapp::test::text;
using qv::test::waitUntil;

QCoro::Task<std::optional<SizeAnswer>> typed(QString width, QString height, bool smooth = false)
{
    co_return SizeAnswer{width, height, smooth};
}

QString sizeError()
{
    // The limits as the suite's language writes numbers ("20,000" or "20.000").
    const QLocale locale = L::locale();
    return QString(text("paint.alert.sizeOutOfRange") + QStringLiteral(" / ")
                   + text("paint.alert.sizeOutOfRangeMessage")
                         .arg(locale.toString(1), locale.toString(20000), locale.toString(100)));
}

/// One shown paint window on a blue 40 × 30 image with a red secondary colour, its questions scripted.
class PaintImageCommandsTest : public qv::paintapp::test::PaintWindowFixture {
public:
    void SetUp() override
    {
        PaintWindowFixture::SetUp();
        make(Canvas(40, 30, blue));
    }
    void make(Canvas canvas)
    {
        controller.reset();
        PaintSettings settings;
        settings.newWidth = 64;
        settings.newHeight = 48;
        show(std::move(canvas), settings);
        ToolContext context = doc().context();
        context.secondary = red;
        doc().setContext(context);
    }

    PixelSize size() const { return {doc().canvas().width(), doc().canvas().height()}; }
    void settle()
    {
        ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    }
    void select(PixelRect r)
    {
        doc().selectTool(PaintToolKind::rectSelect);
        doc().mouseDown({r.x, r.y}, false, 1);
        doc().mouseDragged({r.x + r.width, r.y + r.height});
        doc().mouseUp({r.x + r.width, r.y + r.height});
    }
};

}  // namespace

TEST(SizeDialogReading, SignsDigitsAndLimits)
{
    struct Case {
        const char* width;
        const char* height;
        std::optional<PixelSize> expected;
    };
    const Case cases[] = {
        {"300", "200", PixelSize{300, 200}},
        {"+300", "200", PixelSize{300, 200}},
        {"20000", "5000", PixelSize{20000, 5000}},  // exactly 100,000,000 pixels
        {"10", "abc", std::nullopt},
        {"0", "10", std::nullopt},
        {"-5", "10", std::nullopt},
        {"20001", "10", std::nullopt},
        {"10001", "10001", std::nullopt},
        {" 300", "200", std::nullopt},
        {"300 ", "200", std::nullopt},
        {"", "200", std::nullopt},
        {"+", "200", std::nullopt},
        {"3e2", "200", std::nullopt},
        {"99999999999999999999", "10", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        EXPECT_EQ(SizeDialog::readSize(QString::fromLatin1(c.width), QString::fromLatin1(c.height)), c.expected);
    }
}

// The dialog offers the current size and, for resizing only, the smooth option, checked.
TEST_F(PaintImageCommandsTest, SizeDialogShowsTheCurrentSize)
{
    SizeDialog resize(text("paint.dialog.resizeImageTitle"), {40, 30}, true);
    EXPECT_EQ(resize.widthText(), "40");
    EXPECT_EQ(resize.heightText(), "30");
    EXPECT_TRUE(resize.isSmooth());
    EXPECT_FALSE(resize.findChild<QWidget*>("smooth")->isHidden());
    EXPECT_EQ(resize.findChild<QWidget*>("accessory")->height(), 96);
    SizeDialog canvas(text("paint.dialog.resizeCanvasTitle"), {40, 30}, false);
    EXPECT_TRUE(canvas.findChild<QWidget*>("smooth")->isHidden());
    EXPECT_EQ(canvas.findChild<QWidget*>("accessory")->height(), 72);
    EXPECT_EQ(canvas.windowModality(), Qt::ApplicationModal);
}

TEST_F(PaintImageCommandsTest, ResizeAsksAndScales)
{
    bool offeredSmooth = false;
    questions->onSize = [&](QString, PixelSize current, bool smooth) {
        EXPECT_EQ(current, (PixelSize{40, 30}));
        offeredSmooth = smooth;
        return typed("20", "15", true);
    };
    controller->perform(PaintCommand::resize);
    settle();
    EXPECT_TRUE(offeredSmooth);
    EXPECT_EQ(size(), (PixelSize{20, 15}));
    EXPECT_EQ(doc().undoLabel(), "Resize");
    EXPECT_EQ(doc().canvas().pixel(10, 7), blue);
    EXPECT_EQ(questions->asked, QStringList{QString("size: " + text("paint.dialog.resizeImageTitle"))});

    // Sizes that do not read or are out of limits: the alert, and nothing changes.
    for (const char* width : {"10a", "0", "20001"}) {
        SCOPED_TRACE(width);
        questions->reset();
        questions->onSize = [&](QString, PixelSize, bool) { return typed(QString::fromLatin1(width), "10"); };
        controller->perform(PaintCommand::resize);
        ASSERT_TRUE(waitUntil([&] { return questions->asked.size() == 2; }));
        settle();
        EXPECT_EQ(questions->asked.last(), QString("error: " + sizeError()));
        EXPECT_EQ(size(), (PixelSize{20, 15}));
    }
    questions->reset();
    controller->perform(PaintCommand::resize);  // cancelled
    settle();
    EXPECT_EQ(size(), (PixelSize{20, 15}));
}

// The new strip takes the secondary colour chosen when the command ran; a smaller size keeps the top left.
TEST_F(PaintImageCommandsTest, ResizeCanvasKeepsTheTopLeft)
{
    bool offeredSmooth = true;
    questions->onSize = [&](QString, PixelSize, bool smooth) {
        offeredSmooth = smooth;
        return typed("50", "35");
    };
    controller->perform(PaintCommand::resizeCanvas);
    settle();
    EXPECT_FALSE(offeredSmooth);
    EXPECT_EQ(size(), (PixelSize{50, 35}));
    EXPECT_EQ(doc().canvas().pixel(39, 29), blue);
    EXPECT_EQ(doc().canvas().pixel(45, 10), red);
    EXPECT_EQ(doc().canvas().pixel(10, 33), red);
    EXPECT_EQ(doc().undoLabel(), "resizeCanvas");

    questions->onSize = [&](QString, PixelSize, bool) { return typed("45", "32"); };
    controller->perform(PaintCommand::resizeCanvas);
    settle();
    EXPECT_EQ(doc().canvas().pixel(44, 31), red);
    EXPECT_EQ(doc().canvas().pixel(0, 0), blue);
}

TEST_F(PaintImageCommandsTest, RotateAndFlipTheCanvasOrTheSelection)
{
    doc().mouseDown({0, 0}, false, 1);  // a black pencil dot at the top left
    doc().mouseUp({0, 0});
    const RGBA dot = doc().canvas().pixel(0, 0);
    ASSERT_NE(dot, blue);

    controller->perform(PaintCommand::rotateRight);
    settle();
    EXPECT_EQ(size(), (PixelSize{30, 40}));
    EXPECT_EQ(doc().canvas().pixel(29, 0), dot);
    EXPECT_EQ(doc().undoLabel(), "Rotate");
    EXPECT_EQ(doc().undoActionName(), PaintDocument::localizedActionName("Rotate"));
    EXPECT_EQ(doc().undoActionName(), text("paint.action.rotate"));

    controller->perform(PaintCommand::flipHorizontal);
    settle();
    EXPECT_EQ(doc().canvas().pixel(0, 0), dot);
    EXPECT_EQ(doc().undoLabel(), "Flip");
    controller->perform(PaintCommand::rotate180);
    settle();
    EXPECT_EQ(doc().canvas().pixel(29, 39), dot);
    controller->perform(PaintCommand::rotateLeft);
    settle();
    EXPECT_EQ(size(), (PixelSize{40, 30}));

    // With a selection only the selection turns, and floats afterwards. Lifting it opened the "Selection" step,
    // which takes the turn in too: one undo puts the pixels back where they were.
    const std::vector<std::uint8_t> unturned = doc().canvas().pixelBytes();
    select({2, 2, 10, 4});
    const PixelRect before = doc().selection().rect();
    ASSERT_NE(before.width, before.height);
    controller->perform(PaintCommand::rotateRight);
    EXPECT_FALSE(controller->isBusy());
    EXPECT_EQ(size(), (PixelSize{40, 30}));
    ASSERT_TRUE(doc().selection().floating());
    EXPECT_EQ(doc().selection().rect().width, before.height);
    EXPECT_EQ(doc().selection().rect().height, before.width);
    EXPECT_EQ(doc().undoLabel(), "Selection");
    doc().performUndo();
    EXPECT_FALSE(doc().selection().floating());
    EXPECT_EQ(doc().canvas().pixelBytes(), unturned);

    // A floating selection with no step open turns and mirrors in steps of their own.
    const qv::image::PixelImage strip = qv::image::PixelImage::snapshot(Canvas(6, 2, red));
    ASSERT_EQ(doc().paste(strip, {4, 4}), qv::paintapp::PasteResult::pasted);
    controller->perform(PaintCommand::rotateRight);
    ASSERT_TRUE(doc().selection().floating());
    EXPECT_EQ(doc().selection().rect().width, 2);
    EXPECT_EQ(doc().selection().rect().height, 6);
    EXPECT_EQ(doc().undoLabel(), "Rotate");
    EXPECT_EQ(doc().undoActionName(), text("paint.action.rotate"));
    controller->perform(PaintCommand::flipVertical);
    EXPECT_EQ(doc().undoLabel(), "Flip");
}

// The Undo title of each image command's step: "paint.action." and the label with a lower-case first letter, or
// the label itself when the strings table has no such key.
TEST(PaintImageCommandUndoTitles, LocalizedOrRaw)
{
    struct Case {
        const char* label;
        const char* key;
    };
    for (const Case& c : {Case{"Crop", "paint.action.crop"}, Case{"Resize", "paint.action.resize"},
                          Case{"resizeCanvas", "paint.action.resizeCanvas"}, Case{"Rotate", "paint.action.rotate"},
                          Case{"Flip", "paint.action.flip"}}) {
        SCOPED_TRACE(c.label);
        ASSERT_NE(text(c.key), QString::fromLatin1(c.key));
        EXPECT_EQ(PaintDocument::localizedActionName(QString::fromLatin1(c.label)), text(c.key));
    }
    EXPECT_EQ(PaintDocument::localizedActionName(QStringLiteral("Skew")), QStringLiteral("Skew"));
    EXPECT_EQ(PaintDocument::localizedActionName(QString()), QString());
}

// A resize while a selection floats keeps the floating pixels in the picture.
TEST_F(PaintImageCommandsTest, AWholeCanvasTransformStampsTheFloatingSelectionFirst)
{
    select({0, 0, 10, 10});
    controller->perform(PaintCommand::rotateRight);  // lifts the selection: its hole is the secondary colour
    ASSERT_TRUE(doc().selection().floating());
    questions->onSize = [&](QString, PixelSize, bool) { return typed("40", "31"); };
    controller->perform(PaintCommand::resizeCanvas);
    settle();
    EXPECT_EQ(size(), (PixelSize{40, 31}));
    EXPECT_FALSE(doc().selection().floating());
    EXPECT_EQ(doc().canvas().pixel(5, 5), blue);
}

TEST_F(PaintImageCommandsTest, CropOfAFreeFormSelection)
{
    doc().selectTool(PaintToolKind::freeSelect);
    doc().mouseDown({10, 0}, false, 1);
    doc().mouseDragged({20, 20});
    doc().mouseDragged({0, 20});
    doc().mouseUp({10, 0});
    const PixelRect bounds = doc().selection().rect();
    ASSERT_GT(bounds.width, 0);
    controller->perform(PaintCommand::crop);
    EXPECT_EQ(size(), (PixelSize{bounds.width, bounds.height}));
    EXPECT_EQ(doc().canvas().pixel(0, 0), red);  // outside the outline
    EXPECT_EQ(doc().canvas().pixel(bounds.width / 2, bounds.height - 2), blue);
    EXPECT_EQ(doc().undoLabel(), "Crop");

    // Without a selection nothing changes.
    const qint64 generation = doc().generation();
    controller->perform(PaintCommand::crop);
    EXPECT_EQ(doc().generation(), generation);
}

// A large transform shows the panel at once and runs its closure on a worker; a second transform while it runs
// is refused.
TEST_F(PaintImageCommandsTest, LargeTransformsRunOnAWorker)
{
    make(Canvas(2100, 2000, blue));
    auto latch = std::make_shared<QSemaphore>();
    auto ranOnGui = std::make_shared<std::atomic<int>>(-1);
    QThread* gui = QThread::currentThread();
    controller->run(QStringLiteral("Rotate"), std::nullopt, [latch, ranOnGui, gui](const Canvas& canvas) {
        ranOnGui->store(QThread::currentThread() == gui ? 1 : 0);
        latch->acquire();
        return Transforms::rotate(canvas, 90);
    });
    EXPECT_TRUE(controller->isBusy());
    EXPECT_TRUE(controller->isShowingProgress());
    EXPECT_FALSE(isEnabled(PaintCommand::rotateRight, controller->commandState()));
    ASSERT_TRUE(waitUntil([&] { return ranOnGui->load() != -1; }));
    EXPECT_EQ(ranOnGui->load(), 0);

    bool secondRan = false;
    controller->run(QStringLiteral("Flip"), std::nullopt, [&](const Canvas& canvas) {
        secondRan = true;
        return canvas.clone();
    });
    controller->perform(PaintCommand::flipVertical);
    latch->release();
    settle();
    EXPECT_FALSE(secondRan);
    EXPECT_FALSE(controller->isShowingProgress());
    EXPECT_EQ(size(), (PixelSize{2000, 2100}));
    EXPECT_EQ(doc().undoLabel(), "Rotate");

    // Small transforms run at once on the GUI thread.
    make(Canvas(40, 30, blue));
    bool onGui = false;
    controller->run(QStringLiteral("Flip"), std::nullopt, [&](const Canvas& canvas) {
        onGui = QThread::currentThread() == gui;
        return canvas.clone();
    });
    settle();
    EXPECT_TRUE(onGui);
}

// The close question that stops a running transform leaves the canvas as it was.
TEST_F(PaintImageCommandsTest, AStoppedTransformChangesNothing)
{
    make(Canvas(2100, 2000, blue));
    auto latch = std::make_shared<QSemaphore>();
    controller->run(QStringLiteral("Rotate"), std::nullopt, [latch](const Canvas& canvas) {
        latch->acquire();
        return Transforms::rotate(canvas, 90);
    });
    questions->onSave = [](QString) { return reply(PaintWindowQuestions::SaveAnswer::dontSave); };
    EXPECT_FALSE(controller->windowShouldClose());
    ASSERT_TRUE(waitUntil([&] { return !questions->asked.isEmpty(); }));
    latch->release();
    ASSERT_TRUE(waitUntil([&] { return controller->busyTask() == nullptr; }));
    QTest::qWait(0);
    EXPECT_EQ(size(), (PixelSize{2100, 2000}));
    EXPECT_FALSE(doc().canUndo());
}

// The canvas handles end in the same transforms: stretching scales, otherwise the canvas grows or shrinks.
TEST_F(PaintImageCommandsTest, CanvasHandleRequests)
{
    Q_EMIT controller->canvasView()->canvasResizeRequested({80, 60}, true);
    settle();
    EXPECT_EQ(size(), (PixelSize{80, 60}));
    EXPECT_EQ(doc().undoLabel(), "Resize");
    EXPECT_EQ(doc().canvas().pixel(79, 59), blue);
    Q_EMIT controller->canvasView()->canvasResizeRequested({90, 60}, false);
    settle();
    EXPECT_EQ(doc().undoLabel(), "resizeCanvas");
    EXPECT_EQ(doc().canvas().pixel(85, 5), red);
}

TEST_F(PaintImageCommandsTest, ImagePropertiesResizesTheCanvas)
{
    std::optional<qv::paintapp::ImagePropertiesSheet::Input> seen;
    std::optional<PixelSize> answer = PixelSize{40, 30};
    questions->onImageProperties = [&](qv::paintapp::ImagePropertiesSheet::Input input) {
        seen = input;
        EXPECT_TRUE(controller->isBusy());
        return reply(answer);
    };
    // The current size: nothing, not even an undo step.
    controller->perform(PaintCommand::imageProperties);
    settle();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->width, 40);
    EXPECT_EQ(seen->height, 30);
    EXPECT_EQ(seen->defaultSize, (PixelSize{64, 48}));
    EXPECT_FALSE(seen->filePath);
    EXPECT_FALSE(doc().canUndo());

    answer = std::nullopt;  // Cancel
    controller->perform(PaintCommand::imageProperties);
    settle();
    EXPECT_FALSE(doc().canUndo());

    answer = PixelSize{0, 0};  // a field that could not be read
    controller->perform(PaintCommand::imageProperties);
    settle();
    EXPECT_EQ(questions->asked.last(), QString("error: " + sizeError()));
    EXPECT_EQ(size(), (PixelSize{40, 30}));

    answer = PixelSize{50, 40};
    controller->perform(PaintCommand::imageProperties);
    settle();
    EXPECT_EQ(size(), (PixelSize{50, 40}));
    EXPECT_EQ(doc().undoLabel(), "resizeCanvas");
    EXPECT_EQ(doc().canvas().pixel(45, 35), red);
}

// Edit Colours: OK puts the colour into the palette and the active well; a colour added inside stays after
// Cancel, which changes no well.
TEST_F(PaintImageCommandsTest, EditColoursWithOkAndCancel)
{
    constexpr RGBA green{0, 160, 0, 255};
    constexpr RGBA grey{90, 90, 90, 255};
    controller->setActiveWell(ColorWell::secondary);
    std::optional<RGBA> seenInitial;
    questions->onEditColor = [&](RGBA initial, PaintWindowQuestions::AddCustomColor) -> std::optional<RGBA> {
        seenInitial = initial;
        EXPECT_TRUE(controller->isBusy());
        return green;
    };
    controller->perform(PaintCommand::editColors);
    settle();
    EXPECT_EQ(seenInitial, red);
    EXPECT_EQ(doc().context().secondary, green);
    EXPECT_EQ(controller->customPalette().colors(), QList<RGBA>{green});

    questions->onEditColor = [&](RGBA, PaintWindowQuestions::AddCustomColor add) -> std::optional<RGBA> {
        EXPECT_EQ(add(grey), (QList<RGBA>{grey, green}));
        return std::nullopt;
    };
    controller->perform(PaintCommand::editColors);
    settle();
    EXPECT_EQ(doc().context().secondary, green);
    EXPECT_EQ(controller->customPalette().colors(), (QList<RGBA>{grey, green}));
}
