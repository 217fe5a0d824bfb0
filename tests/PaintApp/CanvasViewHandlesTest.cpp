#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include "ImageIO/PixelImage.h"
#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintText/QtTextRenderer.h"

using namespace qv::paint;
using qv::image::PixelImage;
using qv::paintapp::CanvasView;
using qv::paintapp::PaintDocument;

namespace {

/// A canvas view at 800 % (at any backing scale) driven by synthetic mouse events in view points.
class CanvasViewHandlesTest : public testing::Test {
protected:
    void SetUp() override { make(40, 40); }

    void make(qint64 width, qint64 height, int permille = 8000)
    {
        view.reset();
        doc = std::make_unique<PaintDocument>(Canvas(width, height, RGBA::white), 50, renderer);
        view = std::make_unique<CanvasView>(doc.get());
        view->adoptBackingScale(view->devicePixelRatioF());
        view->setZoom(ZoomLevel{permille});
        view->setPressedMouseButtons([this] { return buttonsDown; });
        QObject::connect(view.get(), &CanvasView::canvasResizePreview,
                         [this](std::optional<PixelSize> s) { previews.push_back(s); });
        QObject::connect(view.get(), &CanvasView::canvasResizeRequested, [this](PixelSize s, bool stretching) {
            requests.push_back({s, stretching});
        });
    }

    double s() const { return view->scale().pointsPerPixel(); }
    QPointF pt(double x, double y) const { return {x * s(), y * s()}; }

    void mouse(QEvent::Type type, QPointF point, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = {}, QWidget* target = nullptr)
    {
        if (type == QEvent::MouseButtonPress)
            buttonsDown |= button;
        if (type == QEvent::MouseButtonRelease)
            buttonsDown &= ~button;
        QWidget* to = target ? target : view.get();
        const QPointF local = to == view.get() ? point : QPointF(to->mapFrom(view.get(), point.toPoint()));
        QMouseEvent e(type, local, view->mapToGlobal(point), type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttonsDown, modifiers);
        QApplication::sendEvent(to, &e);
    }
    void dragPath(std::initializer_list<QPointF> points, Qt::KeyboardModifiers releaseModifiers = {})
    {
        const QPointF* p = points.begin();
        mouse(QEvent::MouseButtonPress, *p);
        for (++p; p != points.end(); ++p)
            mouse(QEvent::MouseMove, *p);
        mouse(QEvent::MouseButtonRelease, *(points.end() - 1), Qt::LeftButton, releaseModifiers);
    }
    /// Leaves the selection tool chosen: choosing another one drops the selection.
    void select(PixelRect r)
    {
        doc->selectTool(PaintToolKind::rectSelect);
        doc->mouseDown({r.x, r.y}, false, 1);
        doc->mouseDragged({r.maxX() - 1, r.maxY() - 1});
        doc->mouseUp({r.maxX() - 1, r.maxY() - 1});
    }
    void openText(PixelRect r)
    {
        doc->selectTool(PaintToolKind::text);
        dragPath({pt(r.x + 0.5, r.y + 0.5), pt(r.maxX() - 0.5, r.maxY() - 0.5)});
    }

    qv::painttext::QtTextRenderer renderer;
    std::unique_ptr<PaintDocument> doc;
    std::unique_ptr<CanvasView> view;
    Qt::MouseButtons buttonsDown;
    std::vector<std::optional<PixelSize>> previews;
    std::vector<std::pair<PixelSize, bool>> requests;
};

using Handle = CanvasView::Handle;

TEST_F(CanvasViewHandlesTest, HitOrderPrefersTextBoxThenShapeThenSelectionThenCanvas)
{
    EXPECT_EQ(view->handle(pt(40, 40)), (Handle{CanvasHandle::bottomRight}));
    EXPECT_EQ(view->handle(pt(40, 20)), (Handle{CanvasHandle::right}));
    EXPECT_FALSE(view->handle(pt(20, 20)));

    select({30, 30, 10, 10});
    EXPECT_EQ(view->handle(pt(40, 40)), (Handle{SelectionHandle::bottomRight}));
    doc->selectTool(PaintToolKind::rectangle);  // drops the selection: no selection hit is left
    EXPECT_EQ(view->handle(pt(40, 40)), (Handle{CanvasHandle::bottomRight}));

    doc->mouseDown({30, 30}, false, 1);
    doc->mouseDragged({39, 39});
    doc->mouseUp({39, 39});
    ASSERT_TRUE(doc->pendingShape());
    EXPECT_EQ(view->handle(pt(40, 40)), (Handle{PendingShape::Hit::onHandle(SelectionHandle::bottomRight)}));
    doc->commitPendingShape();

    openText({30, 30, 10, 10});
    ASSERT_TRUE(view->isEditingText());
    EXPECT_EQ(view->handle(pt(40, 40)), (Handle{TextBoxFrame::Hit::onHandle(SelectionHandle::bottomRight)}));
}

TEST_F(CanvasViewHandlesTest, CanvasHandleDragPreviewsThenRequestsTheNewSize)
{
    const qint64 overlays = view->ledger().overlayRedraws();
    mouse(QEvent::MouseButtonPress, pt(40, 20));
    EXPECT_EQ(view->cursor().shape(), Qt::SizeHorCursor);
    mouse(QEvent::MouseMove, pt(40.2, 22));  // under half a pixel: nothing proposed yet
    EXPECT_TRUE(previews.empty());
    EXPECT_EQ(view->ledger().overlayRedraws(), overlays);
    mouse(QEvent::MouseMove, pt(60, 20));
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews.back(), (PixelSize{60, 40}));
    EXPECT_GE(view->width(), int(60 * s() + 8));
    // Two strips and the two first-step edges, none of them the whole view.
    EXPECT_EQ(view->ledger().overlayRedraws(), overlays + 4);
    mouse(QEvent::MouseButtonRelease, pt(60, 20), Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.back(), std::make_pair(PixelSize{60, 40}, true));
    EXPECT_EQ(previews.back(), std::nullopt);
    EXPECT_EQ(view->size(), view->sizeHint());
    EXPECT_EQ(doc->canvas().width(), 40);  // the window controller resizes

    dragPath({pt(20, 40), pt(20, 45)});
    EXPECT_EQ(requests.back(), std::make_pair(PixelSize{40, 45}, false));

    // Back to the start size: a preview on the way, no request.
    const size_t before = requests.size();
    dragPath({pt(40, 40), pt(45, 45), pt(40, 40)});
    EXPECT_EQ(requests.size(), before);
    EXPECT_EQ(previews.back(), std::nullopt);
}

TEST_F(CanvasViewHandlesTest, CanvasHandleDragClampsToTheImageLimits)
{
    struct Case {
        const char* name;
        qint64 height;
        double toX;
        qint64 width;
    };
    const Case cases[] = {
        {"left of the canvas", 40, -500, 1},
        {"far right", 40, 1e9, PixelSize::maxSide},
        {"area limit", 10000, 1e9, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(40, c.height, 1000);
        requests.clear();
        dragPath({pt(40, double(c.height) / 2), pt(c.toX, double(c.height) / 2)});
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests.back().first, (PixelSize{c.width, c.height}));
    }
}

TEST_F(CanvasViewHandlesTest, SelectionHandleDragLiftsAndFollowsThePointer)
{
    QSignalSpy rects(doc.get(), &PaintDocument::selectionRectChanged);
    select({10, 10, 10, 10});
    mouse(QEvent::MouseButtonPress, pt(20, 20));
    ASSERT_TRUE(doc->selection().floating());
    EXPECT_EQ(view->cursor().shape(), Qt::SizeFDiagCursor);
    mouse(QEvent::MouseMove, pt(25, 22));
    ASSERT_FALSE(rects.isEmpty());
    EXPECT_EQ(rects.last().at(0).value<PixelRect>(), (PixelRect{10, 10, 15, 12}));
    EXPECT_EQ(doc->selection().floating()->rect, (PixelRect{10, 10, 10, 10}));  // moves at the release
    mouse(QEvent::MouseButtonRelease, pt(25, 22));
    EXPECT_EQ(doc->selection().floating()->rect, (PixelRect{10, 10, 15, 12}));
}

TEST_F(CanvasViewHandlesTest, SelectionHandleDragDoesNotStartWhenTheLiftIsRefused)
{
    // A stamped paste reaching past the canvas's top-left stays marked but cannot be lifted again.
    const std::vector<std::uint8_t> bytes(10 * 10 * 4, 200);
    ASSERT_EQ(doc->paste(*PixelImage::make(10, 10, bytes), {-5, -5}), qv::paintapp::PasteResult::pasted);
    doc->stampFloating();
    ASSERT_EQ(doc->selection().rect(), (PixelRect{-5, -5, 10, 10}));
    ASSERT_EQ(view->handle(pt(5, 5)), (Handle{SelectionHandle::bottomRight}));
    QSignalSpy rects(doc.get(), &PaintDocument::selectionRectChanged);
    dragPath({pt(5, 5), pt(9, 9)});
    EXPECT_EQ(rects.count(), 0);
    EXPECT_FALSE(doc->selection().floating());
    EXPECT_EQ(doc->selection().rect(), (PixelRect{-5, -5, 10, 10}));
}

TEST_F(CanvasViewHandlesTest, PendingShapeDragNeverDriftsAndEndsWithTheOpenHand)
{
    doc->selectTool(PaintToolKind::rectangle);
    doc->mouseDown({10, 10}, false, 1);
    doc->mouseDragged({19, 19});
    doc->mouseUp({19, 19});
    ASSERT_TRUE(doc->pendingShape());
    const PixelRect start = doc->pendingShape()->rect;
    mouse(QEvent::MouseButtonPress, pt(13.5, 13.5));
    EXPECT_EQ(view->cursor().shape(), Qt::ClosedHandCursor);
    for (int i = 1; i <= 20; ++i)
        mouse(QEvent::MouseMove, pt(13.5 + i * 0.3, 13.5));
    mouse(QEvent::MouseMove, pt(16.9, 13.5));
    mouse(QEvent::MouseButtonRelease, pt(16.9, 13.5));
    EXPECT_EQ(doc->pendingShape()->rect, (PixelRect{start.x + 3, start.y, start.width, start.height}));
}

TEST_F(CanvasViewHandlesTest, CursorFollowsTheHoveredHandle)
{
    struct Case {
        const char* name;
        QPointF point;
        Qt::CursorShape shape;
    };
    select({10, 10, 10, 10});
    const Case cases[] = {
        {"canvas right", pt(40, 20), Qt::SizeHorCursor},
        {"canvas bottom", pt(20, 40), Qt::SizeVerCursor},
        {"canvas corner", pt(40, 40), Qt::SizeFDiagCursor},
        {"nothing", pt(30, 30), Qt::ArrowCursor},
        {"selection top", pt(15, 10), Qt::SizeVerCursor},
        {"selection left", pt(10, 15), Qt::SizeHorCursor},
        {"selection top right", pt(20, 10), Qt::SizeBDiagCursor},
        {"selection bottom left", pt(10, 20), Qt::SizeBDiagCursor},
        {"selection top left", pt(10, 10), Qt::SizeFDiagCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mouse(QEvent::MouseMove, c.point);
        EXPECT_EQ(view->cursor().shape(), c.shape);
    }
}

TEST_F(CanvasViewHandlesTest, SelectionSquaresAreHiddenWhileMarking)
{
    doc->selectTool(PaintToolKind::rectSelect);
    const auto squareShown = [this] {
        QImage image(view->size() * view->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(view->devicePixelRatioF());
        view->render(&image);
        // The square's black outline at the top-left corner of the selection.
        const double d = view->devicePixelRatioF();
        return image.pixelColor(int((10 * s() - 3) * d), int((10 * s()) * d)) == QColor(Qt::black);
    };
    mouse(QEvent::MouseButtonPress, pt(10.5, 10.5));
    mouse(QEvent::MouseMove, pt(20.5, 20.5));
    EXPECT_FALSE(squareShown());
    mouse(QEvent::MouseButtonRelease, pt(20.5, 20.5));
    EXPECT_TRUE(squareShown());
}

TEST_F(CanvasViewHandlesTest, TextBoxOpensOnlyAboveFourPixels)
{
    struct Case {
        const char* name;
        PixelRect rect;
        bool opens;
    };
    const Case cases[] = {
        {"5 by 5", {2, 2, 5, 5}, true},
        {"4 by 40", {2, 2, 4, 30}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(40, 40);
        QSignalSpy editing(view.get(), &CanvasView::textEditingChanged);
        openText(c.rect);
        EXPECT_EQ(view->isEditingText(), c.opens);
        if (c.opens) {
            EXPECT_EQ(view->textRect(), c.rect);
            ASSERT_EQ(editing.count(), 1);
        }
    }
}

TEST_F(CanvasViewHandlesTest, TextEditorFollowsTheZoomAndShowsTheTextToolsFont)
{
    TextOptions options;
    options.fontName = qv::painttext::QtTextRenderer::pinnedFamily();
    options.fontSize = 16;
    doc->setTextOptions(options);
    view->setZoom(ZoomLevel{2000});
    openText({2, 2, 20, 10});
    QPlainTextEdit* editor = view->textEditor();
    ASSERT_TRUE(editor);
    const auto pixelSize = [editor] { return editor->font().pointSizeF() * editor->logicalDpiY() / 72.0; };
    EXPECT_EQ(editor->font().family(), options.fontName);
    EXPECT_NEAR(pixelSize(), 16 * s(), 0.01);
    EXPECT_EQ(editor->geometry(), view->scale().viewRect({2, 2, 20, 10}, {}).toAlignedRect());
    view->setZoom(ZoomLevel{4000});
    EXPECT_NEAR(pixelSize(), 16 * s(), 0.01);
    EXPECT_EQ(editor->geometry(), view->scale().viewRect({2, 2, 20, 10}, {}).toAlignedRect());
    EXPECT_TRUE(editor->viewport()->autoFillBackground());
    options.isTransparent = true;
    doc->setTextOptions(options);
    view->applyTextOptions();
    EXPECT_FALSE(editor->viewport()->autoFillBackground());
}

TEST_F(CanvasViewHandlesTest, ReturnCommitsOneTextStepAndEscapeNone)
{
    openText({2, 2, 30, 20});
    view->textEditor()->insertPlainText(QStringLiteral("Hi"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view->textEditor(), &escape);
    EXPECT_FALSE(view->isEditingText());
    EXPECT_FALSE(doc->canUndo());

    openText({2, 2, 30, 20});
    view->textEditor()->insertPlainText(QStringLiteral("Hi"));
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &ret);
    EXPECT_FALSE(view->isEditingText());
    EXPECT_EQ(doc->undoStack().undoLabels(), QStringList{QStringLiteral("Text")});
}

TEST_F(CanvasViewHandlesTest, PressOutsideCommitsTheTextBeforeTheToolGetsIt)
{
    openText({2, 2, 30, 20});
    view->textEditor()->insertPlainText(QStringLiteral("Hi"));
    doc->selectTool(PaintToolKind::pencil);
    dragPath({pt(36.5, 36.5)});
    EXPECT_FALSE(view->isEditingText());
    EXPECT_EQ(doc->undoStack().undoLabels(), (QStringList{QStringLiteral("Text"), QStringLiteral("Pencil")}));
}

TEST_F(CanvasViewHandlesTest, EditCommandsActOnTheText)
{
    EXPECT_FALSE(view->textEditorTakes(PaintCommand::undo));
    openText({2, 2, 30, 20});
    QPlainTextEdit* editor = view->textEditor();
    editor->insertPlainText(QStringLiteral("Hello"));
    EXPECT_TRUE(view->textEditorCanPerform(PaintCommand::undo));
    EXPECT_FALSE(view->textEditorCanPerform(PaintCommand::copy));
    EXPECT_TRUE(view->forwardToTextEditor(PaintCommand::selectAll));
    EXPECT_TRUE(view->textEditorCanPerform(PaintCommand::copy));
    EXPECT_TRUE(view->forwardToTextEditor(PaintCommand::undo));
    EXPECT_EQ(editor->toPlainText(), QString());
    EXPECT_FALSE(doc->canUndo());
    EXPECT_FALSE(view->textEditorTakes(PaintCommand::crop));

    auto* image = new QMimeData;
    image->setImageData(QImage(2, 2, QImage::Format_ARGB32));
    QGuiApplication::clipboard()->setMimeData(image);
    EXPECT_FALSE(view->textEditorTakes(PaintCommand::paste));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    EXPECT_TRUE(view->textEditorTakes(PaintCommand::paste));
    EXPECT_TRUE(view->forwardToTextEditor(PaintCommand::paste));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("pasted"));
}

TEST_F(CanvasViewHandlesTest, FrameDragsKeepTheBoxInsideTheCanvasAndTheText)
{
    openText({10, 10, 10, 10});
    view->textEditor()->insertPlainText(QStringLiteral("kept"));
    // The border band outside the editor belongs to the canvas.
    dragPath({pt(12, 10) - QPointF(0, 2), pt(12 - 100, 10 - 100) - QPointF(0, 2)});
    EXPECT_EQ(view->textRect(), (PixelRect{0, 0, 10, 10}));
    // The inner part of the band lies over the editor, whose viewport hands it to the canvas.
    QWidget* viewport = view->textEditor()->viewport();
    const QPointF inner = pt(2, 0) + QPointF(0, 2);
    mouse(QEvent::MouseButtonPress, inner, Qt::LeftButton, {}, viewport);
    mouse(QEvent::MouseMove, inner + pt(3, 4), Qt::NoButton, {}, viewport);
    mouse(QEvent::MouseButtonRelease, inner + pt(3, 4), Qt::LeftButton, {}, viewport);
    EXPECT_EQ(view->textRect(), (PixelRect{3, 4, 10, 10}));
    dragPath({pt(13, 14), pt(50, 50)});
    EXPECT_EQ(view->textRect(), (PixelRect{3, 4, 37, 36}));
    EXPECT_EQ(view->textEditor()->toPlainText(), QStringLiteral("kept"));
}

}  // namespace
