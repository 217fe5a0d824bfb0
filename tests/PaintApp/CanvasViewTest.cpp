#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include "../PaintCore/TestColors.h"
#include "ImageIO/PixelImage.h"
#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintText/QtTextRenderer.h"
#include "QvTestPaths.h"

using namespace qv::paint;
using qv::image::PixelImage;
using qv::paintapp::CanvasView;
using qv::paintapp::PaintDocument;

namespace {

using qv::test::blue;
using qv::test::red;

PixelImage pixels(qint64 width, qint64 height, const std::vector<RGBA>& colors)
{
    std::vector<std::uint8_t> bytes;
    for (const RGBA& c : colors)
        bytes.insert(bytes.end(), {c.r, c.g, c.b, c.a});
    return *PixelImage::make(width, height, std::move(bytes));
}

/// A document shown in a canvas view, driven by synthetic Qt events at the process's scale factor.
class CanvasViewTest : public testing::Test {
protected:
    void SetUp() override { make(20, 20); }

    void make(qint64 width, qint64 height, RGBA fill = RGBA::white)
    {
        view.reset();
        doc = std::make_unique<PaintDocument>(Canvas(width, height, fill), 50, renderer);
        view = std::make_unique<CanvasView>(doc.get());
        view->adoptBackingScale(view->devicePixelRatioF());
        view->setPressedMouseButtons([this] { return buttonsDown; });
    }

    double s() const { return view->scale().pointsPerPixel(); }
    /// The middle of a canvas pixel in view points.
    QPointF at(PixelPoint p) const { return {(double(p.x) + 0.5) * s(), (double(p.y) + 0.5) * s()}; }

    void mouse(QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {})
    {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            buttonsDown |= button;
        if (type == QEvent::MouseButtonRelease)
            buttonsDown &= ~button;
        // Qt reports the buttons held after the event: with a press's button, without a release's.
        QMouseEvent e(type, point, view->mapToGlobal(point), button, buttonsDown, modifiers);
        QApplication::sendEvent(view.get(), &e);
    }
    void press(PixelPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {})
    {
        mouse(QEvent::MouseButtonPress, at(p), b, m);
    }
    void dragTo(PixelPoint p, Qt::KeyboardModifiers m = {}) { mouse(QEvent::MouseMove, at(p), Qt::NoButton, m); }
    void release(PixelPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {})
    {
        mouse(QEvent::MouseButtonRelease, at(p), b, m);
    }
    void stroke(std::initializer_list<PixelPoint> points, Qt::MouseButton b = Qt::LeftButton,
                Qt::KeyboardModifiers m = {})
    {
        const PixelPoint* p = points.begin();
        press(*p, b, m);
        for (++p; p != points.end(); ++p)
            dragTo(*p, m);
        release(*(points.end() - 1), b, m);
    }
    bool key(int k, Qt::KeyboardModifiers m = {})
    {
        QKeyEvent e(QEvent::KeyPress, k, m);
        e.ignore();
        QApplication::sendEvent(view.get(), &e);
        return e.isAccepted();
    }

    /// One frame of the whole view in device pixels.
    QImage frame()
    {
        const double dpr = view->devicePixelRatioF();
        QImage image(QSize(int(std::ceil(view->width() * dpr)), int(std::ceil(view->height() * dpr))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        view->render(&image);
        return image;
    }

    /// The canvas pixel shown at a device pixel of a frame.
    static RGBA shown(const QImage& image, int x, int y)
    {
        const QColor c = image.pixelColor(x, y);
        return RGBA{std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()), std::uint8_t(c.alpha())};
    }

    qv::painttext::QtTextRenderer renderer;
    std::unique_ptr<PaintDocument> doc;
    std::unique_ptr<CanvasView> view;
    Qt::MouseButtons buttonsDown;
};

TEST_F(CanvasViewTest, FramesPatchOnlyDamageAndRebuildOnlyWhenTheCanvasIsNew)
{
    frame();
    ASSERT_EQ(view->ledger().rebuilds(), 1);

    doc->selectTool(PaintToolKind::pencil);
    view->setZoom(ZoomLevel{8000});
    stroke({{3, 3}});
    frame();
    EXPECT_EQ(view->ledger().rebuilds(), 1);
    EXPECT_GT(view->ledger().lastFramePatched(), 0);
    EXPECT_LT(view->ledger().lastFramePatched(), 20 * 20);
    EXPECT_EQ(doc->canvas().pixel(3, 3), RGBA::black);
    EXPECT_EQ(shown(frame(), int(3.5 * 8), int(3.5 * 8)), RGBA::black);

    // An overlay change copies nothing.
    doc->selectTool(PaintToolKind::rectSelect);
    frame();
    const qint64 overlays = view->ledger().overlayRedraws();
    const qint64 patched = view->ledger().patchedPixels();
    stroke({{1, 1}, {6, 6}});
    frame();
    EXPECT_GT(view->ledger().overlayRedraws(), overlays);
    EXPECT_EQ(view->ledger().patchedPixels(), patched);
    EXPECT_EQ(view->ledger().rebuilds(), 1);

    // A change of every pixel is a rebuild.
    doc->selectTool(PaintToolKind::fill);
    doc->selectAll();
    doc->deleteSelection();
    stroke({{10, 10}});
    frame();
    EXPECT_EQ(view->ledger().rebuilds(), 2);

    // A replaced canvas resizes the view and is drawn from a fresh composite.
    doc->replaceCanvas(Canvas(30, 40, blue), QStringLiteral("Resize"));
    EXPECT_EQ(view->size(), QSize(int(std::ceil(30 * s() + 8)), int(std::ceil(40 * s() + 8))));
    const QImage after = frame();
    EXPECT_EQ(view->ledger().rebuilds(), 3);
    EXPECT_EQ(shown(after, 28 * 8 + 4, 38 * 8 + 4), blue);  // clear of the canvas handle squares
}

TEST_F(CanvasViewTest, GridIsDrawnOnlyWhereItsLinesAreFarEnoughApart)
{
    struct Case {
        const char* name;
        int permille;
        GridSpacing spacing;
        int step;  // 0: no grid
    };
    const Case cases[] = {
        {"800 % automatic", 8000, GridSpacing::automatic(), 1},  {"300 % automatic", 3000, GridSpacing::automatic(), 5},
        {"300 % every pixel", 3000, GridSpacing::fixed(1), 0},   {"400 % every pixel", 4000, GridSpacing::fixed(1), 1},
        {"100 % automatic", 1000, GridSpacing::automatic(), 10}, {"100 % every 2", 1000, GridSpacing::fixed(2), 0},
    };
    make(40, 40);
    view->setShowsGridLines(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setZoom(ZoomLevel{c.permille});
        view->setGridSpacing(c.spacing);
        const QImage image = frame();
        const double devicePerPixel = c.permille / 1000.0;
        // A line one step in lies on a device-pixel edge: one of the columns beside it is darkened.
        const int probeStep = c.step ? c.step : 5;
        const int line = int(std::lround(probeStep * devicePerPixel));
        const int row = int(std::lround((probeStep * 0.5 + 0.25) * devicePerPixel));
        const bool lineDrawn = shown(image, line, row) != RGBA::white || shown(image, line - 1, row) != RGBA::white;
        EXPECT_EQ(lineDrawn, c.step != 0);
        if (c.step > 1) {
            const int between = int(std::lround((c.step * 0.5) * devicePerPixel));
            EXPECT_EQ(shown(image, between, row), RGBA::white);
        }
    }
}

TEST_F(CanvasViewTest, TransparentFloatingSelectionShowsWhatStampingWrites)
{
    const RGBA secondaries[] = {RGBA::white, RGBA{255, 255, 255, 128}, RGBA{0, 0, 255, 200}};
    for (const RGBA& secondary : secondaries) {
        SCOPED_TRACE(secondary.a);
        make(6, 6, red);
        // Pixel centres at 1600 % lie clear of the dashed selection outline and the handle squares.
        view->setZoom(ZoomLevel{16000});
        ToolContext context = doc->context();
        context.secondary = secondary;
        doc->setContext(context);
        const std::vector<RGBA> colors{RGBA::white, secondary, blue, RGBA::white, secondary, blue};
        ASSERT_EQ(doc->paste(pixels(3, 2, colors), {1, 1}), qv::paintapp::PasteResult::pasted);
        doc->setSelectionTransparent(true);
        const QImage image = frame();
        doc->stampFloating();
        const double dpp = view->devicePixelRatioF() * s();
        for (qint64 y = 0; y < 6; ++y)
            for (qint64 x = 0; x < 6; ++x)
                EXPECT_EQ(shown(image, int((x + 0.5) * dpp), int((y + 0.5) * dpp)), doc->canvas().pixel(x, y))
                    << x << "," << y;
    }
}

TEST_F(CanvasViewTest, FloatingImageIsBuiltOncePerContent)
{
    ASSERT_EQ(doc->paste(pixels(2, 1, {blue, red}), {1, 1}), qv::paintapp::PasteResult::pasted);
    frame();
    const qint64 builds = view->floatingImageBuilds();
    doc->moveFloating(3, 2);
    frame();
    EXPECT_EQ(view->floatingImageBuilds(), builds);
}

TEST_F(CanvasViewTest, PencilDragLeavesTheBytesOfTheSameReplay)
{
    view->setZoom(ZoomLevel{8000});
    doc->selectTool(PaintToolKind::pencil);
    stroke({{2, 3}, {10, 7}, {15, 15}, {4, 18}});

    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("pencil.json"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"steps": [{"tool": "pencil", "press": [2, 3], "drag": [[10, 7], [15, 15], [4, 18]],
                           "release": [4, 18]}]})");
    f.close();
    QProcess p;
    p.start(QVCTL_PATH, {QStringLiteral("paint"), QStringLiteral("replay"), script, QStringLiteral("--size"),
                         QStringLiteral("20x20"), QStringLiteral("--out"), dir.filePath(QStringLiteral("out.png"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString output = QString::fromUtf8(p.readAllStandardOutput());
    const QByteArray bytes = doc->canvas().withUnsafePixelBytes([](std::span<const std::uint8_t> b) {
        return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    });
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(output.contains(QStringLiteral("sha256 ") + digest)) << output.toStdString();
    EXPECT_EQ(doc->undoLabel(), QStringLiteral("Pencil"));
}

TEST_F(CanvasViewTest, QvctlViewRendersOneFrameAtTheZoomAndScale)
{
    struct Case {
        const char* name;
        QStringList options;
        const char* points;
        const char* pixels;
    };
    const Case cases[] = {
        {"400 % with a grid",
         {QStringLiteral("--zoom"), QStringLiteral("4000"), QStringLiteral("--grid"), QStringLiteral("px2")},
         "points 88x48",
         "pixels 88x48"},
        {"200 % at scale 2",
         {QStringLiteral("--zoom"), QStringLiteral("2000"), QStringLiteral("--scale"), QStringLiteral("2")},
         "points 28x18",
         "pixels 56x36"},
    };
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("doc.json"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"steps": [{"op": "tool", "tool": "pencil"}, {"op": "down", "x": 1, "y": 1},
                          {"op": "up", "x": 1, "y": 1}]})");
    f.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString png = dir.filePath(QStringLiteral("frame.png"));
        QFile::remove(png);
        QProcess p;
        p.start(QVCTL_PATH, QStringList{QStringLiteral("paint"), QStringLiteral("view"), script,
                                        QStringLiteral("--size"), QStringLiteral("20x10"), QStringLiteral("--out"), png}
                                + c.options);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(lines, (QStringList{QString::fromLatin1(c.points), QString::fromLatin1(c.pixels)}));
        const QImage frame(png);
        EXPECT_EQ(QStringLiteral("pixels %1x%2").arg(frame.width()).arg(frame.height()), QString::fromLatin1(c.pixels));
    }
}

TEST_F(CanvasViewTest, SnapsToTheGridPerToolAndPhase)
{
    struct Case {
        const char* name;
        PaintToolKind tool;
        PixelPoint point;
        PaintRules::SelectionGesturePhase phase;
        PixelPoint expected;
    };
    using Phase = PaintRules::SelectionGesturePhase;
    make(200, 200);
    doc->selectTool(PaintToolKind::rectSelect);
    stroke({{10, 10}, {59, 59}});
    ASSERT_EQ(doc->selection().rect(), (PixelRect{10, 10, 50, 50}));
    view->setSnapsToGrid(true);
    view->setGridSpacing(GridSpacing::fixed(10));
    // The selection tool's rows come first: choosing another tool drops the selection.
    const Case cases[] = {
        {"selection press inside", PaintToolKind::rectSelect, {33, 33}, Phase::press, {33, 33}},
        {"selection press outside", PaintToolKind::rectSelect, {77, 77}, Phase::press, {80, 80}},
        {"selection drag while not marking", PaintToolKind::rectSelect, {77, 77}, Phase::drag, {77, 77}},
        {"rectangle press", PaintToolKind::rectangle, {13, 17}, Phase::press, {10, 20}},
        {"rectangle drag", PaintToolKind::rectangle, {44, 52}, Phase::drag, {40, 50}},
        {"free selection", PaintToolKind::freeSelect, {13, 17}, Phase::drag, {13, 17}},
        {"pencil", PaintToolKind::pencil, {13, 17}, Phase::press, {13, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (doc->tool() != c.tool)
            doc->selectTool(c.tool);
        EXPECT_EQ(view->snapped(c.point, c.phase), c.expected);
    }
    view->setSnapsToGrid(false);
    EXPECT_EQ(view->snapped({13, 17}, Phase::press), (PixelPoint{13, 17}));
}

TEST_F(CanvasViewTest, RectangleDragSnapsToTheGrid)
{
    make(60, 60);
    view->setZoom(ZoomLevel{2000});
    view->setSnapsToGrid(true);
    view->setGridSpacing(GridSpacing::fixed(10));
    doc->selectTool(PaintToolKind::rectangle);
    stroke({{13, 17}, {44, 52}});
    ASSERT_TRUE(doc->pendingShape());
    EXPECT_EQ(doc->pendingShape()->rect, (PixelRect{10, 20, 31, 31}));
}

TEST_F(CanvasViewTest, ShiftConstrainsTheDraggedPoint)
{
    struct Case {
        const char* name;
        PaintToolKind tool;
        PixelPoint to;
        PixelRect rect;
    };
    const Case cases[] = {
        {"flat line", PaintToolKind::line, {40, 24}, {20, 20, 21, 1}},
        {"steep line", PaintToolKind::line, {24, 40}, {20, 20, 1, 21}},
        {"square", PaintToolKind::rectangle, {30, 10}, {20, 10, 11, 11}},
    };
    make(60, 60);
    view->setZoom(ZoomLevel{2000});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc->selectTool(c.tool);
        stroke({{20, 20}, c.to}, Qt::LeftButton, Qt::ShiftModifier);
        ASSERT_TRUE(doc->pendingShape());
        EXPECT_EQ(doc->pendingShape()->rect, c.rect);
        doc->cancelPending();
    }
}

TEST_F(CanvasViewTest, RightPressOpensTheMenuOrDrawsInTheSecondaryColour)
{
    view->setZoom(ZoomLevel{8000});
    int menus = 0;
    view->setContextMenuProvider([&menus]() -> QMenu* {
        ++menus;
        return nullptr;
    });
    ToolContext context = doc->context();
    context.secondary = red;
    doc->setContext(context);

    doc->selectTool(PaintToolKind::rectSelect);
    stroke({{5, 5}}, Qt::RightButton);
    EXPECT_EQ(menus, 1);
    EXPECT_FALSE(doc->canUndo());

    doc->selectTool(PaintToolKind::pencil);
    stroke({{2, 2}}, Qt::RightButton);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(doc->canvas().pixel(2, 2), red);

    doc->selectTool(PaintToolKind::rectSelect);
    stroke({{8, 8}, {14, 14}});
    doc->selectTool(PaintToolKind::pencil);
    doc->selectAll();
    stroke({{10, 10}}, Qt::RightButton);
    EXPECT_EQ(menus, 2);
    EXPECT_EQ(doc->canvas().pixel(10, 10), RGBA::white);
}

TEST_F(CanvasViewTest, EyedropperOutsideTheCanvasAsksForAScreenSampleAtRelease)
{
    view->setZoom(ZoomLevel{4000});
    doc->selectTool(PaintToolKind::eyedropper);
    std::vector<bool> requests;
    QObject::connect(view.get(), &CanvasView::screenSampleRequested,
                     [&requests](bool secondary) { requests.push_back(secondary); });
    press({22, 3}, Qt::RightButton);
    EXPECT_TRUE(requests.empty());
    dragTo({21, 5});
    release({21, 5}, Qt::RightButton);
    EXPECT_EQ(requests, std::vector<bool>{true});
    EXPECT_FALSE(doc->canUndo());
    EXPECT_FALSE(view->gesturePoint());
}

TEST_F(CanvasViewTest, MagnifierStepsThroughTheLevelsAndStopsAtTheEnds)
{
    struct Case {
        int from;
        Qt::MouseButton button;
        int to;
    };
    const Case cases[] = {
        {1500, Qt::LeftButton, 2000}, {1500, Qt::RightButton, 1000}, {16000, Qt::LeftButton, 16000},
        {125, Qt::RightButton, 125},  {1000, Qt::LeftButton, 2000},
    };
    make(400, 400);  // the canvas handles lie far from the clicked pixel at every level
    doc->selectTool(PaintToolKind::magnifier);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        view->setZoom(ZoomLevel{c.from});
        int changes = 0;
        const auto connection = QObject::connect(view.get(), &CanvasView::zoomChanged, [&changes] { ++changes; });
        stroke({{1, 1}}, c.button);
        QObject::disconnect(connection);
        EXPECT_EQ(view->zoom().permille, c.to);
        EXPECT_EQ(changes, c.to != c.from ? 1 : 0);
        EXPECT_EQ(view->size(), view->sizeHint());
    }
    EXPECT_FALSE(doc->canUndo());
}

TEST_F(CanvasViewTest, KeysActOnPendingWorkAndPassTheRestOn)
{
    view->setZoom(ZoomLevel{4000});
    EXPECT_FALSE(key(Qt::Key_Escape));
    EXPECT_FALSE(key(Qt::Key_Return) && doc->canUndo());
    EXPECT_FALSE(key(Qt::Key_Left));
    EXPECT_FALSE(key(Qt::Key_Delete));
    EXPECT_FALSE(key(Qt::Key_A));

    doc->selectTool(PaintToolKind::rectangle);
    stroke({{2, 2}, {8, 8}});
    ASSERT_TRUE(doc->pendingShape());
    EXPECT_TRUE(key(Qt::Key_Enter));
    EXPECT_FALSE(doc->pendingShape());
    EXPECT_EQ(doc->undoLabel(), QStringLiteral("Rectangle"));

    ASSERT_EQ(doc->paste(pixels(2, 2, {blue, blue, blue, blue}), {0, 0}), qv::paintapp::PasteResult::pasted);
    EXPECT_TRUE(key(Qt::Key_Right, Qt::ShiftModifier));
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_EQ(doc->selection().floating()->rect, (PixelRect{10, 1, 2, 2}));
    EXPECT_TRUE(key(Qt::Key_Left));
    EXPECT_TRUE(key(Qt::Key_Up, Qt::ShiftModifier));
    EXPECT_EQ(doc->selection().floating()->rect, (PixelRect{9, -9, 2, 2}));

    int deletes = 0;
    QObject::connect(view.get(), &CanvasView::deleteRequested, [&deletes] { ++deletes; });
    EXPECT_TRUE(key(Qt::Key_Backspace));
    EXPECT_TRUE(key(Qt::Key_Delete));
    EXPECT_EQ(deletes, 2);

    doc->selectTool(PaintToolKind::rectSelect);
    stroke({{2, 2}, {6, 6}});
    doc->liftForEditing();
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(doc->selection().floating());
}

TEST_F(CanvasViewTest, FrozenInputChangesNothing)
{
    view->setZoom(ZoomLevel{4000});
    doc->selectTool(PaintToolKind::rectangle);
    stroke({{2, 2}, {8, 8}});
    ASSERT_TRUE(doc->pendingShape());
    view->setInputFrozen(true);
    doc->selectTool(PaintToolKind::pencil);
    const qint64 generation = doc->generation();
    stroke({{1, 1}, {5, 5}});
    stroke({{1, 1}}, Qt::RightButton);
    EXPECT_FALSE(key(Qt::Key_Return));
    EXPECT_FALSE(key(Qt::Key_Escape));
    EXPECT_EQ(doc->generation(), generation);
    EXPECT_FALSE(view->gesturePoint());
}

TEST_F(CanvasViewTest, LostReleasesEndTheGestureAtItsLastPoint)
{
    enum class Recovery { moveWithoutButtons, deactivation, newPress };
    struct Case {
        const char* name;
        Recovery recovery;
    };
    const Case cases[] = {
        {"move without buttons", Recovery::moveWithoutButtons},
        {"window deactivated", Recovery::deactivation},
        {"new press", Recovery::newPress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(20, 20);
        view->setZoom(ZoomLevel{4000});
        doc->selectTool(PaintToolKind::pencil);
        QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, true);
        press({2, 2});
        EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
        dragTo({9, 2});
        buttonsDown = Qt::NoButton;  // the release went elsewhere
        switch (c.recovery) {
        case Recovery::moveWithoutButtons:
            dragTo({15, 15});
            break;
        case Recovery::deactivation: {
            QEvent e(QEvent::WindowDeactivate);
            QApplication::sendEvent(view.get(), &e);
            break;
        }
        case Recovery::newPress:
            press({15, 15});
            EXPECT_EQ(view->gesturePoint(), (PixelPoint{15, 15}));
            EXPECT_EQ(doc->canvas().pixel(9, 2), RGBA::black);
            release({15, 15});
            EXPECT_EQ(doc->undoStack().undoLabels(), (QStringList{QStringLiteral("Pencil"), QStringLiteral("Pencil")}));
            break;
        }
        EXPECT_FALSE(view->gesturePoint());
        EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
        EXPECT_EQ(doc->undoLabel(), QStringLiteral("Pencil"));
        EXPECT_EQ(doc->canvas().pixel(9, 2), RGBA::black);
        EXPECT_EQ(doc->canvas().pixel(12, 12), RGBA::white);  // nothing joined the two points
    }
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, true);
}

TEST_F(CanvasViewTest, BackingScaleChangeKeepsTheCentreOfTheVisibleArea)
{
    make(1000, 1000);
    QScrollArea area;
    area.resize(200, 200);
    view->setParent(nullptr);
    area.setWidget(view.release());
    auto* shownView = static_cast<CanvasView*>(area.widget());
    shownView->setScrollArea(&area);
    area.show();
    area.horizontalScrollBar()->setValue(60);
    area.verticalScrollBar()->setValue(90);
    const double before = shownView->scale().pointsPerPixel();
    const QSize viewport = area.viewport()->size();
    const QPointF centre(area.horizontalScrollBar()->value() + viewport.width() / 2.0,
                         area.verticalScrollBar()->value() + viewport.height() / 2.0);
    ASSERT_EQ(area.verticalScrollBar()->value(), 90);
    const QPointF pixel = centre / before;

    shownView->adoptBackingScale(shownView->backingScale() / 2);
    const double after = shownView->scale().pointsPerPixel();
    ASSERT_DOUBLE_EQ(after, before * 2);
    const QPointF newCentre(area.horizontalScrollBar()->value() + viewport.width() / 2.0,
                            area.verticalScrollBar()->value() + viewport.height() / 2.0);
    EXPECT_NEAR(newCentre.x() / after, pixel.x(), 1);
    EXPECT_NEAR(newCentre.y() / after, pixel.y(), 1);
    view.reset(static_cast<CanvasView*>(area.takeWidget()));
}

TEST_F(CanvasViewTest, ImagesOfBytesRefuseShortDataAndEmptySizes)
{
    const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(CanvasView::image(bytes, 8, 3, 1));
    EXPECT_FALSE(CanvasView::image(bytes, 8, 0, 1));
    const auto image = CanvasView::image(bytes, 8, 2, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelColor(1, 0), QColor(5, 6, 7, 8));
    EXPECT_FALSE(CanvasView::image(doc->canvas(), {25, 25, 3, 3}));
    EXPECT_EQ(CanvasView::image(doc->canvas(), {18, 18, 5, 5})->size(), QSize(2, 2));
}

}  // namespace

// Frames draw the canvas's own bytes, no copy of them, as Qt's premultiplied conversion of each pixel: every alpha,
// every colour channel, rows of any length. A view that kept a display copy or took the bytes as opaque or as
// premultiplied would fail here.
TEST(CanvasViewFrames, ShowTheCanvasBytesThemselvesPremultiplied)
{
    const std::vector<std::vector<RGBA>> rows = {
        {{10, 20, 30, 255}},
        {{255, 128, 1, 255}, {0, 0, 0, 255}, {9, 8, 7, 255}, {200, 100, 50, 255}, {1, 2, 3, 255}},
        {{10, 20, 30, 0}, {10, 20, 30, 1}, {255, 255, 255, 128}, {12, 200, 99, 254}, {40, 50, 60, 255}},
        {{255, 0, 0, 255},
         {0, 255, 0, 255},
         {0, 0, 255, 17},
         {77, 66, 55, 255},
         {1, 1, 1, 255},
         {2, 2, 2, 255},
         {3, 3, 3, 255},
         {4, 4, 4, 255},
         {5, 5, 5, 255},
         {6, 6, 6, 255},
         {7, 7, 7, 255},
         {8, 8, 8, 255},
         {9, 9, 9, 255},
         {10, 10, 10, 255},
         {11, 11, 11, 255},
         {12, 12, 12, 255},
         {13, 13, 13, 200}},
    };
    const qv::painttext::QtTextRenderer renderer;
    for (const auto& row : rows) {
        const qint64 width = qint64(row.size());
        std::vector<RGBA> colors;
        for (int y = 0; y < 3; ++y)
            colors.insert(colors.end(), row.begin(), row.end());
        PaintDocument document(pixels(width, 3, colors).makeCanvas(), 5, renderer);
        CanvasView view(&document);
        view.setZoom(ZoomLevel{8000});
        view.resize(view.sizeHint());
        const double dpr = view.devicePixelRatioF();
        QImage frame(QSize(int(std::ceil(view.width() * dpr)), int(std::ceil(view.height() * dpr))),
                     QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(dpr);
        frame.fill(Qt::transparent);
        // Without the window's background: the frame holds exactly what the view draws.
        view.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);

        document.canvas().withUnsafePixelBytes([&](std::span<const std::uint8_t> bytes) {
            EXPECT_EQ(view.drawnImage().constBits(), bytes.data()) << "row of " << width;
        });
        const std::vector<std::uint8_t> bytes = document.canvas().pixelBytes();
        const QImage expected = QImage(bytes.data(), int(width), 3, int(width * 4), QImage::Format_RGBA8888)
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The centres of the top row's pixels, clear of the canvas handles at the right and bottom edges.
        const double s = view.scale().pointsPerPixel() * dpr;
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(frame.pixel(int((x + 0.5) * s), int(0.5 * s)), expected.pixel(x, 0))
                << "row of " << width << ", pixel " << x;
    }
}
