#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <QCoro/QCoroTask>
#include <QThread>

#include "../PaintCore/TestColors.h"
#include "ImageIO/PixelImage.h"
#include "PaintApp/PaintDocument.h"
#include "PaintCore/Transforms.h"
#include "PaintText/QtTextRenderer.h"
#include "QuorvelleCore/Foundation/L.h"

using namespace qv::paint;
using qv::image::PixelImage;
using qv::paintapp::PaintDocument;
using qv::paintapp::PasteResult;

namespace {

using qv::test::blue;
using qv::test::red;

PixelImage solid(qint64 width, qint64 height, RGBA color)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size_t(width * height * 4));
    for (qint64 i = 0; i < width * height; ++i)
        bytes.insert(bytes.end(), {color.r, color.g, color.b, color.a});
    return *PixelImage::make(width, height, std::move(bytes));
}

/// A small white document and every report it makes.
class PaintDocumentTest : public testing::Test {
protected:
    void SetUp() override { make(20, 20); }

    void make(qint64 width, qint64 height)
    {
        doc = std::make_unique<PaintDocument>(Canvas(width, height, RGBA::white), 50, renderer);
        QObject::connect(doc.get(), &PaintDocument::damage, [this](const PixelRect& r) { damage.push_back(r); });
        QObject::connect(doc.get(), &PaintDocument::overlayChanged,
                         [this](const PixelRect& r) { overlays.push_back(r); });
        QObject::connect(doc.get(), &PaintDocument::canvasReplaced, [this] { ++replaced; });
        QObject::connect(doc.get(), &PaintDocument::colorPicked, [this](RGBA c, bool secondary) {
            picked = c;
            pickedSecondary = secondary;
        });
    }

    void forget()
    {
        damage.clear();
        overlays.clear();
        replaced = 0;
    }

    void drag(PixelPoint from, PixelPoint to, bool secondary = false)
    {
        doc->mouseDown(from, secondary, 1);
        doc->mouseDragged(to);
        doc->mouseUp(to);
    }

    void click(PixelPoint p, int clickCount = 1, bool secondary = false)
    {
        doc->mouseDown(p, secondary, clickCount);
        doc->mouseUp(p);
    }

    RGBA at(qint64 x, qint64 y) const { return doc->canvas().pixel(x, y); }

    bool canvasIs(RGBA color) const
    {
        for (qint64 y = 0; y < doc->canvas().height(); ++y)
            for (qint64 x = 0; x < doc->canvas().width(); ++x)
                if (at(x, y) != color)
                    return false;
        return true;
    }

    /// Paints the 4×4 square at (2, 2) red with the pencil and selects it.
    void selectRedSquare()
    {
        ToolContext c = doc->context();
        c.primary = red;
        doc->setContext(c);
        doc->selectTool(PaintToolKind::pencil);
        for (qint64 y = 2; y < 6; ++y)
            drag({2, y}, {5, y});
        doc->selectTool(PaintToolKind::rectSelect);
        drag({2, 2}, {5, 5});
    }

    qv::painttext::QtTextRenderer renderer;
    std::unique_ptr<PaintDocument> doc;
    std::vector<PixelRect> damage;
    std::vector<PixelRect> overlays;
    int replaced = 0;
    std::optional<RGBA> picked;
    bool pickedSecondary = false;
};

// Pending shapes.

TEST_F(PaintDocumentTest, APressBesideAPendingShapeBakesIt)
{
    struct Case {
        const char* name;
        bool drags;
        QStringList undoLabels;
        bool newShapePending;
    };
    const Case cases[] = {
        {"a click only bakes", false, {"Rectangle"}, false},
        {"a drag bakes and starts the next shape", true, {"Rectangle"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(30, 30);
        doc->selectTool(PaintToolKind::rectangle);
        drag({2, 2}, {8, 8});
        ASSERT_TRUE(doc->pendingShape());
        EXPECT_TRUE(canvasIs(RGBA::white)) << "a pending shape is no pixel yet";
        EXPECT_TRUE(doc->isDirty());
        EXPECT_EQ(doc->undoActionName(), PaintDocument::localizedActionName("Rectangle"));

        doc->mouseDown({20, 20}, false, 1);
        EXPECT_FALSE(doc->pendingShape());
        EXPECT_EQ(at(2, 2), RGBA::black);
        if (c.drags)
            doc->mouseDragged({26, 26});
        doc->mouseUp({26, 26});

        EXPECT_EQ(doc->undoStack().undoLabels(), c.undoLabels);
        EXPECT_EQ(doc->pendingShape().has_value(), c.newShapePending);
        EXPECT_EQ(at(20, 20), RGBA::white) << "the baking press paints nothing itself";
        EXPECT_EQ(doc->undoLabel(), "Rectangle");
    }
}

TEST_F(PaintDocumentTest, UndoWithAPendingShapeBakesAndTakesItBack)
{
    doc->selectTool(PaintToolKind::ellipse);
    drag({2, 2}, {12, 12});
    ASSERT_TRUE(doc->pendingShape());
    EXPECT_TRUE(doc->canUndo());
    EXPECT_FALSE(doc->canRedo()) << "nothing to redo while a shape is pending";

    doc->performUndo();
    EXPECT_FALSE(doc->pendingShape());
    EXPECT_TRUE(canvasIs(RGBA::white));
    ASSERT_TRUE(doc->canRedo());
    doc->performRedo();
    EXPECT_FALSE(canvasIs(RGBA::white)) << "redo brings the baked shape back as pixels";
    EXPECT_FALSE(doc->pendingShape());
}

// Selections.

TEST_F(PaintDocumentTest, LiftMoveAndStampAreOneSelectionStep)
{
    selectRedSquare();
    const QStringList before = doc->undoStack().undoLabels();
    doc->mouseDown({3, 3}, false, 1);
    EXPECT_EQ(at(2, 2), RGBA::white) << "the hole shows the secondary colour at once";
    EXPECT_TRUE(doc->isDirty());
    doc->mouseDragged({8, 3});
    doc->mouseUp({8, 3});
    doc->moveFloating(0, 4);
    EXPECT_EQ(doc->undoStack().undoLabels(), before) << "nothing is committed while the selection floats";
    doc->selectTool(PaintToolKind::pencil);

    EXPECT_EQ(at(7, 6), red);
    EXPECT_EQ(at(3, 3), RGBA::white);
    QStringList after = before;
    after << "Selection";
    EXPECT_EQ(doc->undoStack().undoLabels(), after);

    doc->performUndo();
    EXPECT_EQ(at(3, 3), red) << "the hole is restored";
    EXPECT_EQ(at(8, 7), RGBA::white) << "the destination is restored";
    EXPECT_EQ(doc->undoStack().undoLabels(), before);
}

TEST_F(PaintDocumentTest, EscapeTakesBackALiftAndClearsAPlainSelection)
{
    struct Case {
        const char* name;
        bool lift;
    };
    for (const Case& c : {Case{"lifted", true}, Case{"plain", false}}) {
        SCOPED_TRACE(c.name);
        make(20, 20);
        selectRedSquare();
        const QStringList labels = doc->undoStack().undoLabels();
        if (c.lift)
            ASSERT_TRUE(doc->liftForEditing());
        doc->cancelPending();
        EXPECT_FALSE(doc->selection().hasSelection());
        EXPECT_FALSE(doc->selection().floating());
        for (qint64 y = 2; y < 6; ++y)
            for (qint64 x = 2; x < 6; ++x)
                ASSERT_EQ(at(x, y), red) << x << "," << y;
        EXPECT_EQ(doc->undoStack().undoLabels(), labels);
        EXPECT_FALSE(doc->hasPendingCancelable());
    }
}

TEST_F(PaintDocumentTest, EscapeAfterALiftLeavesNothingToRedoThatWouldFillTheHole)
{
    selectRedSquare();
    ASSERT_FALSE(doc->canRedo());
    ASSERT_TRUE(doc->liftForEditing());
    doc->cancelPending();
    EXPECT_FALSE(doc->canRedo());
    doc->performRedo();
    EXPECT_EQ(at(3, 3), red);
}

TEST_F(PaintDocumentTest, PastesFloatAndUndoInOrder)
{
    struct Case {
        const char* name;
        PixelPoint at;
        bool grows;
    };
    const Case cases[] = {
        {"inside", {2, 2}, false},
        {"overhanging", {15, 18}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(20, 20);
        ToolContext context = doc->context();
        context.secondary = blue;
        doc->setContext(context);
        ASSERT_EQ(doc->paste(solid(4, 3, red), c.at), PasteResult::pasted);
        ASSERT_TRUE(doc->selection().floating());
        EXPECT_EQ(doc->tool(), PaintToolKind::rectSelect);
        EXPECT_EQ(doc->selection().rect(), (PixelRect{c.at.x, c.at.y, 4, 3}));
        if (c.grows) {
            EXPECT_EQ(doc->canvas().width(), 20);
            EXPECT_EQ(doc->canvas().height(), 21);
            EXPECT_EQ(at(0, 20), blue) << "the new area takes the secondary colour";
            EXPECT_EQ(doc->undoStack().undoLabels(), QStringList{"resizeCanvas"});
        } else {
            EXPECT_TRUE(doc->undoStack().undoLabels().isEmpty());
        }
        EXPECT_TRUE(doc->isDirty());

        doc->performUndo();
        EXPECT_FALSE(doc->selection().floating()) << "the first undo drops the pasted pixels";
        EXPECT_EQ(doc->canvas().height(), c.grows ? 21 : 20) << "and leaves the canvas step";
        doc->performUndo();
        EXPECT_EQ(doc->canvas().height(), 20);
        EXPECT_TRUE(canvasIs(RGBA::white));
    }
}

TEST_F(PaintDocumentTest, UndoOfAPasteKeepsTheNewestCanvasStep)
{
    doc->selectTool(PaintToolKind::pencil);
    drag({1, 1}, {4, 1});
    ASSERT_EQ(doc->paste(solid(2, 2, red), {10, 10}), PasteResult::pasted);
    doc->performUndo();
    EXPECT_FALSE(doc->selection().floating());
    EXPECT_EQ(at(2, 1), RGBA::black);
    EXPECT_EQ(doc->undoStack().undoLabels(), QStringList{"Pencil"});
}

TEST_F(PaintDocumentTest, RedoWaitsWhileASelectionFloatsUnlessItIsAFloatingChange)
{
    doc->selectTool(PaintToolKind::pencil);
    drag({1, 1}, {4, 1});
    doc->performUndo();
    ASSERT_TRUE(doc->canRedo());
    ASSERT_EQ(doc->paste(solid(2, 2, red), {10, 10}), PasteResult::pasted);
    EXPECT_FALSE(doc->canRedo()) << "a pixel step is not redone under a floating selection";

    // A resize records a floating change; after its undo the change is redoable while the selection floats.
    doc->endSelectionResize({10, 10, 4, 4});
    EXPECT_EQ(doc->undoLabel(), "Resize");
    doc->performUndo();
    ASSERT_TRUE(doc->selection().floating());
    EXPECT_EQ(doc->selection().rect(), (PixelRect{10, 10, 2, 2}));
    EXPECT_TRUE(doc->canRedo());
    doc->performRedo();
    EXPECT_EQ(doc->selection().rect(), (PixelRect{10, 10, 4, 4}));
}

TEST_F(PaintDocumentTest, AResizeOverTheAreaLimitIsRefused)
{
    ASSERT_EQ(doc->paste(solid(2, 2, red), {1, 1}), PasteResult::pasted);
    std::vector<PixelRect> rects;
    QObject::connect(doc.get(), &PaintDocument::selectionRectChanged, [&](const PixelRect& r) { rects.push_back(r); });
    doc->endSelectionResize({1, 1, 10'001, 10'000});
    EXPECT_EQ(doc->selection().rect(), (PixelRect{1, 1, 2, 2}));
    EXPECT_EQ(rects, std::vector<PixelRect>{(PixelRect{1, 1, 2, 2})});
}

TEST_F(PaintDocumentTest, APasteThatWouldGrowPastTheLimitsChangesNothing)
{
    struct Case {
        const char* name;
        qint64 canvasWidth, canvasHeight;
        PixelPoint at;
        PasteResult result;
    };
    const Case cases[] = {
        {"a side over the limit", 10, 1, {PixelSize::maxSide, 0}, PasteResult::tooLarge},
        {"an area over the limit", 10'001, 1, {0, 9'999}, PasteResult::tooLarge},
        {"exactly the side limit", 10, 1, {PixelSize::maxSide - 1, 0}, PasteResult::pasted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.canvasWidth, c.canvasHeight);
        const qint64 generation = doc->generation();
        const PasteResult result = doc->paste(solid(1, 1, red), c.at);
        EXPECT_EQ(result, c.result);
        if (result == PasteResult::tooLarge) {
            EXPECT_EQ(doc->tool(), PaintToolKind::pencil);
            EXPECT_FALSE(doc->isDirty());
            EXPECT_EQ(doc->generation(), generation);
            EXPECT_FALSE(doc->canUndo());
            EXPECT_EQ(doc->canvas().width(), c.canvasWidth);
            EXPECT_FALSE(doc->selection().floating());
        } else {
            EXPECT_EQ(doc->canvas().width(), PixelSize::maxSide);
        }
    }
}

// Tools.

TEST_F(PaintDocumentTest, TheEyedropperReturnsToThePreviousTool)
{
    doc->selectTool(PaintToolKind::brush);
    doc->selectTool(PaintToolKind::fill);
    doc->mouseDown({5, 5}, false, 1);
    doc->mouseUp({5, 5});
    doc->selectTool(PaintToolKind::eyedropper);
    click({3, 3}, 1, true);
    EXPECT_EQ(picked, RGBA::black);
    EXPECT_TRUE(pickedSecondary);
    EXPECT_EQ(doc->tool(), PaintToolKind::fill);
}

TEST_F(PaintDocumentTest, APolygonDoubleClickClosesOnlyWithAVertex)
{
    doc->selectTool(PaintToolKind::polygon);
    doc->mouseDown({2, 2}, false, 2);
    EXPECT_FALSE(doc->undoStack().canUndo()) << "with no vertex a double click starts a polygon";
    EXPECT_TRUE(doc->isDirty()) << "a polygon under construction is unsaved work";
    EXPECT_EQ(doc->generation(), 0);
    doc->mouseDragged({12, 2});
    doc->mouseUp({12, 2});
    click({12, 12});
    EXPECT_TRUE(canvasIs(RGBA::white));
    doc->mouseDown({2, 12}, false, 2);
    doc->mouseUp({2, 12});
    EXPECT_EQ(doc->undoStack().undoLabels(), QStringList{"Polygon"});
    EXPECT_EQ(at(2, 2), RGBA::black);
    EXPECT_GT(doc->generation(), 0);
}

TEST_F(PaintDocumentTest, ACurveUnderConstructionIsDirty)
{
    doc->selectTool(PaintToolKind::curve);
    drag({2, 2}, {12, 12});
    EXPECT_TRUE(canvasIs(RGBA::white));
    EXPECT_TRUE(doc->isDirty());
    EXPECT_EQ(doc->generation(), 0);
    doc->cancelPending();
    EXPECT_FALSE(doc->isDirty());
}

TEST_F(PaintDocumentTest, UndoActionNamesAreLocalizedWhenTheyCan)
{
    qv::L::setPreferredLanguage(QStringLiteral("en"));
    EXPECT_EQ(doc->undoActionName(), std::nullopt);
    doc->selectTool(PaintToolKind::fill);
    click({1, 1});
    EXPECT_EQ(doc->undoActionName(), qv::L::string("paint.action.fill"));
    EXPECT_NE(doc->undoActionName(), "paint.action.fill");
    doc->replaceCanvas(Canvas(3, 3, red), QStringLiteral("Unnamed step"));
    EXPECT_EQ(doc->undoActionName(), "Unnamed step");
    qv::L::setPreferredLanguage(std::nullopt);
}

TEST_F(PaintDocumentTest, SelectShapeChoosesTheToolAndKind)
{
    doc->selectShape(ShapeKind::roundedRectangle);
    EXPECT_EQ(doc->tool(), PaintToolKind::shape);
    EXPECT_EQ(doc->galleryShape(), ShapeKind::roundedRectangle);
    doc->selectShape(ShapeKind::line);
    EXPECT_EQ(doc->tool(), PaintToolKind::line);
}

// Reports.

TEST_F(PaintDocumentTest, ReportsWhatMustBeRepainted)
{
    doc->selectTool(PaintToolKind::pencil);
    doc->mouseDown({0, 10}, false, 1);
    EXPECT_EQ(damage, std::vector<PixelRect>{(PixelRect{0, 8, 3, 5})}) << "padded by 2 and clipped";
    forget();
    doc->mouseDragged({4, 10});
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_LE(damage[0].width, 9) << "the newest segment, not the stroke";
    doc->mouseUp({4, 10});

    forget();
    doc->selectTool(PaintToolKind::fill);
    doc->mouseDown({10, 15}, false, 1);
    EXPECT_EQ(damage.size(), 1u);
    doc->mouseDragged({11, 15});
    doc->mouseUp({11, 15});
    EXPECT_EQ(damage.size(), 1u) << "the fill reports only on its press";

    forget();
    doc->selectTool(PaintToolKind::rectangle);
    drag({15, 15}, {40, 40});
    ASSERT_FALSE(overlays.empty());
    for (const PixelRect& r : overlays)
        EXPECT_EQ(r.intersected({-1, -1, 22, 22}), r) << "overlays stay within the canvas grown by 1";
    EXPECT_TRUE(damage.empty());

    forget();
    doc->replaceCanvas(Canvas(5, 5, red), "Crop");
    EXPECT_EQ(replaced, 1);
}

// Airbrush.

TEST_F(PaintDocumentTest, AHeldAirbrushSpraysOncePerTick)
{
    struct Case {
        const char* name;
        std::function<void(PaintDocument&)> stop;
    };
    const Case cases[] = {
        {"release",
         [](PaintDocument& d) {
             d.mouseUp({10, 10});
         }},
        {"escape", [](PaintDocument& d) { d.cancelPending(); }},
        {"tool change", [](PaintDocument& d) { d.selectTool(PaintToolKind::pencil); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(20, 20);
        doc->selectBrush(BrushKind::airbrush);
        doc->mouseDown({10, 10}, false, 1);
        EXPECT_TRUE(doc->isAirbrushRunning());
        forget();
        for (int i = 0; i < 3; ++i)
            doc->airbrushTick();
        EXPECT_EQ(damage.size(), 3u);
        for (const PixelRect& r : damage)
            EXPECT_TRUE(r.contains(10, 10));
        c.stop(*doc);
        EXPECT_FALSE(doc->isAirbrushRunning());
        forget();
        doc->airbrushTick();
        EXPECT_TRUE(damage.empty()) << "a tick after the stop does nothing";
    }
}

// Transforms.

TEST_F(PaintDocumentTest, LargeTransformsRunOffTheGuiThread)
{
    struct Case {
        const char* name;
        PixelSize target;
        bool runsInline;
    };
    const Case cases[] = {
        {"at the threshold", {2000, 2000}, true},
        {"just above", {2001, 2000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(4, 4);
        auto thread = std::make_shared<std::atomic<QThread*>>(nullptr);
        const PixelSize target = c.target;
        auto apply = [thread, target](const Canvas&) {
            thread->store(QThread::currentThread());
            return Canvas(target.width, target.height, red);
        };
        EXPECT_TRUE(QCoro::waitFor(doc->transform("Resize", target, apply)));
        EXPECT_EQ(thread->load() == QThread::currentThread(), c.runsInline);
        EXPECT_EQ(doc->canvas().width(), target.width);
        EXPECT_EQ(doc->undoLabel(), "Resize");
        // Undo brings back the picture from before, redo the result, on either path.
        doc->performUndo();
        EXPECT_TRUE(doc->canvas().snapshotEquals(Canvas(4, 4, RGBA::white)));
        doc->performRedo();
        EXPECT_EQ(doc->canvas().width(), target.width);
        EXPECT_EQ(doc->canvas().pixel(target.width - 1, target.height - 1), red);
    }
}

// A reader on another thread holds the canvas itself, not a copy; whatever the document does meanwhile (a stroke,
// an undo, a redo back onto the shared pixels and a stroke there) leaves the reader's pixels as they were shared.
TEST_F(PaintDocumentTest, ASharedCanvasStaysAsSharedWhileTheDocumentChanges)
{
    ToolContext c = doc->context();
    c.primary = red;
    doc->setContext(c);
    doc->selectTool(PaintToolKind::pencil);
    drag({1, 1}, {1, 1});
    const Canvas* live = &doc->canvas();
    std::shared_ptr<const Canvas> shared = doc->sharedCanvas();
    EXPECT_EQ(shared.get(), live) << "shared by copy";
    const Canvas before = shared->clone();

    drag({3, 3}, {8, 3});
    EXPECT_EQ(at(5, 3), red);
    EXPECT_TRUE(shared->snapshotEquals(before));
    doc->performUndo();
    EXPECT_EQ(at(5, 3), RGBA::white);
    EXPECT_TRUE(shared->snapshotEquals(before));

    // Shared again, replaced, and back by an undo: the shared pixels are the document's again, still shared.
    std::shared_ptr<const Canvas> again = doc->sharedCanvas();
    const Canvas againBefore = again->clone();
    doc->replaceCanvas(Canvas(20, 20, blue), QStringLiteral("Fill"));
    doc->performUndo();
    EXPECT_TRUE(doc->canvas().snapshotEquals(againBefore));
    drag({0, 9}, {9, 9});
    EXPECT_EQ(at(4, 9), red);
    EXPECT_TRUE(again->snapshotEquals(againBefore));
    EXPECT_TRUE(shared->snapshotEquals(before));
    again.reset();

    // Nobody holds it any more: edits go into the canvas itself again.
    shared.reset();
    const Canvas* kept = &doc->canvas();
    drag({0, 12}, {9, 12});
    EXPECT_EQ(&doc->canvas(), kept);
}

TEST_F(PaintDocumentTest, ACancelledTransformLeavesTheDocumentAlone)
{
    auto cancelled = std::make_shared<std::atomic<bool>>(true);
    const auto apply = [](const Canvas&) { return Canvas(2001, 2000, red); };
    EXPECT_FALSE(QCoro::waitFor(doc->transform("Resize", PixelSize{2001, 2000}, apply, cancelled)));
    EXPECT_EQ(doc->canvas().width(), 20);
    EXPECT_FALSE(doc->canUndo());
    EXPECT_FALSE(doc->isDirty());
}

}  // namespace
