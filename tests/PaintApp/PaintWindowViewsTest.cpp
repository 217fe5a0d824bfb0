#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintQuickAccessBar.h"
#include "PaintApp/PaintScrollView.h"
#include "PaintApp/PaintStatusBar.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/RulerView.h"
#include "PaintText/QtTextRenderer.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCoreUI/WindowFrames.h"
#include "ScriptedPaintQuestions.h"

using namespace qv::paint;
using qv::paintapp::CanvasView;
using qv::paintapp::PaintDocument;
using qv::paintapp::PaintQuickAccessBar;
using qv::paintapp::PaintScrollView;
using qv::paintapp::PaintStatusBar;
using qv::paintapp::PaintWindowController;
using qv::paintapp::RulerView;

namespace {

/// A shown paint window on a small image, for the status bar, scroll view, rulers and quick access bar as the
/// controller wires them.
class PaintWindowViewsTest : public testing::Test {
protected:
    void SetUp() override
    {
        qv::WindowFrames::setStore(frames);
        qv::L::setPreferredLanguage(QStringLiteral("en"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        PaintSettings settings;
        settings.showsRulers = true;
        controller = std::make_unique<PaintWindowController>(
            std::make_unique<PaintDocument>(Canvas(40, 30, RGBA::white), 50, renderer), settings, nullptr,
            std::make_shared<qv::paintapp::test::ScriptedPaintQuestions>());
        controller->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    }
    void TearDown() override
    {
        controller.reset();
        qv::WindowFrames::setStore(nullptr);
        qv::L::setPreferredLanguage(std::nullopt);
        QLocale::setDefault(QLocale::system());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <class T>
    T* find(const char* name) const
    {
        return controller->window()->findChild<T*>(QString::fromLatin1(name));
    }
    CanvasView* canvas() const { return find<CanvasView>("paint.canvas"); }

    qv::painttext::QtTextRenderer renderer;
    std::shared_ptr<qv::InMemoryStore> frames = std::make_shared<qv::InMemoryStore>();
    std::unique_ptr<PaintWindowController> controller;
};

// A typed zoom and a zooming wheel reach the canvas, and the status bar shows what the canvas took.
TEST_F(PaintWindowViewsTest, ZoomRequestsReachTheCanvas)
{
    auto* field = find<QLineEdit>("paint.status.zoomField");
    field->setText(QStringLiteral("400"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(canvas()->zoom(), ZoomLevel{4000});
    EXPECT_EQ(field->text(), QStringLiteral("400 %"));

    // Qt passes only the system's wheel events on from the canvas; a synthesized one goes to the viewport.
    QWidget* viewport = find<PaintScrollView>("paint.scrollView")->viewport();
    const QPointF at(10, 10);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_EQ(canvas()->zoom(), ZoomLevel{2000});
    EXPECT_EQ(field->text(), QStringLiteral("200 %"));
}

// The wheel zooms with the primary modifier of the shortcut policy, besides Control alone and Meta alone.
TEST_F(PaintWindowViewsTest, ShortcutPolicyNamesTheZoomModifier)
{
    QWidget* viewport = find<PaintScrollView>("paint.scrollView")->viewport();
    const auto notch = [&](Qt::KeyboardModifiers modifiers) {
        const QPointF at(10, 10);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        return canvas()->zoom().permille;
    };
    const Qt::KeyboardModifiers shiftAlt = Qt::ShiftModifier | Qt::AltModifier;
    EXPECT_EQ(notch(shiftAlt), 1000);
    qv::ShortcutPolicy policy;
    policy.primary = qv::ModifierCombo{qv::ModifierCombo::shift, qv::ModifierCombo::option};
    controller->setShortcutPolicy(policy);
    EXPECT_EQ(notch(shiftAlt), 2000);
    EXPECT_EQ(notch(Qt::MetaModifier), 4000);
}

// The pointer over the canvas shows in the status bar and as both rulers' markers, and leaves them off the canvas.
TEST_F(PaintWindowViewsTest, PointerReachesStatusBarAndRulers)
{
    auto* view = canvas();
    const double s = view->scale().pointsPerPixel();
    const QPointF at((5 + 0.5) * s, (7 + 0.5) * s);
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_EQ(find<QLabel>("paint.status.position")->text(), QStringLiteral("5, 7 px"));
    EXPECT_EQ(find<RulerView>("paint.horizontalRuler")->cursorPixel(), 5);
    EXPECT_EQ(find<RulerView>("paint.verticalRuler")->cursorPixel(), 7);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    EXPECT_EQ(find<QLabel>("paint.status.position")->text(), QString());
    EXPECT_FALSE(find<RulerView>("paint.horizontalRuler")->cursorPixel().has_value());
}

// A unit picked on a ruler becomes the setting and reaches both rulers; the unit in force reports nothing.
TEST_F(PaintWindowViewsTest, RulerUnitPickBecomesTheSetting)
{
    QSignalSpy reported(controller.get(), &PaintWindowController::viewSettingsChanged);
    auto* vertical = find<RulerView>("paint.verticalRuler");
    for (const char* pick : {"centimeters", "centimeters"}) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 30), vertical->mapToGlobal(QPoint(5, 30)));
        QApplication::sendEvent(vertical, &event);
        auto* menu = vertical->findChild<QMenu*>(QStringLiteral("paint.ruler.unitMenu"));
        ASSERT_NE(menu, nullptr);
        menu->findChild<QAction*>(QStringLiteral("paint.ruler.unit.") + QString::fromLatin1(pick))->trigger();
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(reported.size(), 1);
    EXPECT_EQ(controller->settings().rulerUnit, LengthUnit::centimeters);
    EXPECT_EQ(find<RulerView>("paint.horizontalRuler")->unit(), LengthUnit::centimeters);
    EXPECT_EQ(vertical->unit(), LengthUnit::centimeters);
}

// The quick access bar leads the menu bar, the row nearest the title bar, and its clicks run commands.
TEST_F(PaintWindowViewsTest, QuickAccessBarLeadsTheMenuBar)
{
    auto* bar = find<PaintQuickAccessBar>("paint.quickAccessBar");
    ASSERT_NE(bar, nullptr);
    auto* menuBar = find<QMenuBar>("paint.menuBar");
    // Beside the menu bar, not inside it, where assistive tools would not find its buttons.
    EXPECT_EQ(bar->parentWidget(), menuBar->parentWidget());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_LE(bar->geometry().right(), menuBar->geometry().left());
    EXPECT_GE(bar->geometry().top(), menuBar->geometry().top());
    EXPECT_LE(bar->geometry().bottom(), menuBar->geometry().bottom());
    controller->document().selectTool(PaintToolKind::pencil);
    controller->document().mouseDown({1, 1}, false, 1);
    controller->document().mouseUp({1, 1});
    auto* undo = bar->findChild<QWidget*>(QStringLiteral("paint.quickAccess.undo"));
    ASSERT_TRUE(undo->isEnabled());
    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_EQ(controller->document().canvas().pixel(1, 1), RGBA::white);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(bar->findChild<QWidget*>(QStringLiteral("paint.quickAccess.redo"))->isEnabled());
}

}  // namespace
