#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "Common/WaitUntil.h"

#include <chrono>

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleHints>
#include <QTest>
#include <QToolButton>

#include "PaintApp/RibbonColorsView.h"
#include "PaintApp/RibbonGroupView.h"
#include "PaintApp/RibbonScrollArrow.h"
#include "PaintApp/RibbonShapesGallery.h"
#include "PaintApp/RibbonSplitButton.h"
#include "PaintApp/RibbonStepper.h"
#include "PaintApp/RibbonThicknessSlider.h"
#include "PaintApp/RibbonView.h"
#include "PaintCore/RibbonLayout.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/RibbonFlatButton.h"

using namespace qv::paint;
using namespace std::chrono_literals;
using qv::paintapp::RibbonGroupView;
using qv::paintapp::RibbonScrollArrow;
using qv::paintapp::RibbonSplitButton;
using qv::paintapp::RibbonStepper;
using qv::paintapp::RibbonThicknessSlider;
using qv::paintapp::RibbonView;
using qv::ui::RibbonFlatButton;
using Entries = QList<std::optional<PaintCommand>>;

namespace {

struct Clock {
    qv::SteadyClock::time_point now{};
    qv::SteadyNow function()
    {
        return [this] { return now; };
    }
};

RibbonState stateOn(RibbonTab tab, bool collapsed = false)
{
    RibbonState state;
    state.activeTab = tab;
    state.isCollapsed = collapsed;
    return state;
}

QList<RibbonGroupView*> groupsOf(const RibbonView& ribbon)
{
    QList<RibbonGroupView*> groups;
    for (QWidget* item : ribbon.bodyItems())
        if (auto* group = qobject_cast<RibbonGroupView*>(item))
            groups.append(group);
    return groups;
}

int separatorsOf(const RibbonView& ribbon)
{
    int count = 0;
    for (QWidget* item : ribbon.bodyItems())
        count += item->objectName() == QStringLiteral("ribbon.separator") ? 1 : 0;
    return count;
}

// The object names of a group's small-control columns, column by column.
QList<QStringList> columnsOf(RibbonGroupView* group)
{
    QList<QStringList> columns;
    for (int i = 0; i < group->content()->count(); ++i) {
        QWidget* item = group->content()->itemAt(i)->widget();
        if (!item || item->objectName() != QStringLiteral("column"))
            continue;
        QStringList names;
        for (int j = 0; j < item->layout()->count(); ++j)
            names.append(item->layout()->itemAt(j)->widget()->objectName());
        columns.append(names);
    }
    return columns;
}

RibbonGroupView* groupNamed(const RibbonView& ribbon, const QString& name)
{
    for (RibbonGroupView* group : groupsOf(ribbon))
        if (group->objectName() == QStringLiteral("ribbon.group.") + name)
            return group;
    return nullptr;
}

QStringList dataOf(const QMenu& menu)
{
    QStringList data;
    for (QAction* action : menu.actions())
        data.append(action->isSeparator() ? QStringLiteral("-") : action->data().toString());
    return data;
}

QStringList checkedOf(const QMenu& menu)
{
    QStringList checked;
    for (QAction* action : menu.actions())
        if (action->isChecked())
            checked.append(action->data().isValid() ? action->data().toString() : action->text());
    return checked;
}

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

// A double click as the window system delivers it: press and release, then the double-click press.
void doubleClick(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
    QTest::mouseDClick(widget, Qt::LeftButton);
    QTest::mouseRelease(widget, Qt::LeftButton);
}

void closeMenus()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QCoreApplication::processEvents();
}

class RibbonViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qRegisterMetaType<QMenu*>();
        qv::L::setPreferredLanguage(QStringLiteral("en"));
        ribbon = std::make_unique<RibbonView>(clock.function());
        ribbon->resize(1200, RibbonView::expandedHeight);
        ribbon->show();
    }
    void TearDown() override
    {
        closeMenus();
        ribbon.reset();
        qv::L::setPreferredLanguage(std::nullopt);
    }

    Clock clock;
    std::unique_ptr<RibbonView> ribbon;
};

}  // namespace

TEST_F(RibbonViewTest, BeforeTheFirstPush)
{
    EXPECT_EQ(ribbon->height(), 118);
    EXPECT_FALSE(ribbon->isCollapsed());
    EXPECT_EQ(ribbon->stripSelection(), RibbonTab::home);
    EXPECT_TRUE(ribbon->bodyItems().isEmpty());
    EXPECT_FALSE(ribbon->builtTab());
    for (QWidget* control :
         {static_cast<QWidget*>(ribbon->tabButton(RibbonTab::file)), static_cast<QWidget*>(ribbon->collapseButton())}) {
        EXPECT_FALSE(control->objectName().isEmpty());
        EXPECT_FALSE(control->accessibleName().isEmpty());
    }
}

TEST_F(RibbonViewTest, GroupsAndSeparatorsPerTab)
{
    struct Case {
        RibbonTab tab;
        int groups;
        int separators;
    };
    for (const Case& c : {Case{RibbonTab::home, 7, 6}, Case{RibbonTab::view, 3, 2}, Case{RibbonTab::file, 0, 0},
                          Case{RibbonTab::home, 7, 6}}) {
        ribbon->apply(stateOn(c.tab));
        QCoreApplication::processEvents();
        EXPECT_EQ(ribbon->builtTab(), c.tab);
        EXPECT_EQ(groupsOf(*ribbon).size(), c.groups) << qv::rawString(c.tab).toStdString();
        EXPECT_EQ(separatorsOf(*ribbon), c.separators) << qv::rawString(c.tab).toStdString();
        EXPECT_EQ(ribbon->bodyScroll()->horizontalScrollBar()->value(), 0);
    }
    const QList<RibbonGroup> home = RibbonLayout::groups(RibbonTab::home);
    const QList<RibbonGroupView*> built = groupsOf(*ribbon);
    for (int i = 0; i < built.size(); ++i)
        EXPECT_EQ(built[i]->label()->text(), qv::L::string(home[i].titleKey));
}

TEST_F(RibbonViewTest, SmallControlsShareColumns)
{
    ribbon->apply(stateOn(RibbonTab::home));
    RibbonGroupView* image = groupNamed(*ribbon, QStringLiteral("image"));
    ASSERT_NE(image, nullptr);
    // The large select button first, then crop, resize and the rotate menu in one column.
    EXPECT_EQ(image->content()->itemAt(0)->widget(), ribbon->commandButton(PaintCommand::selectRectangle));
    EXPECT_EQ(columnsOf(image),
              QList<QStringList>({{QStringLiteral("ribbon.command.crop"), QStringLiteral("ribbon.command.resize"),
                                   QStringLiteral("ribbon.menu.rotate")}}));
    EXPECT_EQ(ribbon->commandButton(PaintCommand::selectRectangle)->mainButton()->text(),
              qv::L::string(QStringLiteral("paint.command.select")));
    EXPECT_EQ(columnsOf(groupNamed(*ribbon, QStringLiteral("clipboard"))),
              QList<QStringList>({{QStringLiteral("ribbon.command.cut"), QStringLiteral("ribbon.command.copy")}}));
    EXPECT_EQ(columnsOf(groupNamed(*ribbon, QStringLiteral("shapes"))),
              QList<QStringList>({{QStringLiteral("ribbon.outline"), QStringLiteral("ribbon.fill")}}));

    ribbon->apply(stateOn(RibbonTab::view));
    EXPECT_EQ(columnsOf(groupNamed(*ribbon, QStringLiteral("showHide"))),
              QList<QStringList>({{QStringLiteral("ribbon.toggle.rulers"), QStringLiteral("ribbon.toggle.gridLines"),
                                   QStringLiteral("ribbon.toggle.gridSnap")},
                                  {QStringLiteral("ribbon.toggle.statusBar"), QStringLiteral("ribbon.gridSpacing")}}));
    for (PaintCommand large : {PaintCommand::zoomIn, PaintCommand::zoomOut, PaintCommand::zoomNormal,
                               PaintCommand::zoomFit, PaintCommand::fullScreen}) {
        ASSERT_NE(ribbon->commandButton(large), nullptr);
        EXPECT_EQ(ribbon->commandButton(large)->size(), RibbonSplitButton::Size::large);
    }
}

TEST_F(RibbonViewTest, PushesAreSkippedWhenEqualAndCollapseOnlyOnChange)
{
    RibbonState state = stateOn(RibbonTab::view, true);
    state.showsRulers = true;
    ribbon->apply(state);
    EXPECT_EQ(ribbon->height(), 26);
    EXPECT_TRUE(ribbon->bodyScroll()->isHidden());
    EXPECT_EQ(ribbon->collapseButton()->accessibleName(), qv::L::string(QStringLiteral("paint.ribbon.expand")));

    // An equal push changes nothing, not even a control a click has left in another state.
    QCheckBox* rulers = ribbon->toggleButton(PaintCommand::rulers);
    ASSERT_NE(rulers, nullptr);
    EXPECT_TRUE(rulers->isChecked());
    rulers->setChecked(false);
    ribbon->apply(state);
    EXPECT_FALSE(rulers->isChecked());
    state.showsGridLines = true;
    ribbon->apply(state);
    EXPECT_TRUE(rulers->isChecked());
    EXPECT_TRUE(ribbon->toggleButton(PaintCommand::gridLines)->isChecked());

    state.isCollapsed = false;
    ribbon->apply(state);
    EXPECT_EQ(ribbon->height(), 118);
    EXPECT_FALSE(ribbon->bodyScroll()->isHidden());
    EXPECT_EQ(ribbon->collapseButton()->accessibleName(), qv::L::string(QStringLiteral("paint.ribbon.collapse")));
}

TEST_F(RibbonViewTest, BusyDisablesEverythingButWhatTheCommandsAllow)
{
    RibbonState state = stateOn(RibbonTab::home);
    state.command.isBusy = true;
    state.command.canUndo = true;
    ribbon->apply(state);
    ASSERT_NE(ribbon->commandButton(PaintCommand::paste), nullptr);
    EXPECT_FALSE(ribbon->commandButton(PaintCommand::paste)->mainButton()->isEnabled());
    EXPECT_FALSE(ribbon->commandButton(PaintCommand::paste)->arrowButton()->isEnabled());
    EXPECT_FALSE(ribbon->commandButton(PaintCommand::crop)->mainButton()->isEnabled());
    for (RibbonSplitButton* button : ribbon->menuButtons())
        EXPECT_FALSE(button->mainButton()->isEnabled()) << button->objectName().toStdString();
    EXPECT_FALSE(ribbon->toolButton(PaintToolKind::pencil)->isEnabled());
    EXPECT_FALSE(ribbon->brushesButton()->mainButton()->isEnabled());
    EXPECT_FALSE(ribbon->shapesGallery()->isGalleryEnabled());
    EXPECT_FALSE(ribbon->colorsView()->isGroupEnabled());

    state.command.isBusy = false;
    ribbon->apply(state);
    EXPECT_TRUE(ribbon->commandButton(PaintCommand::crop)->mainButton()->isEnabled()
                == isEnabled(PaintCommand::crop, state.command));
    EXPECT_TRUE(ribbon->toolButton(PaintToolKind::pencil)->isEnabled());
    EXPECT_TRUE(ribbon->colorsView()->isGroupEnabled());

    state.activeTab = RibbonTab::view;
    state.command.isBusy = true;
    ribbon->apply(state);
    EXPECT_FALSE(ribbon->gridSpacingControl()->isEnabled());
    EXPECT_FALSE(ribbon->toggleButton(PaintCommand::rulers)->isEnabled());
    EXPECT_FALSE(ribbon->commandButton(PaintCommand::zoomIn)->mainButton()->isEnabled());
}

TEST_F(RibbonViewTest, ControlsShowThePushAgainAfterAClick)
{
    RibbonState state = stateOn(RibbonTab::home);
    state.tool = PaintToolKind::rectSelect;
    state.brush = BrushKind::oil;
    state.shape = ShapeKind::heart;
    ribbon->apply(state);
    EXPECT_TRUE(ribbon->toolButton(PaintToolKind::pencil) && !ribbon->toolButton(PaintToolKind::pencil)->isOn());
    EXPECT_TRUE(ribbon->commandButton(PaintCommand::selectRectangle)->isSelected());
    EXPECT_FALSE(ribbon->brushesButton()->isSelected());
    EXPECT_TRUE(ribbon->shapesGallery()->grid()->button(ShapeKind::heart)->isOn());

    QSignalSpy tools(ribbon.get(), &RibbonView::toolSelected);
    click(ribbon->toolButton(PaintToolKind::eraser));
    ASSERT_EQ(tools.count(), 1);
    EXPECT_EQ(tools[0][0].value<PaintToolKind>(), PaintToolKind::eraser);
    EXPECT_FALSE(ribbon->toolButton(PaintToolKind::eraser)->isOn());

    state.tool = PaintToolKind::eraser;
    ribbon->apply(state);
    EXPECT_TRUE(ribbon->toolButton(PaintToolKind::eraser)->isOn());
    EXPECT_FALSE(ribbon->commandButton(PaintCommand::selectRectangle)->isSelected());

    state.tool = PaintToolKind::airbrush;
    ribbon->apply(state);
    EXPECT_TRUE(ribbon->brushesButton()->isSelected());

    state.activeTab = RibbonTab::view;
    ribbon->apply(state);
    QSignalSpy commands(ribbon.get(), &RibbonView::commandTriggered);
    QCheckBox* rulers = ribbon->toggleButton(PaintCommand::rulers);
    // On the box itself: the control may be wider than its box and title.
    QTest::mouseClick(rulers, Qt::LeftButton, {}, QPoint(6, rulers->height() / 2));
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands[0][0].value<PaintCommand>(), PaintCommand::rulers);
    EXPECT_FALSE(rulers->isChecked());
    state.showsRulers = true;
    ribbon->apply(state);
    EXPECT_TRUE(rulers->isChecked());
    click(ribbon->commandButton(PaintCommand::zoomIn)->mainButton());
    ASSERT_EQ(commands.count(), 2);
    EXPECT_EQ(commands[1][0].value<PaintCommand>(), PaintCommand::zoomIn);
}

TEST_F(RibbonViewTest, TabClicksOnTheExpandedRibbon)
{
    ribbon->apply(stateOn(RibbonTab::home));
    QSignalSpy selected(ribbon.get(), &RibbonView::tabSelected);
    QSignalSpy collapse(ribbon.get(), &RibbonView::collapseToggled);
    click(ribbon->tabButton(RibbonTab::view));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].value<RibbonTab>(), RibbonTab::view);
    // Until the owner pushes, the strip shows the clicked tab and the body the old one.
    EXPECT_EQ(ribbon->builtTab(), RibbonTab::home);
    ribbon->apply(stateOn(RibbonTab::view));
    click(ribbon->tabButton(RibbonTab::view));
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(collapse.count(), 0);
    doubleClick(ribbon->tabButton(RibbonTab::view));
    EXPECT_EQ(collapse.count(), 1);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_FALSE(ribbon->peek());
}

TEST_F(RibbonViewTest, PeeksWhileCollapsed)
{
    ribbon->apply(stateOn(RibbonTab::home, true));
    QSignalSpy selected(ribbon.get(), &RibbonView::tabSelected);
    QSignalSpy collapse(ribbon.get(), &RibbonView::collapseToggled);

    click(ribbon->tabButton(RibbonTab::home));
    ASSERT_TRUE(ribbon->peek());
    EXPECT_TRUE(ribbon->peek()->isVisible());
    EXPECT_EQ(ribbon->peekTab(), RibbonTab::home);
    EXPECT_EQ(ribbon->builtTab(), RibbonTab::home);
    EXPECT_EQ(ribbon->peek()->height(), 92);
    EXPECT_EQ(ribbon->peek()->pos(), ribbon->tabStrip()->mapToGlobal(QPoint(0, ribbon->tabStrip()->height())));
    // The peek's controls carry the pushed state.
    EXPECT_TRUE(ribbon->toolButton(PaintToolKind::pencil)->isOn());

    click(ribbon->tabButton(RibbonTab::view));
    EXPECT_EQ(ribbon->peekTab(), RibbonTab::view);
    EXPECT_EQ(ribbon->builtTab(), RibbonTab::view);
    EXPECT_NE(ribbon->toggleButton(PaintCommand::rulers), nullptr);

    click(ribbon->tabButton(RibbonTab::view));
    EXPECT_FALSE(ribbon->peek());
    EXPECT_EQ(ribbon->stripSelection(), RibbonTab::home);
    EXPECT_EQ(ribbon->builtTab(), RibbonTab::home);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(collapse.count(), 0);

    // A double click on another tab: the first click peeks, the second expands and selects it.
    doubleClick(ribbon->tabButton(RibbonTab::view));
    EXPECT_FALSE(ribbon->peek());
    EXPECT_EQ(collapse.count(), 1);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].value<RibbonTab>(), RibbonTab::view);
    ribbon->apply(stateOn(RibbonTab::view, false));
    EXPECT_EQ(ribbon->height(), 118);
    // A further double click on the now active tab collapses again.
    doubleClick(ribbon->tabButton(RibbonTab::view));
    EXPECT_EQ(collapse.count(), 2);
    EXPECT_EQ(selected.count(), 1);
}

// With real pointer input the first press opens the peek, whose popup grabs the pointer: the second press of the
// double click reaches the popup, not the tab, and must still expand the ribbon onto that tab. The clicks go
// through the X server; a slow second click is two clicks, and the peek closes without expanding.
TEST_F(RibbonViewTest, ACollapsedTabExpandsOnADoubleClickThroughTheServer)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs the test session's display";
    ribbon->apply(stateOn(RibbonTab::home, true));
    ribbon->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ribbon.get()));
    QSignalSpy selected(ribbon.get(), &RibbonView::tabSelected);
    QSignalSpy collapse(ribbon.get(), &RibbonView::collapseToggled);
    const auto clickTab = [](QToolButton* tab, int clicks, int delayMs) {
        const QPoint at = tab->mapToGlobal(tab->rect().center());
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                       QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                       QStringLiteral("--delay"), QString::number(delayMs), QStringLiteral("1")});
        // The event loop runs meanwhile, so that the popup is up when the second press arrives.
        EXPECT_TRUE(qv::test::waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }));
        EXPECT_EQ(xdotool.exitCode(), 0);
    };

    const int slow = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 300;
    clickTab(ribbon->tabButton(RibbonTab::view), 2, slow);
    EXPECT_TRUE(qv::test::waitUntil([&] { return !ribbon->peek(); }));
    EXPECT_EQ(collapse.count(), 0) << "two slow clicks expanded";
    // Past the grace in which a click on the tab whose peek just closed keeps it closed.
    clock.now += 2s;

    clickTab(ribbon->tabButton(RibbonTab::view), 2, 40);
    ASSERT_TRUE(qv::test::waitUntil([&] { return collapse.count() == 1; }));
    EXPECT_FALSE(ribbon->peek());
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].value<RibbonTab>(), RibbonTab::view);
}

TEST_F(RibbonViewTest, APeekThatClosedItselfOnTheClickStaysClosed)
{
    ribbon->apply(stateOn(RibbonTab::home, true));
    struct Case {
        std::chrono::milliseconds after;
        bool reopens;
    };
    for (const Case& c : {Case{200ms, false}, Case{499ms, false}, Case{500ms, true}, Case{2s, true}}) {
        click(ribbon->tabButton(RibbonTab::home));
        ASSERT_TRUE(ribbon->peek());
        // An outside click closes the popup before the strip hears of it.
        ribbon->peek()->close();
        EXPECT_FALSE(ribbon->peek());
        clock.now += c.after;
        click(ribbon->tabButton(RibbonTab::home));
        EXPECT_EQ(ribbon->peek() != nullptr, c.reopens) << c.after.count();
        if (ribbon->peek())
            click(ribbon->tabButton(RibbonTab::home));
        EXPECT_FALSE(ribbon->peek());
    }
}

TEST_F(RibbonViewTest, ExpandingThroughAPushClosesThePeekAndChoicesInsideCloseIt)
{
    ribbon->apply(stateOn(RibbonTab::home, true));
    click(ribbon->tabButton(RibbonTab::home));
    ASSERT_TRUE(ribbon->peek());
    QSignalSpy wells(ribbon.get(), &RibbonView::wellSelected);
    QSignalSpy colors(ribbon.get(), &RibbonView::colorPicked);
    QTest::mouseClick(ribbon->colorsView()->well(ColorWell::secondary), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(wells.count(), 1);
    EXPECT_TRUE(ribbon->peek());
    QTest::mouseClick(ribbon->colorsView()->grid(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(colors.count(), 1);
    EXPECT_TRUE(ribbon->peek());
    QCoreApplication::processEvents();
    EXPECT_FALSE(ribbon->peek());

    click(ribbon->tabButton(RibbonTab::home));
    ASSERT_TRUE(ribbon->peek());
    ribbon->apply(stateOn(RibbonTab::home, false));
    EXPECT_FALSE(ribbon->peek());
    EXPECT_EQ(ribbon->height(), 118);
}

TEST_F(RibbonViewTest, FileMenu)
{
    ribbon->apply(stateOn(RibbonTab::home));
    int recentMade = 0;
    ribbon->setRecentFilesMenuFactory([&recentMade] {
        ++recentMade;
        auto menu = std::make_unique<QMenu>();
        menu->addAction(QStringLiteral("picture.png"));
        return menu;
    });
    QSignalSpy shown(ribbon.get(), &RibbonView::fileMenuShown);
    click(ribbon->tabButton(RibbonTab::file));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(ribbon->stripSelection(), RibbonTab::home);
    auto* menu = shown[0][0].value<QMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->pos(), ribbon->tabStrip()->mapToGlobal(QPoint(0, ribbon->tabStrip()->height() + 2)));
    EXPECT_EQ(dataOf(*menu), QStringList({"newDocument", "open", "openRecent", "importFile", "-", "save", "saveAs", "-",
                                          "print", "-", "imageProperties", "-", "quit"}));
    const auto action = [menu](const QString& data) {
        for (QAction* a : menu->actions())
            if (a->data().toString() == data)
                return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_TRUE(action(QStringLiteral("saveAs"))->menu());
    QStringList formats;
    for (PaintCommand c : RibbonLayout::saveAsFormats())
        formats.append(qv::rawString(c));
    EXPECT_EQ(dataOf(*action(QStringLiteral("saveAs"))->menu()), formats);
    EXPECT_EQ(action(QStringLiteral("print"))->text(), qv::L::string(QStringLiteral("paint.ribbon.print")));
    ASSERT_TRUE(action(QStringLiteral("print"))->menu());
    EXPECT_EQ(dataOf(*action(QStringLiteral("print"))->menu()), QStringList({"print", "pageSetup", "printPreview"}));
    ASSERT_TRUE(action(QStringLiteral("openRecent"))->menu());
    EXPECT_EQ(recentMade, 1);
    EXPECT_EQ(action(QStringLiteral("openRecent"))->menu()->actions().size(), 1);

    QSignalSpy commands(ribbon.get(), &RibbonView::commandTriggered);
    action(QStringLiteral("saveAs"))->menu()->actions().first()->trigger();
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands[0][0].value<PaintCommand>(), PaintCommand::saveAsPNG);
}

TEST_F(RibbonViewTest, CommandMenusShowTheLastPush)
{
    const Entries select = RibbonLayout::groups(RibbonTab::home)[1].items[0].menu;
    {
        const auto menu = ribbon->commandMenu(select);
        EXPECT_EQ(checkedOf(*menu), QStringList());
    }
    RibbonState state = stateOn(RibbonTab::home);
    state.tool = PaintToolKind::freeSelect;
    state.transparentSelection = true;
    state.command.hasSelection = false;
    ribbon->apply(state);
    const auto menu = ribbon->commandMenu(select);
    EXPECT_EQ(checkedOf(*menu), QStringList({"selectFreeform", "transparentSelection"}));
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const auto command = qv::enumFromString<PaintCommand>(action->data().toString());
        ASSERT_TRUE(command);
        EXPECT_EQ(action->isEnabled(), isEnabled(*command, state.command)) << action->data().toString().toStdString();
    }
    state.command.isBusy = true;
    ribbon->apply(state);
    const auto busy = ribbon->commandMenu(select);
    for (QAction* action : busy->actions())
        EXPECT_FALSE(action->isEnabled() && !action->isSeparator());

    // The rotate menu button shows the glyph of its first command and opens its menu from the main part.
    state.command.isBusy = false;
    ribbon->apply(state);
    RibbonSplitButton* rotate = ribbon->menuButtons().first();
    ASSERT_TRUE(rotate->isMenuOnly());
    QSignalSpy shown(rotate, &RibbonSplitButton::menuShown);
    click(rotate->mainButton());
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(dataOf(*shown[0][0].value<QMenu*>()).first(), QStringLiteral("rotateRight"));
}

TEST_F(RibbonViewTest, OutlineFillSizeAndBrushMenus)
{
    // Without a push: solid outline, no fill, thickness 1 of the pencil.
    EXPECT_EQ(checkedOf(*ribbon->outlineMenu()), QStringList({"solid"}));
    EXPECT_EQ(checkedOf(*ribbon->fillMenu()), QStringList({qv::L::string(QStringLiteral("paint.ribbon.noFill"))}));
    {
        const auto size = ribbon->sizeMenu();
        EXPECT_EQ(dataOf(*size).mid(0, 5), QStringList({"1", "2", "3", "4", "-"}));
        EXPECT_EQ(size->findChild<QWidget*>(QStringLiteral("ribbon.size.slider")), nullptr);
        EXPECT_EQ(checkedOf(*size), QStringList({"1"}));
        EXPECT_EQ(size->actions().size(), 4 + 1 + 1 + 9);
    }
    EXPECT_EQ(checkedOf(*ribbon->brushesMenu()), QStringList());

    RibbonState state = stateOn(RibbonTab::home);
    state.tool = PaintToolKind::brush;
    state.brush = BrushKind::oil;
    state.thickness = 8;
    state.tip = BrushTip::slash;
    state.outline = false;
    state.fill = true;
    state.fillTexture = ShapeTexture::crayon;
    ribbon->apply(state);
    EXPECT_EQ(checkedOf(*ribbon->outlineMenu()),
              QStringList({qv::L::string(QStringLiteral("paint.ribbon.noOutline"))}));
    EXPECT_EQ(checkedOf(*ribbon->fillMenu()), QStringList({"crayon"}));
    const auto size = ribbon->sizeMenu();
    EXPECT_EQ(dataOf(*size).mid(0, 10), QStringList({"1", "2", "3", "4", "5", "6", "8", "10", "12", "16"}));
    EXPECT_NE(size->findChild<QWidget*>(QStringLiteral("ribbon.size.slider")), nullptr);
    EXPECT_EQ(checkedOf(*size), QStringList({"8", "slash"}));
    EXPECT_EQ(checkedOf(*ribbon->brushesMenu()), QStringList({"oil"}));
    state.tool = PaintToolKind::pencil;
    ribbon->apply(state);
    EXPECT_EQ(checkedOf(*ribbon->brushesMenu()), QStringList());

    QSignalSpy outline(ribbon.get(), &RibbonView::outlineChanged);
    QSignalSpy thickness(ribbon.get(), &RibbonView::thicknessSelected);
    QSignalSpy tips(ribbon.get(), &RibbonView::tipSelected);
    QSignalSpy brushes(ribbon.get(), &RibbonView::brushSelected);
    ribbon->outlineMenu()->actions().first()->trigger();
    ribbon->outlineMenu()->actions().at(3)->trigger();
    ribbon->sizeMenu()->actions().at(2)->trigger();
    ribbon->sizeMenu()->actions().last()->trigger();
    ribbon->brushesMenu()->actions().at(4)->trigger();
    ASSERT_EQ(outline.count(), 2);
    EXPECT_EQ(outline[0][0].value<std::optional<ShapeTexture>>(), std::nullopt);
    EXPECT_EQ(outline[1][0].value<std::optional<ShapeTexture>>(), ShapeTexture::crayon);
    ASSERT_EQ(thickness.count(), 1);
    EXPECT_EQ(thickness[0][0].toInt(), 3);
    ASSERT_EQ(tips.count(), 1);
    EXPECT_EQ(tips[0][0].value<BrushTip>(), BrushTip::backslash);
    ASSERT_EQ(brushes.count(), 1);
    EXPECT_EQ(brushes[0][0].value<BrushKind>(), BrushKind::oil);
}

TEST_F(RibbonViewTest, LanguageChangeRebuildsWithThePushedState)
{
    RibbonState state = stateOn(RibbonTab::home, true);
    state.showsRulers = true;
    ribbon->apply(state);
    click(ribbon->tabButton(RibbonTab::view));
    ASSERT_EQ(ribbon->peekTab(), RibbonTab::view);

    qv::L::setPreferredLanguage(QStringLiteral("pt-BR"));
    ribbon->applyLanguage();
    EXPECT_EQ(ribbon->tabButton(RibbonTab::home)->text(), qv::L::string(titleKey(RibbonTab::home)));
    EXPECT_EQ(ribbon->peekTab(), RibbonTab::view);
    EXPECT_EQ(ribbon->builtTab(), RibbonTab::view);
    ASSERT_NE(ribbon->toggleButton(PaintCommand::rulers), nullptr);
    EXPECT_TRUE(ribbon->toggleButton(PaintCommand::rulers)->isChecked());
    EXPECT_EQ(ribbon->toggleButton(PaintCommand::rulers)->text(), qv::L::string(titleKey(PaintCommand::rulers)));
    EXPECT_EQ(ribbon->collapseButton()->accessibleName(), qv::L::string(QStringLiteral("paint.ribbon.expand")));

    click(ribbon->tabButton(RibbonTab::view));
    ASSERT_FALSE(ribbon->peek());
    const QList<RibbonGroupView*> groups = groupsOf(*ribbon);
    ASSERT_EQ(groups.size(), 7);
    EXPECT_EQ(groups[0]->label()->text(), qv::L::string(QStringLiteral("paint.ribbon.group.clipboard")));
    EXPECT_NE(groups[0]->label()->text(), QStringLiteral("Clipboard"));
}

// The grid spacing field reads whole numbers, clamped; the stepper starts from the spacing in use and only says
// which way.
TEST_F(RibbonViewTest, GridSpacingTypedAndStepped)
{
    RibbonState state = stateOn(RibbonTab::view);
    ribbon->apply(state);
    auto* field = ribbon->findChild<QLineEdit*>(QStringLiteral("ribbon.gridSpacing.field"));
    auto* stepper = ribbon->findChild<RibbonStepper*>(QStringLiteral("ribbon.gridSpacing.stepper"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(stepper, nullptr);
    QList<GridSpacing> reported;
    QObject::connect(ribbon.get(), &RibbonView::gridSpacingChanged, [&](const GridSpacing& s) { reported.append(s); });

    struct Typed {
        const char* text;
        std::optional<GridSpacing> expected;
    };
    const Typed typed[] = {
        {" 12 ", GridSpacing::fixed(12)},       {"0", GridSpacing::fixed(1)},  {"-5", GridSpacing::fixed(1)},
        {"600", GridSpacing::fixed(500)},       {"+7", GridSpacing::fixed(7)}, {"", GridSpacing::automatic()},
        {"   ", GridSpacing::automatic()},      {"12px", std::nullopt},        {"1.5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.text);
        reported.clear();
        field->setText(QString::fromLatin1(t.text));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(reported, t.expected ? QList<GridSpacing>{*t.expected} : QList<GridSpacing>{});
        // The field shows the pushed spacing again: automatic, so empty.
        EXPECT_EQ(field->text(), QString());
    }

    struct Stepped {
        GridSpacing pushed;
        int direction;
        GridSpacing expected;
    };
    ribbon->setAutoGridStep([] { return 8; });
    const Stepped stepped[] = {
        {GridSpacing::automatic(), +1, GridSpacing::fixed(9)}, {GridSpacing::automatic(), -1, GridSpacing::fixed(7)},
        {GridSpacing::fixed(1), -1, GridSpacing::fixed(1)},    {GridSpacing::fixed(500), +1, GridSpacing::fixed(500)},
        {GridSpacing::fixed(20), +1, GridSpacing::fixed(21)},
    };
    for (const Stepped& s : stepped) {
        SCOPED_TRACE(s.pushed.rawValue().toStdString());
        state.gridSpacing = s.pushed;
        ribbon->apply(state);
        EXPECT_EQ(field->text(), s.pushed.isAutomatic() ? QString() : QString::number(*s.pushed.fixedStep()));
        reported.clear();
        stepper->stepBy(s.direction);
        EXPECT_EQ(reported, QList<GridSpacing>{s.expected});
        EXPECT_EQ(stepper->value(), 0);
    }

    // A push while the field is being edited leaves the typing alone.
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000) || !field->isActiveWindow());
    if (field->hasFocus()) {
        field->setText(QStringLiteral("3"));
        state.gridSpacing = GridSpacing::fixed(40);
        ribbon->apply(state);
        EXPECT_EQ(field->text(), QStringLiteral("3"));
    }
}

// The thickness slider reports every value it passes, and its label follows.
TEST_F(RibbonViewTest, ThicknessSliderReportsEveryValueItPasses)
{
    RibbonState state = stateOn(RibbonTab::home);
    state.tool = PaintToolKind::brush;
    state.thickness = 5;
    ribbon->apply(state);
    const auto size = ribbon->sizeMenu();
    auto* thickness = size->findChild<RibbonThicknessSlider*>();
    ASSERT_NE(thickness, nullptr);
    EXPECT_EQ(thickness->slider()->value(), 5);
    EXPECT_EQ(thickness->label()->text(), QStringLiteral("5 px"));
    QList<int> reported;
    QObject::connect(ribbon.get(), &RibbonView::thicknessSelected, [&](int t) { reported.append(t); });
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(thickness->slider(), Qt::Key_Right);
    EXPECT_EQ(reported, QList<int>({6, 7, 8, 9}));
    EXPECT_EQ(thickness->label()->text(), QStringLiteral("9 px"));
    // A drag reports each position the knob passes through.
    reported.clear();
    thickness->slider()->setSliderDown(true);
    for (int v : {12, 13, 40})
        thickness->slider()->setSliderPosition(v);
    thickness->slider()->setSliderDown(false);
    EXPECT_EQ(reported, QList<int>({12, 13, 40}));
    EXPECT_EQ(thickness->label()->text(), QStringLiteral("40 px"));
}

// Which arrows show for a body wider than its clip, and where a step scrolls.
TEST(RibbonScrollArrowRules, VisibilityAndSteps)
{
    using A = RibbonScrollArrow;
    struct Shown {
        const char* name;
        bool hidden;
        double body, x, clip;
        A::Visibility expected;
    };
    const Shown shown[] = {
        {"at the start", false, 600, 0, 400, {false, true}},
        {"at the end", false, 600, 200, 400, {true, false}},
        {"between", false, 600, 100, 400, {true, true}},
        {"fits", false, 400.4, 0, 400, {false, false}},
        {"collapsed", true, 600, 100, 400, {false, false}},
        {"almost at the end", false, 600, 199.6, 400, {true, false}},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(A::visibility(s.hidden, s.body, s.x, s.clip), s.expected);
    }

    const QList<double> groups{0, 150, 300, 450};
    struct Step {
        const char* name;
        A::Direction direction;
        double x;
        QList<double> groups;
        double expected;
    };
    const Step steps[] = {
        {"next group", A::Direction::right, 0, groups, 136},
        {"one after", A::Direction::right, 136, groups, 200},
        {"no group beyond: the end", A::Direction::right, 190, {0, 150}, 200},
        {"previous group", A::Direction::left, 200, groups, 136},
        {"from the start", A::Direction::left, 0, groups, 0},
        {"to the first", A::Direction::left, 136, groups, 0},
        {"no groups", A::Direction::left, 150, {}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_DOUBLE_EQ(A::target(s.direction, s.x, 400, 600, s.groups), s.expected);
    }
}

// A ribbon narrower than its body shows the arrows that lead somewhere; each click brings the next group beside the
// left arrow, and they go while collapsed.
TEST_F(RibbonViewTest, ScrollArrowsStepThroughTheGroups)
{
    ribbon->setScrollDuration(0ms);
    ribbon->apply(stateOn(RibbonTab::home));
    RibbonScrollArrow* left = ribbon->scrollArrow(false);
    RibbonScrollArrow* right = ribbon->scrollArrow(true);
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(right->isVisible());
    EXPECT_EQ(right->accessibleName(), qv::L::string(QStringLiteral("paint.ribbon.scrollRight")));

    // A top-level window: the window manager answers the resize.
    ribbon->resize(400, RibbonView::expandedHeight);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ribbon->width() == 400; }, 5000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ribbon->body()->width() > ribbon->bodyScroll()->viewport()->width(); }, 5000));
    EXPECT_FALSE(left->isVisible());
    EXPECT_TRUE(right->isVisible());
    // An arrow draws its chevron from the moment it shows.
    EXPECT_FALSE(right->icon().isNull());
    QScrollBar* bar = ribbon->bodyScroll()->horizontalScrollBar();
    const QList<RibbonGroupView*> groups = ribbon->groupViews();
    ASSERT_GE(groups.size(), 2);
    click(right);
    EXPECT_EQ(bar->value(), std::min(groups[1]->x() - 14, bar->maximum()));
    EXPECT_TRUE(left->isVisible());
    EXPECT_FALSE(left->icon().isNull());
    for (int i = 0; i < 20 && right->isVisible(); ++i)
        click(right);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(right->isVisible());
    click(left);
    EXPECT_LT(bar->value(), bar->maximum());
    EXPECT_TRUE(right->isVisible());

    ribbon->apply(stateOn(RibbonTab::home, true));
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(right->isVisible());
}
