#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QFrame>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include "PaintApp/RibbonColorsView.h"
#include "PaintApp/RibbonShapesGallery.h"
#include "PaintApp/RibbonSplitButton.h"

#include "PaintCore/BrushKind.h"
#include "PaintCore/BrushTip.h"
#include "PaintCore/ColorWell.h"
#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintToolKind.h"
#include "PaintCore/RGBA.h"
#include "PaintCore/RibbonGroup.h"
#include "PaintCore/RibbonState.h"
#include "PaintCore/RibbonTab.h"
#include "PaintCore/ShapeKind.h"
#include "PaintCore/ShapeTexture.h"
#include "QuorvelleCore/Foundation/Time.h"

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QMenu;
class QLineEdit;
class QPropertyAnimation;
class QScrollArea;
class QMouseEvent;
class QToolButton;

namespace qv::ui {
class RibbonFlatButton;
}  // namespace qv::ui

namespace qv::paintapp {

class RibbonColorsView;
using ui::RibbonFlatButton;
class RibbonGroupView;
class RibbonScrollArrow;
class RibbonShapesGallery;
class RibbonSplitButton;

/// The ribbon across the top of the paint window: the File, Home and View tab strip, the collapse button and a
/// clipped body with the groups of one tab, built from the paint library's ribbon tables. It shows the state its
/// owner pushes with `apply`, skipping a push equal to the last, and reports every choice through its signals
/// without changing its own controls; the owner answers with the next push. While collapsed, a click on a tab
/// shows that tab's groups in a peek, a popup under the strip.
class RibbonView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int expandedHeight = 118;
    static constexpr int collapsedHeight = 26;

    explicit RibbonView(qv::SteadyNow now = qv::systemSteadyNow(), QWidget* parent = nullptr);
    ~RibbonView() override;

    void apply(const qv::paint::RibbonState& state);
    /// Relabels after a language change: the groups are built again and the last state pushed into them.
    void applyLanguage();

    /// Builds the File menu's recent files submenu each time it opens; without it the submenu is empty.
    void setRecentFilesMenuFactory(std::function<std::unique_ptr<QMenu>()> factory);

    // What is built, for the owner and for checks from outside. Registries describe the body built last,
    // in the main body or in the peek.
    QWidget* tabStrip() const { return m_tabStrip; }
    QToolButton* tabButton(qv::paint::RibbonTab tab) const;
    /// The tab whose button the strip shows selected.
    std::optional<qv::paint::RibbonTab> stripSelection() const;
    QToolButton* collapseButton() const { return m_collapseButton; }
    QScrollArea* bodyScroll() const { return m_bodyScroll; }
    QWidget* body() const { return m_body; }
    /// Group boxes and separators of the main body, in order.
    QList<QWidget*> bodyItems() const;
    std::optional<qv::paint::RibbonTab> builtTab() const { return m_builtTab; }
    QFrame* peek() const { return m_peek; }
    std::optional<qv::paint::RibbonTab> peekTab() const { return m_peekTab; }
    bool isCollapsed() const { return m_collapsed; }

    RibbonSplitButton* commandButton(qv::paint::PaintCommand command) const { return m_commandButtons.value(command); }
    QCheckBox* toggleButton(qv::paint::PaintCommand command) const { return m_toggleButtons.value(command); }
    RibbonFlatButton* toolButton(qv::paint::PaintToolKind tool) const { return m_toolButtons.value(tool); }
    const QList<RibbonSplitButton*>& menuButtons() const { return m_menuButtons; }
    RibbonShapesGallery* shapesGallery() const { return m_shapesGallery; }
    RibbonSplitButton* brushesButton() const { return m_brushesButton; }
    RibbonColorsView* colorsView() const { return m_colorsView; }
    QWidget* gridSpacingControl() const { return m_gridSpacing; }
    /// The grid step the canvas uses at its zoom: where a step from automatic spacing starts (1 without it).
    void setAutoGridStep(std::function<int()> step) { m_autoGridStep = std::move(step); }
    /// The last state pushed, if any.
    const std::optional<qv::paint::RibbonState>& state() const { return m_applied; }

    // Scrolling a body wider than the ribbon.
    RibbonScrollArrow* scrollArrow(bool right) const { return right ? m_scrollRight : m_scrollLeft; }
    /// The group boxes of the main body in order, separators left out.
    QList<RibbonGroupView*> groupViews() const;
    /// How long an arrow's scroll takes; 0 jumps at once.
    void setScrollDuration(std::chrono::milliseconds duration) { m_scrollDuration = duration; }

    // The menus, made anew from the last pushed state each time.
    std::unique_ptr<QMenu> commandMenu(const QList<std::optional<qv::paint::PaintCommand>>& entries) const;
    std::unique_ptr<QMenu> outlineMenu() const;
    std::unique_ptr<QMenu> fillMenu() const;
    std::unique_ptr<QMenu> sizeMenu() const;
    std::unique_ptr<QMenu> brushesMenu() const;
    std::unique_ptr<QMenu> fileMenu() const;
    /// Shows the File menu 2 points under the tab strip.
    void popUpFileMenu();

Q_SIGNALS:
    void commandTriggered(qv::paint::PaintCommand command);
    void toolSelected(qv::paint::PaintToolKind tool);
    void shapeSelected(qv::paint::ShapeKind shape);
    void brushSelected(qv::paint::BrushKind brush);
    void thicknessSelected(int thickness);
    /// Typed or stepped in the View tab's grid spacing control.
    void gridSpacingChanged(const qv::paint::GridSpacing& spacing);
    void tipSelected(qv::paint::BrushTip tip);
    /// None: no outline.
    void outlineChanged(std::optional<qv::paint::ShapeTexture> texture);
    /// None: no fill.
    void fillChanged(std::optional<qv::paint::ShapeTexture> texture);
    void wellSelected(qv::paint::ColorWell well);
    void colorPicked(qv::paint::RGBA color, qv::paint::ColorWell well);
    void editColorsRequested();
    void tabSelected(qv::paint::RibbonTab tab);
    void collapseToggled();
    /// The File menu was made and shown.
    void fileMenuShown(QMenu* menu);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void layoutChildren();
    void retitleTabs();
    void selectStripTab(std::optional<qv::paint::RibbonTab> tab);
    void tabClicked(qv::paint::RibbonTab clicked, bool isDoubleClick);
    void setCollapsed(bool collapsed);
    void peekAt(qv::paint::RibbonTab tab);
    void closePeek(bool reselecting);
    void closePeekAfterAction();
    void peekClosedItself();
    /// A press the peek's popup took while the pointer was over a tab: the second press of a double click on the
    /// tab that opened the peek goes on to the tab as a double click; any other press closes the popup as usual.
    bool pressThroughPeek(const QMouseEvent& press);
    void pushAgain();

    void rebuildBody(qv::paint::RibbonTab tab, QHBoxLayout* target);
    RibbonGroupView* makeGroup(const qv::paint::RibbonGroup& group);
    RibbonSplitButton* makeButton(qv::paint::PaintCommand command, bool large,
                                  std::optional<QList<std::optional<qv::paint::PaintCommand>>> menu);
    RibbonSplitButton* makeMenuButton(const QString& titleKey,
                                      const QList<std::optional<qv::paint::PaintCommand>>& menu);
    QCheckBox* makeCheckbox(qv::paint::PaintCommand command);
    QWidget* makeToolPicker(const QList<qv::paint::PaintToolKind>& tools);
    RibbonSplitButton* makeBrushesButton();
    RibbonShapesGallery* makeShapesGallery();
    RibbonSplitButton* makeOutlineButton();
    RibbonSplitButton* makeFillButton();
    RibbonSplitButton* makeSizeButton();
    RibbonColorsView* makeColorsView();
    QWidget* makeGridSpacingControl();
    void syncGridSpacing();
    void gridSpacingTyped();
    void gridSpacingStepped(int direction);
    std::unique_ptr<QMenu> choiceMenu(const QString& offKey, std::optional<qv::paint::ShapeTexture> selected,
                                      bool outline) const;

    void syncSelection();
    void syncToggles();
    void updateScrollArrows();
    void scrollArrowClicked(RibbonScrollArrow* arrow);

    qv::SteadyNow m_now;
    std::function<std::unique_ptr<QMenu>()> m_makeRecentFilesMenu;

    QWidget* m_tabStrip = nullptr;
    QList<QToolButton*> m_tabButtons;
    QToolButton* m_collapseButton = nullptr;
    QScrollArea* m_bodyScroll = nullptr;
    QWidget* m_body = nullptr;
    QHBoxLayout* m_bodyLayout = nullptr;
    QHBoxLayout* m_peekLayout = nullptr;
    QPointer<QFrame> m_peek;

    std::optional<qv::paint::RibbonState> m_applied;
    std::optional<qv::paint::RibbonTab> m_builtTab;
    std::optional<qv::paint::RibbonTab> m_peekTab;
    struct ClosedPeek {
        qv::paint::RibbonTab tab;
        qv::SteadyClock::time_point at;
    };
    std::optional<ClosedPeek> m_lastSelfClosedPeek;
    bool m_expandedByLastClick = false;
    /// The last left press on a tab, in the window system's time, for a double click whose second press the
    /// peek's popup takes.
    struct TabPress {
        qv::paint::RibbonTab tab;
        quint64 timestamp;
        QPoint globalPosition;
    };
    std::optional<TabPress> m_lastTabPress;
    bool m_collapsed = false;

    QMap<qv::paint::PaintCommand, RibbonSplitButton*> m_commandButtons;
    QList<RibbonSplitButton*> m_menuButtons;
    QMap<qv::paint::PaintCommand, QCheckBox*> m_toggleButtons;
    QMap<qv::paint::PaintToolKind, RibbonFlatButton*> m_toolButtons;
    QPointer<RibbonShapesGallery> m_shapesGallery;
    QPointer<RibbonSplitButton> m_brushesButton;
    QPointer<RibbonColorsView> m_colorsView;
    QPointer<QWidget> m_gridSpacing;
    QPointer<QLineEdit> m_gridSpacingField;
    QPointer<QWidget> m_gridSpacingStepper;
    std::function<int()> m_autoGridStep;
    RibbonScrollArrow* m_scrollLeft = nullptr;
    RibbonScrollArrow* m_scrollRight = nullptr;
    std::chrono::milliseconds m_scrollDuration{150};
    QPointer<QPropertyAnimation> m_scrollAnimation;
};

}  // namespace qv::paintapp
