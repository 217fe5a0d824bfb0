#include <functional>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleUI/AlertLine.h"
#include "QuorvelleUI/PaneControls.h"

namespace qv::ui {
namespace {

/// One notch of the wheel towards the user over the middle of `control`; whether the control took it.
bool turnWheel(QWidget& control)
{
    const QPointF at = QRectF(control.rect()).center();
    QWheelEvent wheel(at, control.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    wheel.setAccepted(false);
    QCoreApplication::sendEvent(&control, &wheel);
    return wheel.isAccepted();
}

// An alert line is an alert to assistive tools, named by what it says: it tells each text it shows as the suite's
// alert boxes do, when it appears and when its text changes while it shows; hidden or saying again what it says,
// it tells nothing.
TEST(PaneControlsTest, AnAlertLineIsAnnouncedEachTimeItShowsAText)
{
    const test::LogCapture platformNotes;  // the offscreen platform cannot pass size hints on
    QWidget page;
    AlertLine* line = PaneControls::alertLine(QStringLiteral("pane.alert"), &page);
    ASSERT_NE(line, nullptr);
    QSignalSpy told(line, &AlertLine::announced);
    EXPECT_EQ(line->objectName(), QStringLiteral("pane.alert"));
    page.show();
    EXPECT_FALSE(line->isVisible()) << "nothing to say yet";
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(line);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::AlertMessage);

    const struct {
        const char* what;
        QString text;
        bool shown;
        qsizetype announcements;
    } steps[] = {
        {"appears", QStringLiteral("Alt+Tab is kept by another program"), true, 1},
        {"says it again", QStringLiteral("Alt+Tab is kept by another program"), true, 1},
        {"says more while it shows", QStringLiteral("Alt+Tab and Cmd+Tab are kept"), true, 2},
        {"has nothing to say", QString(), false, 2},
        {"appears again saying the same", QStringLiteral("Alt+Tab and Cmd+Tab are kept"), true, 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        line->say(step.text);
        EXPECT_EQ(line->isVisible(), step.shown);
        EXPECT_EQ(told.size(), step.announcements);
        if (step.shown) {
            ASSERT_FALSE(told.isEmpty());
            EXPECT_EQ(told.last().at(0).toString(), step.text);
            EXPECT_EQ(accessible->text(QAccessible::Name), step.text);
        }
        EXPECT_EQ(line->text(), step.text);
    }
}

// Whatever changes the switch's state (a click, the space bar, an assistive tool's toggle action, code) reaches the
// pane, once, with the new state; the state it is built with and the stored state a pane shows through `showState`
// do not.
TEST(PaneControlsTest, ASwitchTellsEveryChangeOfItsStateButTheStoredOneShown)
{
    const test::LogCapture platformNotes;  // the offscreen platform cannot pass size hints on
    QWidget page;
    QList<bool> told;
    QCheckBox* box = PaneControls::toggle(
        QStringLiteral("pane.switch"), QStringLiteral("Switch"), true, [&](bool on) { told.append(on); }, &page);
    page.show();
    EXPECT_TRUE(told.isEmpty()) << "the state it was built with";
    const auto accessibleAction = [box](const QString& action) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(action));
        accessible->actionInterface()->doAction(action);
    };
    const struct {
        const char* how;
        std::function<void()> act;
    } ways[] = {
        {"a click", [box] { box->click(); }},
        {"the space bar", [box] { QTest::keyClick(box, Qt::Key_Space); }},
        {"the accessibility toggle action", [&] { accessibleAction(QAccessibleActionInterface::toggleAction()); }},
        {"code", [box] { box->setChecked(!box->isChecked()); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        const bool was = box->isChecked();
        told.clear();
        way.act();
        EXPECT_EQ(box->isChecked(), !was);
        EXPECT_EQ(told, QList<bool>{!was});
    }
    for (const bool shown : {!box->isChecked(), box->isChecked()}) {
        told.clear();
        PaneControls::showState(*box, shown);
        EXPECT_EQ(box->isChecked(), shown);
        EXPECT_TRUE(told.isEmpty()) << "a shown stored state went back to the store";
    }
    box->click();
    EXPECT_EQ(told.size(), 1) << "a switch shown a state still tells the next change";
}

// A picker, a spin box and a slider leave the wheel to the page around them until they have the focus, which the
// wheel itself does not give; with the focus they take it.
TEST(PaneControlsTest, AControlTakesTheWheelOnlyWithTheFocus)
{
    const test::LogCapture platformNotes;
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    int chosen = 0;
    QComboBox* picker = PaneControls::picker(
        QStringLiteral("pane.picker"), QStringLiteral("Picker"),
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 1, [&](int) { ++chosen; }, &page);
    auto* spin = new QSpinBox(&page);
    spin->setRange(0, 10);
    spin->setValue(5);
    PaneControls::wheelOnlyWithFocus(*spin);
    auto* slider = new QSlider(Qt::Horizontal, &page);
    slider->setRange(0, 10);
    slider->setValue(5);
    PaneControls::wheelOnlyWithFocus(*slider);
    auto* other = new QSpinBox(&page);  // a field that takes focus, so that none of the three keeps it
    for (QWidget* control : {static_cast<QWidget*>(picker), static_cast<QWidget*>(spin), static_cast<QWidget*>(slider),
                             static_cast<QWidget*>(other)})
        layout->addWidget(control);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));

    const struct {
        const char* what;
        QWidget* control;
        std::function<int()> value;
    } controls[] = {
        {"picker", picker, [picker] { return picker->currentIndex(); }},
        {"spin box", spin, [spin] { return spin->value(); }},
        {"slider", slider, [slider] { return slider->value(); }},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.what);
        other->setFocus();
        const int before = c.value();
        EXPECT_NE(c.control->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << "the wheel would give it the focus";
        EXPECT_FALSE(turnWheel(*c.control)) << "taken without the focus";
        EXPECT_EQ(c.value(), before);
        c.control->setFocus();
        ASSERT_TRUE(c.control->hasFocus());
        EXPECT_TRUE(turnWheel(*c.control));
        EXPECT_NE(c.value(), before);
    }
    EXPECT_EQ(chosen, 1) << "only the focused turn chose";
}

}  // namespace
}  // namespace qv::ui
