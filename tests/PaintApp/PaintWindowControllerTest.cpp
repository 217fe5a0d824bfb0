#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "PaintApp/BusyTask.h"
#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintPasteboard.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/PaintWindowViews.h"
#include "PaintCore/PaintCommand.h"
#include "PaintText/QtTextRenderer.h"
#include "PaintWindowFixture.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCoreUI/WindowFrames.h"
#include "QvTestPaths.h"
#include "WindowKitX11/SlowServerProxy.h"

using namespace qv::paint;
using namespace std::chrono_literals;
using qv::paintapp::BusyTask;
using qv::paintapp::CanvasView;
using qv::paintapp::PaintDocument;
using qv::paintapp::PaintPasteboard;
using qv::paintapp::PaintQuickAccessBar;
using qv::paintapp::PaintStatusBar;
using qv::paintapp::PaintWindowController;
using qv::paintapp::RibbonView;
using qv::paintapp::RulerView;
using Reply = PaintWindowController::TerminateReply;

namespace {

using qv::test::waitUntil;
using qv::windowkit::test::SlowServerProxy;

using SaveAnswer = qv::paintapp::PaintWindowQuestions::SaveAnswer;

/// Don't Save lets the window go, Cancel keeps it.
QCoro::Task<SaveAnswer> answer(bool allowed)
{
    co_return allowed ? SaveAnswer::dontSave : SaveAnswer::cancel;
}

/// One paint window on a small white image, with the frame store kept apart from other tests.
class PaintWindowTest : public qv::paintapp::test::PaintWindowFixture {
public:
    std::unique_ptr<PaintDocument> document(qint64 width = 40, qint64 height = 30)
    {
        return std::make_unique<PaintDocument>(Canvas(width, height, RGBA::white), 50, renderer);
    }

    PaintWindowController& make(const PaintSettings& settings = {}, std::shared_ptr<PaintPasteboard> pasteboard = {})
    {
        questions->reset();  // each window starts with no answer of the test's
        controller = std::make_unique<PaintWindowController>(document(), settings, std::move(pasteboard), questions);
        return *controller;
    }

    template <class T>
    T* find(const char* name) const
    {
        return controller->window()->findChild<T*>(QString::fromLatin1(name));
    }
    CanvasView* canvas() const { return find<CanvasView>("paint.canvas"); }
    RibbonView* ribbon() const { return find<RibbonView>("paint.ribbon"); }
};

}  // namespace

// The first window is centred at the default size; later windows take the autosaved frame, and a saved frame
// below the minimum grows to it.
TEST_F(PaintWindowTest, FrameIsCentredThenAutosavedAndNeverBelowTheMinimum)
{
    make();
    auto* window = controller->window();
    EXPECT_EQ(window->size(), QSize(1280, 800));
    EXPECT_EQ(window->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), QSize(1280, 800));

    const QRect moved(60, 70, 900, 700);
    window->setGeometry(moved);
    ASSERT_TRUE(
        waitUntil([&] { return qv::WindowFrames::saved(QStringLiteral("PaintWindow")) == window->geometry(); }));
    const QRect saved = *qv::WindowFrames::saved(QStringLiteral("PaintWindow"));
    EXPECT_EQ(saved.size(), moved.size());

    controller.reset();
    make();
    EXPECT_EQ(controller->window()->geometry(), saved);

    controller.reset();
    qv::WindowFrames::save(QStringLiteral("PaintWindow"), QRect(10, 20, 300, 900));
    make();
    EXPECT_EQ(controller->window()->geometry(), QRect(10, 20, 620, 900));
}

// The rulers, their visibility and the canvas follow the settings, whichever of them changed.
TEST_F(PaintWindowTest, ViewSettingsAreWrittenOnlyWhereTheyDiffer)
{
    struct Case {
        const char* name;
        std::function<void(PaintSettings&)> change;
    };
    const Case cases[] = {
        {"unchanged", [](PaintSettings&) {}},
        {"grid lines", [](PaintSettings& s) { s.showsGridLines = true; }},
        {"snapping", [](PaintSettings& s) { s.snapsToGrid = true; }},
        {"spacing", [](PaintSettings& s) { s.gridSpacing = GridSpacing::fixed(12); }},
        {"ruler unit", [](PaintSettings& s) { s.rulerUnit = LengthUnit::inches; }},
        {"rulers shown", [](PaintSettings& s) { s.showsRulers = true; }},
        {"preferences only", [](PaintSettings& s) { s.undoLevels = 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        PaintSettings settings;
        c.change(settings);
        controller->setSettings(settings);
        for (auto* ruler : {find<RulerView>("paint.horizontalRuler"), find<RulerView>("paint.verticalRuler")})
            EXPECT_EQ(ruler->unit(), settings.rulerUnit);
        EXPECT_EQ(canvas()->showsGridLines(), settings.showsGridLines);
        EXPECT_EQ(canvas()->snapsToGrid(), settings.snapsToGrid);
        EXPECT_EQ(canvas()->gridSpacing(), settings.gridSpacing);
        EXPECT_EQ(ribbon()->state()->showsRulers, settings.showsRulers);
        EXPECT_EQ(find<RulerView>("paint.horizontalRuler")->isVisibleTo(controller->window()), settings.showsRulers);
    }
}

// The status bar's strip is 24 points, collapses to nothing when hidden and comes back.
TEST_F(PaintWindowTest, StatusBarStripCollapsesAndReturns)
{
    make();
    auto* window = controller->window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* bar = find<PaintStatusBar>("paint.statusBar");
    auto* area = find<QWidget>("paint.canvasArea");
    auto* content = window->centralWidget();
    const auto strip = [&] {
        content->layout()->activate();
        return content->height() - (area->geometry().bottom() + 1);
    };
    EXPECT_EQ(strip(), 24);
    PaintSettings settings;
    settings.showsStatusBar = false;
    controller->setSettings(settings);
    EXPECT_EQ(strip(), 0);
    EXPECT_FALSE(bar->isVisible());
    settings.showsStatusBar = true;
    controller->setSettings(settings);
    EXPECT_EQ(strip(), 24);
    EXPECT_EQ(bar->height(), 24);
}

// Each row changes one thing and names every field of the pushed state that must follow; the rest stays.
TEST_F(PaintWindowTest, RibbonAndCommandStateFollowDocumentSettingsAndWindow)
{
    struct Case {
        const char* name;
        std::function<void(PaintWindowController&)> change;
        std::function<void(RibbonState&)> expect;
    };
    const Case cases[] = {
        {"pencil sizes",
         [](auto& c) {
             ToolContext t = c.document().context();
             t.pencilSize = 3;
             t.brushSize = 9;
             c.document().setContext(t);
         },
         [](RibbonState& s) { s.thickness = 3; }},
        {"brush sizes",
         [](auto& c) {
             c.document().selectTool(PaintToolKind::brush);
             ToolContext t = c.document().context();
             t.brushSize = 9;
             t.brushTip = BrushTip::square;
             c.document().setContext(t);
         },
         [](RibbonState& s) {
             s.tool = PaintToolKind::brush;
             s.thickness = 9;
             s.tip = BrushTip::square;
             s.brush = BrushKind::brush;
         }},
        {"gallery shape", [](auto& c) { c.document().selectShape(ShapeKind::star5); },
         [](RibbonState& s) {
             s.tool = PaintToolKind::shape;
             s.shape = ShapeKind::star5;
             s.thickness = 1;
             s.tip = BrushTip::round;
         }},
        {"drawing shape", [](auto& c) { c.document().selectTool(PaintToolKind::ellipse); },
         [](RibbonState& s) {
             s.tool = PaintToolKind::ellipse;
             s.shape = ShapeKind::ellipse;
             s.tip = BrushTip::round;
         }},
        {"textured brush", [](auto& c) { c.document().selectBrush(BrushKind::oil); },
         [](RibbonState& s) {
             s.tool = PaintToolKind::texturedBrush;
             s.brush = BrushKind::oil;
             s.tip = BrushTip::round;
         }},
        {"last brush while another tool",
         [](auto& c) {
             c.setLastBrush(BrushKind::marker);
             c.document().selectTool(PaintToolKind::fill);
         },
         [](RibbonState& s) {
             s.tool = PaintToolKind::fill;
             s.brush = BrushKind::marker;
             s.tip = BrushTip::round;
         }},
        {"fill only", [](auto& c) { c.document().setShapeFill(ShapeFill::interiorOnly); },
         [](RibbonState& s) {
             s.outline = false;
             s.fill = true;
         }},
        {"outline and fill", [](auto& c) { c.document().setShapeFill(ShapeFill::filledWithSecondary); },
         [](RibbonState& s) { s.fill = true; }},
        {"colours and textures",
         [](auto& c) {
             c.setColor(RGBA{1, 2, 3, 255}, ColorWell::primary);
             c.setColor(RGBA{4, 5, 6, 255}, ColorWell::secondary);
             ToolContext t = c.document().context();
             t.outlineTexture = ShapeTexture::crayon;
             t.fillTexture = ShapeTexture::marker;
             c.document().setContext(t);
         },
         [](RibbonState& s) {
             s.color1 = RGBA{1, 2, 3, 255};
             s.color2 = RGBA{4, 5, 6, 255};
             s.outlineTexture = ShapeTexture::crayon;
             s.fillTexture = ShapeTexture::marker;
         }},
        {"well and custom colours",
         [](auto& c) {
             c.setActiveWell(ColorWell::secondary);
             CustomPalette palette;
             palette.add(RGBA{9, 9, 9, 255});
             c.setCustomPalette(palette);
         },
         [](RibbonState& s) {
             s.activeWell = ColorWell::secondary;
             s.custom = {RGBA{9, 9, 9, 255}};
         }},
        {"transparent selection", [](auto& c) { c.setTransparentSelection(true); },
         [](RibbonState& s) { s.transparentSelection = true; }},
        {"view settings",
         [](auto& c) {
             PaintSettings p;
             p.showsRulers = true;
             p.showsGridLines = true;
             p.snapsToGrid = true;
             p.gridSpacing = GridSpacing::fixed(20);
             p.showsStatusBar = false;
             p.ribbonCollapsed = true;
             p.activeRibbonTab = RibbonTab::view;
             c.setSettings(p);
         },
         [](RibbonState& s) {
             s.showsRulers = s.showsGridLines = s.snapsToGrid = true;
             s.gridSpacing = GridSpacing::fixed(20);
             s.showsStatusBar = false;
             s.isCollapsed = true;
             s.activeTab = RibbonTab::view;
         }},
        {"selection", [](auto& c) { c.document().selectAll(); },
         [](RibbonState& s) {
             s.tool = PaintToolKind::rectSelect;
             s.command.hasSelection = true;
             s.tip = BrushTip::round;
         }},
        {"undo and redo",
         [](auto& c) {
             c.document().selectAll();
             c.document().deleteSelection();
             c.document().selectTool(PaintToolKind::pencil);
             c.document().performUndo();
         },
         [](RibbonState& s) { s.command.canRedo = true; }},
        {"recent files", [](auto& c) { c.setRecentFiles(qv::RecentFiles({QStringLiteral("/tmp/a.png")})); },
         [](RibbonState& s) { s.command.hasRecentFiles = true; }},
        {"zoom", [](auto& c) { c.canvasView()->setZoom(ZoomLevel{4000}); },
         [](RibbonState& s) { s.command.zoom = ZoomLevel{4000}; }},
        {"busy", [](auto& c) { c.setBusy(true); }, [](RibbonState& s) { s.command.isBusy = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        RibbonState expected = controller->ribbonState();
        c.change(*controller);
        c.expect(expected);
        controller->refreshState();
        EXPECT_EQ(controller->ribbonState(), expected);
        EXPECT_EQ(controller->commandState(), expected.command);
        // The views hold what was pushed.
        EXPECT_EQ(ribbon()->state(), expected);
        auto* quickAccess = find<PaintQuickAccessBar>("paint.quickAccessBar");
        for (PaintCommand command : QuickAccessBar::commands())
            EXPECT_EQ(quickAccess->findChild<QWidget*>(QStringLiteral("paint.quickAccess.") + qv::rawString(command))
                          ->isEnabled(),
                      QuickAccessBar::isEnabled(command, expected.command, std::nullopt));
    }
}

// While busy every command but quit is off, the canvas takes no input, and a drag under way was finished at its
// last point first.
TEST_F(PaintWindowTest, BusyFreezesTheWindowAndFinishesTheGesture)
{
    make();
    auto* view = canvas();
    view->setPressedMouseButtons([] { return Qt::LeftButton; });
    const auto mouse = [view](QEvent::Type type, PixelPoint p) {
        // A canvas pixel is one point at 100 % and a backing scale of 1.
        const QPointF at(double(p.x) + 0.5, double(p.y) + 0.5);
        QMouseEvent e(type, at, view->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    };
    view->adoptBackingScale(1);
    mouse(QEvent::MouseButtonPress, {2, 2});
    mouse(QEvent::MouseMove, {10, 2});
    ASSERT_TRUE(view->gesturePoint().has_value());

    controller->setBusy(true);
    EXPECT_FALSE(view->gesturePoint().has_value());
    EXPECT_EQ(controller->document().undoLabel(), QStringLiteral("Pencil"));
    EXPECT_EQ(controller->document().canvas().pixel(10, 2), RGBA::black);
    EXPECT_TRUE(view->isInputFrozen());
    for (PaintCommand command : qv::allCases<PaintCommand>())
        EXPECT_EQ(isEnabled(command, controller->commandState()), command == PaintCommand::quit)
            << qPrintable(qv::rawString(command));
    EXPECT_TRUE(ribbon()->state()->command.isBusy);

    mouse(QEvent::MouseButtonPress, {20, 20});
    mouse(QEvent::MouseMove, {25, 20});
    mouse(QEvent::MouseButtonRelease, {25, 20});
    EXPECT_EQ(controller->document().canvas().pixel(25, 20), RGBA::white);

    controller->setBusy(false);
    EXPECT_FALSE(view->isInputFrozen());
}

// The window's close request: the rows say what the window holds and what the close does.
TEST_F(PaintWindowTest, CloseProtocol)
{
    enum class Holds { nothing, unsavedWork, busyTask, otherDialog };
    struct Case {
        const char* name;
        Holds holds;
        std::optional<bool> answer;  // the question's answer, when one is asked
        bool closes;
        int questions;
    };
    const Case cases[] = {
        {"clean idle", Holds::nothing, std::nullopt, true, 0},  {"dirty, kept", Holds::unsavedWork, false, false, 1},
        {"dirty, allowed", Holds::unsavedWork, true, true, 1},  {"long operation", Holds::busyTask, false, false, 1},
        {"another dialog", Holds::otherDialog, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        auto* window = controller->window();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        int questions = 0;
        QObject::connect(controller.get(), &PaintWindowController::closeQuestionAsked, [&] { ++questions; });
        this->questions->onSave = [&](QString) { return answer(c.answer.value_or(false)); };
        QSignalSpy closed(controller.get(), &PaintWindowController::closed);
        std::unique_ptr<QDialog> dialog;
        switch (c.holds) {
        case Holds::nothing:
            break;
        case Holds::unsavedWork:
            dirty();
            break;
        case Holds::busyTask:
            dirty();  // what is dropped then is pasted, so closing asks about the changes
            ASSERT_NO_FATAL_FAILURE(beginHeldOperation());
            break;
        case Holds::otherDialog:
            dirty();
            dialog = std::make_unique<QDialog>(window);
            dialog->setObjectName(QStringLiteral("test.sheet"));
            dialog->setWindowModality(Qt::WindowModal);
            dialog->show();
            break;
        }
        window->close();
        if (c.closes)
            EXPECT_TRUE(waitUntil([&] { return !closed.isEmpty(); }));
        else
            QCoreApplication::processEvents();
        EXPECT_EQ(!closed.isEmpty(), c.closes);
        EXPECT_EQ(questions, c.questions);
        if (!c.closes && c.holds != Holds::busyTask) {
            // A question that kept the window open gives it back.
            EXPECT_FALSE(controller->isAskingBeforeClosing());
            EXPECT_FALSE(controller->isBusy());
        }
        dialog.reset();
        if (held)
            ASSERT_NO_FATAL_FAILURE(endHeldOperation());
        controller.reset();
    }
}

TEST_F(PaintWindowTest, AnAllowedCloseIsNeverAskedAgain)
{
    make();
    dirty();
    int questions = 0;
    QObject::connect(controller.get(), &PaintWindowController::closeQuestionAsked, [&] { ++questions; });
    this->questions->onSave = [](QString) { return answer(true); };
    QSignalSpy closed(controller.get(), &PaintWindowController::closed);
    controller->window()->show();
    controller->window()->close();
    ASSERT_TRUE(waitUntil([&] { return !closed.isEmpty(); }));
    EXPECT_EQ(controller->replyToTermination(), Reply::now);
    EXPECT_TRUE(controller->window()->close());
    EXPECT_EQ(questions, 1);
}

// The application's termination reply.
TEST_F(PaintWindowTest, TerminationReply)
{
    struct Case {
        const char* name;
        std::function<void(PaintWindowTest&)> setUp;
        Reply reply;
        bool busyAfter;
    };
    const Case cases[] = {
        {"clean", [](PaintWindowTest&) {}, Reply::now, false},
        {"dirty", [](PaintWindowTest& t) { t.dirty(); }, Reply::later, true},
        {"long operation", [](PaintWindowTest& t) { t.beginHeldOperation(); }, Reply::later, true},
        // An earlier request is still asking about the changes.
        {"a question open",
         [](PaintWindowTest& t) {
             t.dirty();
             EXPECT_EQ(t.controller->replyToTermination(), Reply::later);
         },
         Reply::cancel, true},
        {"a sheet of its own", [](PaintWindowTest& t) { t.controller->setBusy(true); }, Reply::cancel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        c.setUp(*this);
        EXPECT_EQ(controller->replyToTermination(), c.reply);
        EXPECT_EQ(controller->isBusy(), c.busyAfter);
        if (c.reply == Reply::later) {
            EXPECT_TRUE(controller->isAskingBeforeClosing());
        }
        if (held)
            ASSERT_NO_FATAL_FAILURE(endHeldOperation());
    }
}

// A quit request while the progress panel shows is decided by the window.
TEST_F(PaintWindowTest, QuitRequestWithTheProgressPanel)
{
    struct Case {
        const char* name;
        bool questionOpen;
        bool dirty;
        bool answer;
        bool decision;
        bool panelAfter;
    };
    const Case cases[] = {
        {"question open: refused", true, true, true, false, true},
        {"nothing to ask: at once", false, false, false, true, false},
        {"asked, allowed: the operation is given up with its panel", false, true, true, true, false},
        {"asked, kept", false, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        questions->onSave = [&](QString) { return answer(c.answer); };
        QSignalSpy asked(controller.get(), &PaintWindowController::closeQuestionAsked);
        if (c.dirty) {
            dirty();
            ASSERT_NO_FATAL_FAILURE(beginHeldOperation());
        }
        // An earlier request is still asking.
        if (c.questionOpen)
            ASSERT_EQ(controller->replyToTermination(), Reply::later);
        controller->showProgressSheet(QStringLiteral("Opening…"));
        QSignalSpy terminating(controller.get(), &PaintWindowController::terminationRequested);
        std::optional<bool> decided;
        controller->requestQuit([&](bool allowed) { decided = allowed; });
        ASSERT_TRUE(waitUntil([&] { return decided.has_value(); }));
        EXPECT_EQ(*decided, c.decision);
        EXPECT_EQ(controller->isShowingProgress(), c.panelAfter);
        for (const auto& question : asked)
            EXPECT_TRUE(question[0].toBool());
        if (c.decision)
            EXPECT_TRUE(waitUntil([&] { return !terminating.isEmpty(); }));
        else
            EXPECT_TRUE(terminating.isEmpty());
        if (held)
            ASSERT_NO_FATAL_FAILURE(endHeldOperation());
    }
}

// A new document keeps the window's zoom, grid and text options, forgets the disk stamp and drives the views.
TEST_F(PaintWindowTest, AdoptCarriesTheViewOverAndRewires)
{
    PaintSettings settings;
    settings.showsGridLines = true;
    settings.snapsToGrid = true;
    settings.gridSpacing = GridSpacing::fixed(16);
    settings.shapeCorners = CornerStyle::roundedMedium;
    make(settings);
    canvas()->setZoom(ZoomLevel{2000});
    TextOptions text;
    text.fontName = QStringLiteral("DejaVu Serif");
    text.fontSize = 31;
    text.isBold = true;
    controller->document().setTextOptions(text);
    controller->setDiskStamp(qv::FileStamp{{}, 12});
    PaintDocument* old = &controller->document();

    controller->adopt(document(70, 50));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* view = canvas();
    ASSERT_NE(&controller->document(), old);
    EXPECT_EQ(view->document(), &controller->document());
    EXPECT_EQ(view->zoom(), ZoomLevel{2000});
    EXPECT_TRUE(view->showsGridLines());
    EXPECT_TRUE(view->snapsToGrid());
    EXPECT_EQ(view->gridSpacing(), GridSpacing::fixed(16));
    EXPECT_EQ(controller->document().textOptions(), text);
    EXPECT_EQ(controller->document().context().corners, CornerStyle::roundedMedium);
    EXPECT_FALSE(controller->diskStamp().has_value());
    EXPECT_EQ(find<QLabel>("paint.status.size")->text(),
              qv::L::string(QStringLiteral("paint.status.size")).arg(70).arg(50));

    controller->document().selectAll();
    EXPECT_TRUE(ribbon()->state()->command.hasSelection);
}

// Title and edited mark follow the document; the edited mark is announced.
TEST_F(PaintWindowTest, TitleAndEditedMark)
{
    make();
    auto* window = controller->window();
    EXPECT_EQ(window->windowTitle(), qv::L::string(QStringLiteral("paint.untitled")) + QStringLiteral("[*]"));
    QSignalSpy edited(controller.get(), &PaintWindowController::editedChanged);
    dirty();
    EXPECT_TRUE(window->isWindowModified());
    ASSERT_EQ(edited.size(), 1);
    EXPECT_TRUE(edited.front().front().toBool());
    controller->document().setFile(QUrl::fromLocalFile(QStringLiteral("/tmp/holiday.png")), ImageFormat::png);
    controller->document().clearDirty();
    controller->refreshState();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("holiday.png[*]"));
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(edited.size(), 2);
}

// Shift-F10 and the keyboard's context-menu request ask the canvas for its menu; F10 alone does not.
TEST_F(PaintWindowTest, KeyboardOpensTheCanvasContextMenu)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    const Case cases[] = {
        {Qt::Key_F10, Qt::ShiftModifier, true},
        {Qt::Key_F10, Qt::NoModifier, false},
        {Qt::Key_Menu, Qt::NoModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        make();
        // As the user meets it: the menu opens over the active window.
        controller->window()->show();
        controller->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
        QTest::keyClick(controller->window(), c.key, c.modifiers);
        auto* menu = find<QMenu>("paint.contextMenu");
        EXPECT_EQ(menu && menu->isVisible(), c.opens);
        if (menu) {
            // Closed by the user, the menu gives the keyboard back to the window.
            QTest::keyClick(menu, Qt::Key_Escape);
            EXPECT_TRUE(waitUntil([&] { return !find<QMenu>("paint.contextMenu"); }));
        }
        // Hidden while it lives, the window hands the focus back, so no later test inherits an active application.
        controller->window()->hide();
        EXPECT_TRUE(waitUntil([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }));
    }
}

// The clipboard is read on the reader's thread: an image copied by another program enables paste once the window
// becomes active, and an owner that never answers leaves the window responsive with nothing to paste.
class PaintWindowClipboardTest : public PaintWindowTest {
protected:
    void SetUp() override
    {
        PaintWindowTest::SetUp();
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed() && qv::test::onXDisplay());
        ASSERT_TRUE(dir.isValid());
        png = dir.filePath(QStringLiteral("copied.png"));
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(png));
    }

    std::shared_ptr<PaintPasteboard> pasteboard(std::chrono::milliseconds inactivity = 1s,
                                                std::chrono::milliseconds overall = 5s)
    {
        auto options = PaintPasteboard::defaultOptions();
        options.inactivityTimeout = inactivity;
        options.overallTimeout = overall;
        return std::make_shared<PaintPasteboard>(options);
    }

    void stop(QProcess& process)
    {
        process.kill();
        process.waitForFinished(5000);
    }

    QTemporaryDir dir;
    QString png;
};

TEST_F(PaintWindowClipboardTest, AnImageCopiedElsewhereEnablesPasteOnActivation)
{
    const auto board = pasteboard();
    make({}, board);
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }));
    const qint64 before = board->changeCount();
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                 QStringLiteral("image/png"), QStringLiteral("-quiet"), QStringLiteral("-i"), png});
    ASSERT_TRUE(xclip.waitForStarted());
    const bool owned = waitUntil([&] { return board->changeCount() > before; });
    auto* window = controller->window();
    window->show();
    window->activateWindow();
    const bool active = QTest::qWaitForWindowActive(window);
    const bool enabled = waitUntil([&] { return controller->commandState().hasPasteboardImage; });
    stop(xclip);
    ASSERT_TRUE(owned);
    ASSERT_TRUE(active);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(controller->pasteboardSource(), PaintRules::PasteSource::bitmap);
    EXPECT_TRUE(ribbon()->state()->command.hasPasteboardImage);
}

TEST_F(PaintWindowClipboardTest, AnOwnerThatNeverAnswersLeavesNothingToPaste)
{
    const auto board = pasteboard(200ms, 1s);
    make({}, board);
    const qint64 before = board->changeCount();
    QProcess owner;
    owner.start(CLIPOWNER_PATH, {QStringLiteral("--png"), png, QStringLiteral("--hang")});
    ASSERT_TRUE(owner.waitForStarted());
    const bool owned = waitUntil([&] { return board->changeCount() > before; });
    QSignalSpy inspected(controller.get(), &PaintWindowController::pasteboardInspected);
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    board->inspect();
    const bool answered = waitUntil([&] { return !inspected.isEmpty(); });
    stop(owner);
    ASSERT_TRUE(owned);
    EXPECT_TRUE(turned);
    EXPECT_TRUE(answered);
    EXPECT_EQ(controller->pasteboardSource(), PaintRules::PasteSource::none);
    EXPECT_FALSE(controller->commandState().hasPasteboardImage);
}

// An owner that misses the first look (a busy program, or a reader that learnt of the new owner late and dropped
// its look) is looked at again: the change is not taken as seen with nothing in it.
TEST_F(PaintWindowClipboardTest, AnOwnerThatAnswersLateIsLookedAtAgain)
{
    const auto board = pasteboard(200ms, 1s);
    make({}, board);
    const qint64 before = board->changeCount();
    QProcess owner;
    owner.start(CLIPOWNER_PATH, {QStringLiteral("--png"), png, QStringLiteral("--ignore-first"), QStringLiteral("1")});
    ASSERT_TRUE(owner.waitForStarted());
    const bool owned = waitUntil([&] { return board->changeCount() > before; });
    board->inspect();
    const bool enabled = waitUntil([&] { return controller->commandState().hasPasteboardImage; });
    stop(owner);
    ASSERT_TRUE(owned);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(controller->pasteboardSource(), PaintRules::PasteSource::bitmap);
}

// The reader's own connection takes some twenty round trips to set up, up to its bound on a busy server: the window's
// thread goes on meanwhile, and a look asked for then is taken once the server answers.
TEST_F(PaintWindowClipboardTest, AReaderTheServerSetsUpLateHoldsNothingAndLooksOnceItAnswers)
{
    constexpr quint8 kInternAtom = 16;
    SlowServerProxy proxy;
    ASSERT_FALSE(proxy.displayName().isEmpty()) << "no display number free for the proxy";
    QProcess owner;
    owner.start(CLIPOWNER_PATH, {QStringLiteral("--png"), png});
    ASSERT_TRUE(owner.waitForReadyRead(10000)) << "the owner never took the clipboard";

    proxy.holdFrom([](const SlowServerProxy::Request& request) { return request.opcode == kInternAtom; });
    // The server answers once the window's loop turns: a reader set up on the window's thread would first wait out
    // the whole bound, give up, and not be tried again for a while longer than that bound.
    QTimer::singleShot(0, [&] { proxy.release(); });
    auto options = PaintPasteboard::defaultOptions();
    options.displayName = proxy.displayName();
    options.setupTimeout = 5s;
    PaintPasteboard board(options);
    QSignalSpy inspected(&board, &PaintPasteboard::inspected);
    board.inspect();
    const bool looked = waitUntil([&] { return !inspected.isEmpty(); });
    stop(owner);
    ASSERT_TRUE(looked);
    EXPECT_EQ(board.source(), PaintRules::PasteSource::bitmap);
}

// The clipboard's types map to the names the paste rules compare.
TEST(PaintPasteboardTypes, Targets)
{
    EXPECT_EQ(PaintPasteboard::typeNames({"TARGETS", "image/png", "image/tiff"}, false),
              QStringList({QStringLiteral("public.png"), QStringLiteral("public.tiff")}));
    EXPECT_EQ(PaintPasteboard::typeNames({"text/uri-list"}, true), QStringList{QStringLiteral("public.file-url")});
    EXPECT_TRUE(PaintPasteboard::typeNames({"text/uri-list", "image/jpeg", "UTF8_STRING"}, false).isEmpty());
}
