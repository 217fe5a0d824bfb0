// The paint window's commands: dispatch, menu validation and the canvas context menu.

#include <gtest/gtest.h>

#include <memory>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintGlyph.h"
#include "PaintApp/PaintMenuItem.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/PaintWindowViews.h"
#include "PaintApp/RibbonView.h"
#include "PaintApp/TextOptionsBar.h"
#include "PaintCore/PaintCommand.h"
#include "PaintText/QtTextRenderer.h"
#include "PaintWindowFixture.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCoreUI/WindowFrames.h"

using namespace qv::paint;
using qv::paintapp::PaintDocument;
using qv::paintapp::PaintGlyph;
using qv::paintapp::PaintWindowController;
namespace PaintMenuItem = qv::paintapp::PaintMenuItem;
using C = PaintCommand;

namespace {

using qv::paintapp::test::text;

/// One window on a 40 × 30 white image with a menu of items the test validates.
class PaintCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        qv::WindowFrames::setStore(frames);
        QApplication::clipboard()->clear();
        controller = std::make_unique<PaintWindowController>(
            std::make_unique<PaintDocument>(Canvas(40, 30, RGBA::white), 50, renderer), PaintSettings{});
    }
    void TearDown() override
    {
        controller.reset();
        QApplication::clipboard()->clear();
        qv::WindowFrames::setStore(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    PaintDocument& doc() const { return controller->document(); }

    QAction* item(PaintCommand command)
    {
        return PaintMenuItem::addCommand(&menu, command, qv::L::string(titleKey(command)));
    }

    /// A pencil dot, undoable as "Pencil".
    void dot(PixelPoint p)
    {
        doc().selectTool(PaintToolKind::pencil);
        doc().mouseDown(p, false, 1);
        doc().mouseUp(p);
    }

    void select(PixelRect rect)
    {
        doc().selectTool(PaintToolKind::rectSelect);
        doc().mouseDown({rect.x, rect.y}, false, 1);
        doc().mouseDragged({rect.x + rect.width, rect.y + rect.height});
        doc().mouseUp({rect.x + rect.width, rect.y + rect.height});
    }

    /// The in-place text box open with `typed` in it.
    QPlainTextEdit* editText(const QString& typed)
    {
        controller->canvasView()->openTextEditor({2, 2, 30, 20});
        QPlainTextEdit* editor = controller->canvasView()->textEditor();
        if (editor)
            editor->insertPlainText(typed);
        return editor;
    }

    qv::painttext::QtTextRenderer renderer;
    std::shared_ptr<qv::InMemoryStore> frames = std::make_shared<qv::InMemoryStore>();
    std::unique_ptr<PaintWindowController> controller;
    QMenu menu;
};

// While text is edited in place, its Edit commands act on the text and leave the image alone; paste goes to the
// text only with text on the clipboard.
TEST_F(PaintCommandsTest, TextEditorTakesItsCommandsFirst)
{
    dot({30, 25});
    ASSERT_TRUE(doc().canUndo());
    QPlainTextEdit* editor = editText(QStringLiteral("hello"));
    ASSERT_NE(editor, nullptr);

    controller->perform(C::selectAll);
    EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("hello"));
    EXPECT_EQ(doc().selection().rect().width, 0);

    controller->perform(C::undo);
    EXPECT_EQ(editor->toPlainText(), QString());
    EXPECT_EQ(doc().undoLabel(), QStringLiteral("Pencil"));
    EXPECT_EQ(doc().canvas().pixel(30, 25), RGBA::black);

    struct Case {
        const char* name;
        std::function<void()> fill;
        QString afterPaste;
    };
    const Case cases[] = {
        {"text", [] { QApplication::clipboard()->setText(QStringLiteral("pasted")); }, QStringLiteral("pasted")},
        {"no text", [] { QApplication::clipboard()->clear(); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->clear();
        c.fill();
        EXPECT_EQ(controller->canvasView()->textEditorTakes(C::paste), !c.afterPaste.isEmpty());
        controller->perform(C::paste);
        ASSERT_EQ(controller->canvasView()->textEditor(), editor);
        EXPECT_EQ(editor->toPlainText(), c.afterPaste);
    }

    // Outside the text's own commands, the text is committed first.
    controller->perform(C::selectRectangle);
    EXPECT_FALSE(controller->canvasView()->isEditingText());
    EXPECT_EQ(doc().tool(), PaintToolKind::rectSelect);
}

// Busy, only quit acts; open recent never does anything.
TEST_F(PaintCommandsTest, BusyLeavesOnlyQuitAndOpenRecentDoesNothing)
{
    controller->setBusy(true);
    QSignalSpy settings(controller.get(), &PaintWindowController::viewSettingsChanged);
    QSignalSpy terminating(controller.get(), &PaintWindowController::terminationRequested);
    for (PaintCommand command : {C::selectAll, C::rulers, C::gridLines, C::selectFreeform, C::clearRecentFiles})
        controller->perform(command);
    EXPECT_EQ(doc().selection().rect().width, 0);
    EXPECT_TRUE(settings.isEmpty());
    EXPECT_NE(doc().tool(), PaintToolKind::freeSelect);
    controller->perform(C::quit);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !terminating.isEmpty(); }, 5000));

    controller->setBusy(false);
    qv::RecentFiles recents;
    recents.record(QStringLiteral("/tmp/one.png"));
    controller->setRecentFiles(recents);
    QSignalSpy recentChanges(controller.get(), &PaintWindowController::recentFilesChanged);
    controller->perform(C::openRecent);
    EXPECT_EQ(controller->recentFiles(), recents);
    EXPECT_TRUE(recentChanges.isEmpty());
    controller->perform(C::clearRecentFiles);
    EXPECT_TRUE(controller->recentFiles().isEmpty());
}

// The view toggles flip their setting, apply it and report the whole record; menu items carry the check marks.
TEST_F(PaintCommandsTest, TogglesApplyReportAndCheck)
{
    struct Case {
        PaintCommand command;
        bool PaintSettings::*field;
    };
    const Case cases[] = {
        {C::rulers, &PaintSettings::showsRulers},
        {C::gridLines, &PaintSettings::showsGridLines},
        {C::statusBar, &PaintSettings::showsStatusBar},
        {C::gridSnap, &PaintSettings::snapsToGrid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(qv::rawString(c.command)));
        QAction* toggle = item(c.command);
        const bool before = controller->settings().*c.field;
        controller->validateMenuItem(toggle);
        EXPECT_EQ(toggle->isChecked(), before);
        QSignalSpy reported(controller.get(), &PaintWindowController::viewSettingsChanged);
        controller->performCommand(toggle);
        EXPECT_EQ(controller->settings().*c.field, !before);
        ASSERT_EQ(reported.size(), 1);
        EXPECT_EQ(reported.first().first().value<PaintSettings>(), controller->settings());
        EXPECT_TRUE(controller->validateMenuItem(toggle));
        EXPECT_EQ(toggle->isChecked(), !before);
    }
    EXPECT_EQ(controller->canvasView()->showsGridLines(), controller->settings().showsGridLines);
    EXPECT_EQ(controller->canvasView()->snapsToGrid(), controller->settings().snapsToGrid);

    // The transparent-selection mark follows the selection's flag.
    select({2, 2, 10, 10});
    QAction* transparent = item(C::transparentSelection);
    controller->validateMenuItem(transparent);
    EXPECT_FALSE(transparent->isChecked());
    controller->performCommand(transparent);
    EXPECT_TRUE(doc().selection().isTransparent());
    controller->validateMenuItem(transparent);
    EXPECT_TRUE(transparent->isChecked());
}

// Undo and redo items name the step they would take, or carry the plain title and are disabled.
TEST_F(PaintCommandsTest, UndoAndRedoTitles)
{
    QAction* undo = item(C::undo);
    QAction* redo = item(C::redo);
    EXPECT_FALSE(controller->validateMenuItem(undo));
    EXPECT_EQ(undo->text(), text("paint.menu.undo"));
    EXPECT_FALSE(controller->validateMenuItem(redo));
    EXPECT_EQ(redo->text(), text("paint.menu.redo"));

    dot({3, 3});
    const QString pencil = PaintDocument::localizedActionName(QStringLiteral("Pencil"));
    EXPECT_TRUE(controller->validateMenuItem(undo));
    EXPECT_EQ(undo->text(), text("paint.menu.undoAction").arg(pencil));
    controller->performCommand(undo);
    EXPECT_FALSE(controller->validateMenuItem(undo));
    EXPECT_EQ(undo->text(), text("paint.menu.undo"));
    EXPECT_TRUE(controller->validateMenuItem(redo));
    EXPECT_EQ(redo->text(), text("paint.menu.redoAction").arg(pencil));

    // With text being edited the items read plainly and follow the text's own history.
    QPlainTextEdit* editor = editText(QStringLiteral("abc"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(controller->validateMenuItem(undo));
    EXPECT_EQ(undo->text(), text("paint.menu.undo"));
    EXPECT_FALSE(controller->validateMenuItem(redo));
    EXPECT_EQ(redo->text(), text("paint.menu.redo"));
}

// Exactly the item of the current spacing is checked; every item stays enabled; choosing one applies it.
TEST_F(PaintCommandsTest, GridSpacingItemsCheckTheCurrentOne)
{
    QList<QAction*> items;
    for (const GridSpacing& preset : GridSpacing::presets())
        items << PaintMenuItem::addGridSpacing(&menu, preset);
    for (qsizetype chosen = 0; chosen < items.size(); ++chosen) {
        SCOPED_TRACE(chosen);
        QSignalSpy reported(controller.get(), &PaintWindowController::viewSettingsChanged);
        controller->setGridSpacing(items[chosen]);
        EXPECT_EQ(controller->settings().gridSpacing, GridSpacing::presets()[size_t(chosen)]);
        EXPECT_EQ(reported.size(), chosen == 0 ? 0 : 1);  // automatic is the default: unchanged
        for (qsizetype i = 0; i < items.size(); ++i) {
            EXPECT_TRUE(controller->validateMenuItem(items[i]));
            EXPECT_EQ(items[i]->isChecked(), i == chosen) << i;
        }
    }
    // An item that names no command is enabled and otherwise left alone.
    QAction* other = menu.addAction(QStringLiteral("other"));
    other->setEnabled(false);
    other->setData(QStringLiteral("noSuchCommand"));
    EXPECT_TRUE(controller->validateMenuItem(other));
    EXPECT_TRUE(other->isEnabled());
    controller->performCommand(other);
}

// The context menu lists what the state enables, closes up around what is left out and is absent while busy.
TEST_F(PaintCommandsTest, ContextMenuFollowsTheState)
{
    const auto entries = [](QMenu* m) {
        QStringList out;
        for (QAction* a : m->actions()) {
            if (a->isSeparator())
                out << QStringLiteral("-");
            else if (a->menu()) {
                QStringList inner;
                for (QAction* i : a->menu()->actions())
                    inner << PaintMenuItem::value(i);
                out << a->menu()->objectName() + u'[' + inner.join(u',') + u']';
            } else
                out << PaintMenuItem::value(a);
        }
        return out;
    };
    std::unique_ptr<QMenu> plain(controller->makeContextMenu());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(entries(plain.get()), (QStringList{"selectAll", "-", "imageProperties"}));
    EXPECT_TRUE(plain->testAttribute(Qt::WA_DeleteOnClose));

    select({2, 2, 10, 10});
    std::unique_ptr<QMenu> selected(controller->makeContextMenu());
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(entries(selected.get()),
              (QStringList{"cut", "copy", "-", "crop", "invertSelection", "deleteSelection", "-", "resize",
                           "paint.ribbon.rotate[rotateRight,rotateLeft,rotate180]",
                           "paint.context.flip[flipVertical,flipHorizontal]"}));
    EXPECT_EQ(selected->actions()[7]->text(), text("paint.context.resize"));

    // A context item runs its command.
    QAction* invert = selected->actions()[4];
    invert->trigger();
    EXPECT_NE(doc().selection().rect(), (PixelRect{2, 2, 10, 10}));

    controller->setBusy(true);
    EXPECT_EQ(controller->makeContextMenu(), nullptr);
}

// Commands without a symbol, or whose symbol the table lacks, show their drawn glyph.
TEST_F(PaintCommandsTest, ContextIconsFallBackToDrawnGlyphs)
{
    const auto image = [](const QIcon& icon) { return icon.pixmap(QSize(16, 16), 1.0).toImage(); };
    const QIcon star = [] {
        QPixmap p(16, 16);
        p.fill(Qt::black);
        return QIcon(p);
    }();
    const PaintGlyph::SymbolLookup onlyStars = [star](const QString&) { return star; };
    struct Case {
        const char* name;
        PaintGlyph::SymbolLookup symbols;
        bool drawn;
    };
    const Case cases[] = {
        {"no symbols", PaintGlyph::noSymbols(), true},
        {"every symbol", onlyStars, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->setSymbolLookup(c.symbols);
        std::unique_ptr<QMenu> context(controller->makeContextMenu());
        ASSERT_NE(context, nullptr);
        QAction* selectAll = context->actions().first();
        ASSERT_EQ(PaintMenuItem::value(selectAll), QStringLiteral("selectAll"));
        const QImage drawn = image(PaintGlyph::image(C::selectAll, 16, PaintGlyph::noSymbols()).icon());
        EXPECT_EQ(image(selectAll->icon()) == drawn, c.drawn);
    }
    // Transparent selection has no symbol at all: drawn even when the table answers everything.
    EXPECT_EQ(image(PaintMenuItem::contextIcon(C::transparentSelection, onlyStars)),
              image(PaintGlyph::image(C::transparentSelection, 16, PaintGlyph::noSymbols()).icon()));
}

}  // namespace

namespace {

/// A shown window, so that the scroll area has its real viewport.
class PaintViewCommandsTest : public PaintCommandsTest {
protected:
    void show(qint64 width, qint64 height)
    {
        controller->adopt(std::make_unique<PaintDocument>(Canvas(width, height, RGBA::white), 50, renderer));
        controller->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        controller->canvasView()->adoptBackingScale(1);
    }
    QScrollArea* scroll() const
    {
        return controller->window()->findChild<QScrollArea*>(QStringLiteral("paint.scrollView"));
    }
};

}  // namespace

// Zoom steps stop at their ends; 100 % is 1000 permille.
TEST_F(PaintViewCommandsTest, ZoomStepsStopAtTheirEnds)
{
    struct Case {
        int from;
        PaintCommand command;
        int to;
    };
    const Case cases[] = {
        {16000, C::zoomIn, 16000}, {125, C::zoomOut, 125},  {100, C::zoomOut, 125},
        {1000, C::zoomIn, 2000},   {1000, C::zoomOut, 500}, {4000, C::zoomNormal, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        controller->canvasView()->setZoom(ZoomLevel{c.from});
        controller->perform(c.command);
        EXPECT_EQ(controller->canvasView()->zoom().permille, c.to);
        EXPECT_EQ(controller->commandState().zoom.permille, c.to);
    }
}

// Fitting a small image zooms in (never past the maximum) and shows its top-left corner.
TEST_F(PaintViewCommandsTest, ZoomToFitScrollsToTheTopLeft)
{
    show(40, 30);
    ASSERT_NE(scroll(), nullptr);
    scroll()->horizontalScrollBar()->setValue(50);
    controller->perform(C::zoomFit);
    const int fitted = controller->canvasView()->zoom().permille;
    EXPECT_GT(fitted, 1000);
    EXPECT_LE(fitted, ZoomLevel::maximumPermille);
    EXPECT_EQ(scroll()->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(scroll()->verticalScrollBar()->value(), 0);
    const QRectF frame = controller->canvasView()->canvasFrame();
    EXPECT_LE(frame.width(), scroll()->viewport()->width());
    EXPECT_LE(frame.height(), scroll()->viewport()->height());
}

// Zooming around a point keeps the canvas pixel under it where it was, as far as scrolling allows.
TEST_F(PaintViewCommandsTest, ZoomAroundAPointKeepsThePixelUnderIt)
{
    show(400, 300);
    ASSERT_NE(scroll(), nullptr);
    QScrollBar* h = scroll()->horizontalScrollBar();
    QScrollBar* v = scroll()->verticalScrollBar();
    const QPointF pointer(100.5, 80.5);
    const QPointF onScreen = pointer - QPointF(h->value(), v->value());
    controller->zoom(3, pointer);
    EXPECT_EQ(controller->canvasView()->zoom().permille, 8000);
    const QPointF moved = pointer * 8 - QPointF(h->value(), v->value());
    EXPECT_NEAR(moved.x(), onScreen.x(), 1);
    EXPECT_NEAR(moved.y(), onScreen.y(), 1);

    // Near the bottom-right end, scrolling stops at its maximum.
    controller->zoom(-3, QPointF(399.5, 299.5));
    EXPECT_EQ(controller->canvasView()->zoom().permille, 1000);
    EXPECT_EQ(h->value(), h->maximum());
    // No steps, or a step past the end, change nothing.
    controller->canvasView()->setZoom(ZoomLevel{16000});
    const int before = h->value();
    controller->zoom(2, pointer);
    controller->zoom(0, pointer);
    EXPECT_EQ(controller->canvasView()->zoom().permille, 16000);
    EXPECT_EQ(h->value(), before);
}

// The text options bar appears with the document's options while text is edited, once, and reports back. It is
// made at the first text box, under the ribbon, and kept.
TEST_F(PaintViewCommandsTest, TextOptionsBarFollowsTheTextBox)
{
    show(80, 60);
    EXPECT_EQ(controller->window()->findChild<qv::paintapp::TextOptionsBar*>(), nullptr);
    controller->setTextOptionsVisible(false);
    EXPECT_EQ(controller->window()->findChild<qv::paintapp::TextOptionsBar*>(), nullptr);
    TextOptions options = doc().textOptions();
    options.isBold = true;
    doc().setTextOptions(options);
    controller->canvasView()->openTextEditor({2, 2, 30, 20});
    auto* bar = controller->window()->findChild<qv::paintapp::TextOptionsBar*>();
    ASSERT_NE(bar, nullptr);
    auto* ribbon = controller->window()->findChild<qv::paintapp::RibbonView*>(QStringLiteral("paint.ribbon"));
    ASSERT_NE(ribbon, nullptr);
    EXPECT_EQ(bar->parentWidget(), ribbon->parentWidget());
    EXPECT_EQ(bar->parentWidget()->layout()->indexOf(bar), bar->parentWidget()->layout()->indexOf(ribbon) + 1);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->height(), PaintWindowController::textOptionsBarHeight);
    EXPECT_TRUE(bar->current().isBold);
    auto* italic = bar->findChild<QToolButton*>(QStringLiteral("paint.text.italic"));
    ASSERT_NE(italic, nullptr);
    italic->click();
    EXPECT_TRUE(doc().textOptions().isItalic);
    controller->setTextOptionsVisible(true);
    EXPECT_TRUE(bar->isVisible());
    controller->commitText(true);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->height(), 0);
}

namespace {

/// The window's ribbon, which the wiring listens to.
qv::paintapp::RibbonView* ribbonOf(const PaintWindowController& controller)
{
    return controller.window()->findChild<qv::paintapp::RibbonView*>(QStringLiteral("paint.ribbon"));
}

}  // namespace

// Tool, shape and brush choices commit the text being typed and reach the document.
TEST_F(PaintViewCommandsTest, RibbonChoicesCommitTheTextAndReachTheDocument)
{
    show(80, 60);
    auto* ribbon = ribbonOf(*controller);
    ASSERT_NE(ribbon, nullptr);
    struct Case {
        const char* name;
        std::function<void()> choose;
        PaintToolKind tool;
    };
    const Case cases[] = {
        {"tool", [&] { Q_EMIT ribbon->toolSelected(PaintToolKind::fill); }, PaintToolKind::fill},
        {"shape", [&] { Q_EMIT ribbon->shapeSelected(ShapeKind::star5); }, PaintToolKind::shape},
        {"brush", [&] { Q_EMIT ribbon->brushSelected(BrushKind::oil); }, PaintToolKind::texturedBrush},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc().selectTool(PaintToolKind::text);
        controller->canvasView()->openTextEditor({2, 2, 40, 20});
        ASSERT_TRUE(controller->canvasView()->isEditingText());
        controller->canvasView()->textEditor()->setPlainText(QStringLiteral("Hi"));
        const bool couldUndo = doc().canUndo();
        c.choose();
        EXPECT_FALSE(controller->canvasView()->isEditingText());
        EXPECT_TRUE(doc().canUndo() || couldUndo);
        EXPECT_EQ(doc().tool(), c.tool);
        EXPECT_EQ(ribbon->state()->tool, c.tool);
    }
    EXPECT_EQ(doc().galleryShape(), ShapeKind::star5);
    EXPECT_EQ(doc().texturedBrushKind(), BrushKind::oil);
    EXPECT_EQ(controller->lastBrush(), BrushKind::oil);
}

// The pencil takes its own few sizes; every other tool the brush size; the other size is left alone. A tip goes
// to the tool it belongs to.
TEST_F(PaintCommandsTest, ThicknessAndTipGoToThePencilOrTheBrush)
{
    auto* ribbon = ribbonOf(*controller);
    struct Case {
        PaintToolKind tool;
        int thickness;
        qint64 pencil;
        qint64 brush;
        BrushTip pencilTip;
        BrushTip brushTip;
    };
    const Case cases[] = {
        {PaintToolKind::pencil, 7, 4, 1, BrushTip::square, BrushTip::round},
        {PaintToolKind::pencil, 0, 1, 1, BrushTip::square, BrushTip::round},
        {PaintToolKind::brush, 7, 1, 7, BrushTip::round, BrushTip::square},
        {PaintToolKind::rectangle, 30, 1, 30, BrushTip::round, BrushTip::square},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tool) * 1000 + c.thickness);
        ToolContext context = doc().context();
        context.pencilSize = 1;
        context.brushSize = 1;
        context.pencilTip = context.brushTip = BrushTip::round;
        doc().setContext(context);
        doc().selectTool(c.tool);
        Q_EMIT ribbon->thicknessSelected(c.thickness);
        Q_EMIT ribbon->tipSelected(BrushTip::square);
        EXPECT_EQ(doc().context().pencilSize, c.pencil);
        EXPECT_EQ(doc().context().brushSize, c.brush);
        EXPECT_EQ(doc().context().pencilTip, c.pencilTip);
        EXPECT_EQ(doc().context().brushTip, c.brushTip);
        EXPECT_EQ(ribbon->state()->thickness, c.tool == PaintToolKind::pencil ? c.pencil : c.brush);
    }
}

// A shape keeps an outline or a fill, never neither; a chosen texture is remembered for its part.
TEST_F(PaintCommandsTest, OutlineAndFillChoicesNeverLeaveAShapeWithoutBoth)
{
    auto* ribbon = ribbonOf(*controller);
    using F = ShapeFill;
    struct Case {
        const char* name;
        F from;
        bool outline;
        std::optional<ShapeTexture> texture;
        F to;
    };
    const Case cases[] = {
        {"no outline while fill off", F::outline, true, std::nullopt, F::outline},
        {"no outline with fill", F::filledWithSecondary, true, std::nullopt, F::interiorOnly},
        {"outline onto fill only", F::interiorOnly, true, ShapeTexture::crayon, F::filledWithSecondary},
        {"outline kept", F::outline, true, ShapeTexture::marker, F::outline},
        {"no fill", F::filledWithSecondary, false, std::nullopt, F::outline},
        {"no fill from fill only", F::interiorOnly, false, std::nullopt, F::outline},
        {"fill onto outline", F::outline, false, ShapeTexture::oil, F::filledWithSecondary},
        {"fill only kept", F::interiorOnly, false, ShapeTexture::watercolor, F::interiorOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc().setShapeFill(c.from);
        ToolContext before = doc().context();
        if (c.outline)
            Q_EMIT ribbon->outlineChanged(c.texture);
        else
            Q_EMIT ribbon->fillChanged(c.texture);
        EXPECT_EQ(doc().shapeFill(), c.to);
        const ToolContext after = doc().context();
        EXPECT_EQ(after.outlineTexture, c.outline && c.texture ? *c.texture : before.outlineTexture);
        EXPECT_EQ(after.fillTexture, !c.outline && c.texture ? *c.texture : before.fillTexture);
    }
}

// Wells and picked colours; the view settings the ribbon and rulers report, each stored and reported only when it
// changes, except the tab, which a click on the current one reports (and so expands the ribbon).
TEST_F(PaintCommandsTest, WellsColoursAndViewReports)
{
    auto* ribbon = ribbonOf(*controller);
    Q_EMIT ribbon->wellSelected(ColorWell::secondary);
    EXPECT_EQ(controller->activeWell(), ColorWell::secondary);
    EXPECT_EQ(ribbon->state()->activeWell, ColorWell::secondary);
    Q_EMIT ribbon->colorPicked(RGBA{10, 20, 30, 255}, ColorWell::primary);
    EXPECT_EQ(doc().context().primary, (RGBA{10, 20, 30, 255}));
    Q_EMIT doc().colorPicked(RGBA{1, 2, 3, 255}, true);
    EXPECT_EQ(doc().context().secondary, (RGBA{1, 2, 3, 255}));

    auto* ruler = controller->window()->findChild<qv::paintapp::RulerView*>(QStringLiteral("paint.horizontalRuler"));
    ASSERT_NE(ruler, nullptr);
    struct Case {
        const char* name;
        std::function<void()> report;
        bool reported;
        std::function<bool(const PaintSettings&)> holds;
    };
    const Case cases[] = {
        {"same spacing", [&] { Q_EMIT ribbon->gridSpacingChanged(GridSpacing::automatic()); }, false,
         [](const PaintSettings& s) { return s.gridSpacing == GridSpacing::automatic(); }},
        {"new spacing", [&] { Q_EMIT ribbon->gridSpacingChanged(GridSpacing::fixed(12)); }, true,
         [](const PaintSettings& s) { return s.gridSpacing == GridSpacing::fixed(12); }},
        {"same unit", [&] { Q_EMIT ruler->unitRequested(LengthUnit::pixels); }, false,
         [](const PaintSettings& s) { return s.rulerUnit == LengthUnit::pixels; }},
        {"new unit", [&] { Q_EMIT ruler->unitRequested(LengthUnit::centimeters); }, true,
         [](const PaintSettings& s) { return s.rulerUnit == LengthUnit::centimeters; }},
        {"collapse", [&] { Q_EMIT ribbon->collapseToggled(); }, true,
         [](const PaintSettings& s) { return s.ribbonCollapsed; }},
        {"current tab", [&] { Q_EMIT ribbon->tabSelected(RibbonTab::home); }, true,
         [](const PaintSettings& s) { return !s.ribbonCollapsed && s.activeRibbonTab == RibbonTab::home; }},
        {"current tab again", [&] { Q_EMIT ribbon->tabSelected(RibbonTab::home); }, true,
         [](const PaintSettings& s) { return s.activeRibbonTab == RibbonTab::home; }},
        {"view tab", [&] { Q_EMIT ribbon->tabSelected(RibbonTab::view); }, true,
         [](const PaintSettings& s) { return s.activeRibbonTab == RibbonTab::view; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy reports(controller.get(), &PaintWindowController::viewSettingsChanged);
        c.report();
        EXPECT_EQ(reports.count(), c.reported ? 1 : 0);
        EXPECT_TRUE(c.holds(controller->settings()));
        if (!reports.isEmpty()) {
            EXPECT_EQ(reports[0][0].value<PaintSettings>(), controller->settings());
        }
        EXPECT_EQ(ribbon->state()->activeTab, controller->settings().activeRibbonTab);
        EXPECT_EQ(ribbon->isCollapsed(), controller->settings().ribbonCollapsed);
    }
    EXPECT_EQ(controller->canvasView()->gridSpacing(), GridSpacing::fixed(12));
    EXPECT_EQ(ruler->unit(), LengthUnit::centimeters);
}

// A click around the canvas samples the screen only with the eyedropper; the canvas's own request always does.
TEST_F(PaintCommandsTest, BackgroundClickSamplesOnlyWithTheEyedropper)
{
    auto* scroll = controller->window()->findChild<qv::paintapp::PaintScrollView*>(QStringLiteral("paint.scrollView"));
    ASSERT_NE(scroll, nullptr);
    QSignalSpy sampled(controller.get(), &PaintWindowController::screenSampleStarted);
    for (const PaintToolKind tool : {PaintToolKind::pencil, PaintToolKind::fill, PaintToolKind::eyedropper}) {
        doc().selectTool(tool);
        Q_EMIT scroll->backgroundClicked(true);
    }
    ASSERT_EQ(sampled.count(), 1);
    EXPECT_TRUE(sampled[0][0].toBool());
    doc().selectTool(PaintToolKind::pencil);
    Q_EMIT controller->canvasView()->screenSampleRequested(false);
    ASSERT_EQ(sampled.count(), 2);
    EXPECT_FALSE(sampled[1][0].toBool());
}

// The pointer's canvas pixel goes out for the status bar and rulers, and none once it leaves the canvas; zoom steps
// of the scroll view zoom around their point.
TEST_F(PaintViewCommandsTest, PointerReportsAndScrollViewZoom)
{
    show(80, 60);
    QList<std::optional<PixelPoint>> points;
    QObject::connect(controller.get(), &PaintWindowController::pointerMoved,
                     [&](std::optional<PixelPoint> p) { points.append(p); });
    qv::paintapp::CanvasView* canvas = controller->canvasView();
    // The pixel's top-left corner at 100 %: the pointer is inside pixel (10, 20).
    QTest::mouseMove(canvas, canvas->canvasFrame().topLeft().toPoint() + QPoint(10, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !points.isEmpty(); }, 2000));
    EXPECT_EQ(points.last(), (PixelPoint{10, 20}));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(canvas, &leave);
    EXPECT_EQ(points.last(), std::nullopt);

    auto* scroll = controller->window()->findChild<qv::paintapp::PaintScrollView*>(QStringLiteral("paint.scrollView"));
    Q_EMIT scroll->zoomStepsRequested(2, QPointF(5, 5));
    EXPECT_EQ(controller->canvasView()->zoom().permille, 4000);
}
