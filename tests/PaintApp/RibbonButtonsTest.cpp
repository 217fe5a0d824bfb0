#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "Common/PaintCounter.h"
#include "PaintApp/PaintGlyph.h"
#include "QuorvelleUI/RibbonFlatButton.h"
#include "PaintApp/RibbonGroupView.h"
#include "PaintApp/RibbonSplitButton.h"

using namespace qv::paint;
using qv::paintapp::PaintGlyph;
using qv::ui::RibbonFlatButton;
using qv::paintapp::RibbonGroupView;
using qv::paintapp::RibbonSplitButton;

namespace {

using Size = RibbonSplitButton::Size;

using qv::test::PaintCounter;

std::unique_ptr<RibbonSplitButton> makeButton(Size size, bool hasMenu, bool menuOnly = false)
{
    const qreal glyphSize = size == Size::large ? 24 : 16;
    auto button = std::make_unique<RibbonSplitButton>(
        QStringLiteral("Paste"), PaintGlyph::image(PaintCommand::paste, glyphSize), size, hasMenu, menuOnly);
    button->setObjectName(QStringLiteral("paste"));
    return button;
}

const bool menusInSignals = [] {
    qRegisterMetaType<QMenu*>();
    return true;
}();

// Closes whatever menu a click opened, so the next test starts without a popup.
void closePopups()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QCoreApplication::processEvents();
}

}  // namespace

TEST(RibbonButtonsTest, LargeWidthRoundsTheTitleUpAndKeepsAMinimum)
{
    const QFont font = RibbonSplitButton::titleFont();
    const QFontMetricsF metrics(font);
    EXPECT_EQ(RibbonSplitButton::largeWidth(QStringLiteral("A"), font), 56);
    EXPECT_EQ(RibbonSplitButton::largeWidth(QString(), font), 56);
    const QString longTitle = QStringLiteral("A rather long ribbon title");
    const qreal width = metrics.horizontalAdvance(longTitle);
    ASSERT_GT(width, 44);
    EXPECT_EQ(RibbonSplitButton::largeWidth(longTitle, font), int(std::ceil(width)) + 12);
}

TEST(RibbonButtonsTest, HeightsWithAndWithoutAMenu)
{
    struct Case {
        Size size;
        bool hasMenu;
        int height;
        int mainHeight;
        bool arrowShown;
    };
    for (const Case& c : {Case{Size::large, true, 64, 50, true}, Case{Size::large, false, 64, 64, false},
                          Case{Size::small, true, 22, 22, true}, Case{Size::small, false, 22, 22, false}}) {
        auto button = makeButton(c.size, c.hasMenu);
        button->show();
        QCoreApplication::processEvents();
        auto* main = button->mainButton();
        auto* arrow = button->arrowButton();
        EXPECT_EQ(button->height(), c.height);
        EXPECT_EQ(main->height(), c.mainHeight);
        EXPECT_EQ(main->pos(), QPoint(0, 0));
        EXPECT_EQ(arrow->isVisible(), c.arrowShown);
        if (!c.arrowShown) {
            EXPECT_EQ(button->width(), main->width());
            continue;
        }
        EXPECT_FALSE(arrow->accessibleName().isEmpty());
        if (c.size == Size::large) {
            // A 14-point strip across the full width under the main part.
            EXPECT_EQ(arrow->geometry(), QRect(0, 50, button->width(), 14));
            EXPECT_EQ(main->width(), RibbonSplitButton::largeWidth(QStringLiteral("Paste"), main->font()));
        } else {
            EXPECT_EQ(arrow->geometry(), QRect(main->width(), 0, 14, 22));
            EXPECT_EQ(button->width(), main->width() + 14);
        }
    }
}

TEST(RibbonButtonsTest, OnStateFollowsSelectionOnlyAndClicksReport)
{
    for (bool selected : {true, false}) {
        auto button = makeButton(Size::large, false);
        button->show();
        button->setSelected(selected);
        QSignalSpy primary(button.get(), &RibbonSplitButton::primaryTriggered);
        QTest::mouseClick(button->mainButton(), Qt::LeftButton);
        EXPECT_EQ(primary.count(), 1);
        EXPECT_EQ(button->mainButton()->isOn(), selected) << selected;
        QTest::mouseClick(button->mainButton(), Qt::LeftButton);
        EXPECT_EQ(button->mainButton()->isOn(), selected) << selected;
    }
}

TEST(RibbonButtonsTest, MenusAreMadeAtEachOpeningUnderTheMainPart)
{
    struct Case {
        bool menuOnly;
        bool clickArrow;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        auto button = makeButton(Size::small, true, c.menuOnly);
        button->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(button.get()));
        int made = 0;
        button->setMenuFactory([&made] {
            ++made;
            auto menu = std::make_unique<QMenu>();
            menu->addAction(QStringLiteral("Item"));
            return menu;
        });
        QSignalSpy primary(button.get(), &RibbonSplitButton::primaryTriggered);
        QSignalSpy shown(button.get(), &RibbonSplitButton::menuShown);
        QWidget* target = c.clickArrow ? static_cast<QWidget*>(button->arrowButton()) : button->mainButton();
        for (int opening = 1; opening <= 2; ++opening) {
            QTest::mouseClick(target, Qt::LeftButton);
            EXPECT_EQ(made, opening);
            ASSERT_EQ(shown.count(), opening);
            auto* menu = shown.last().at(0).value<QMenu*>();
            ASSERT_NE(menu, nullptr);
            const QPoint expected = button->mainButton()->mapToGlobal(QPoint(0, button->mainButton()->height() + 2));
            EXPECT_EQ(menu->pos(), expected);
            closePopups();
        }
        EXPECT_EQ(primary.count(), 0);
    }
}

TEST(RibbonButtonsTest, ArrowWithoutAFactoryDoesNothing)
{
    auto button = makeButton(Size::large, true);
    button->show();
    QSignalSpy primary(button.get(), &RibbonSplitButton::primaryTriggered);
    QSignalSpy shown(button.get(), &RibbonSplitButton::menuShown);
    QTest::mouseClick(button->arrowButton(), Qt::LeftButton);
    EXPECT_EQ(primary.count(), 0);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(RibbonButtonsTest, SmallButtonsStackInColumnsOfThree)
{
    struct Case {
        int views;
        QList<int> columns;
    };
    for (const Case& c : {Case{7, {3, 3, 1}}, Case{3, {3}}, Case{5, {3, 2}}, Case{0, {}}}) {
        RibbonGroupView group(QStringLiteral("Image"));
        QList<QWidget*> views;
        for (int i = 0; i < c.views; ++i) {
            auto* view = new QLabel(QString::number(i));
            views.append(view);
        }
        group.addSmallButtons(views);
        QList<int> columns;
        QList<QWidget*> order;
        for (int i = 0; i < group.content()->count(); ++i) {
            QWidget* column = group.content()->itemAt(i)->widget();
            ASSERT_NE(column, nullptr);
            auto* stack = qobject_cast<QBoxLayout*>(column->layout());
            ASSERT_NE(stack, nullptr);
            EXPECT_EQ(stack->direction(), QBoxLayout::TopToBottom);
            columns.append(stack->count());
            for (int j = 0; j < stack->count(); ++j)
                order.append(stack->itemAt(j)->widget());
        }
        EXPECT_EQ(columns, c.columns) << c.views;
        EXPECT_EQ(order, views);
    }
}

TEST(RibbonButtonsTest, GroupBoxMetrics)
{
    RibbonGroupView group(QStringLiteral("Clipboard"));
    auto button = makeButton(Size::large, true).release();
    group.content()->addWidget(button);
    group.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(group.height(), 92);
    EXPECT_EQ(group.contentWidget()->geometry(), QRect(4, 2, button->width(), 74));
    EXPECT_EQ(group.label()->geometry().top(), 76);
    EXPECT_EQ(group.label()->height(), 14);
    EXPECT_EQ(group.width(), button->width() + 8);
    EXPECT_EQ(group.label()->text(), QStringLiteral("Clipboard"));
}

TEST(RibbonButtonsTest, SettingTheCurrentStateDoesNotRedraw)
{
    RibbonFlatButton button(RibbonFlatButton::Kind::pushOnOff);
    button.setObjectName(QStringLiteral("flat"));
    button.setIcon(PaintGlyph::image(ShapeKind::heart, 16).icon());
    // Hover and the window manager's activation repaint the button too: keep it away from the pointer, and let the
    // activation come before counting.
    const QPoint pointer = QCursor::pos();
    button.move(pointer.x() > 300 ? 0 : 400, pointer.y() > 300 ? 0 : 400);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    (void)QTest::qWaitForWindowActive(&button);
    QCoreApplication::processEvents();
    PaintCounter counter;
    button.installEventFilter(&counter);
    for (bool on : {false, true, true, false, false}) {
        const bool changes = button.isOn() != on;
        counter.paints = 0;
        button.setOn(on);
        QCoreApplication::processEvents();
        EXPECT_EQ(button.isOn(), on);
        if (changes)
            EXPECT_GE(counter.paints, 1) << on;
        else
            EXPECT_EQ(counter.paints, 0) << on;
    }
}
