#pragma once

#include <functional>
#include <optional>

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include "ExplorerApp/CommandMenuKeys.h"
#include "ExplorerCore/CommandContext.h"
#include "ExplorerCore/CommandID.h"
#include "ExplorerCore/RibbonTab.h"

class QLabel;
class QMenu;

namespace qv::ui {
class RibbonFlatButton;
}  // namespace qv::ui

namespace qv::explorerapp {

class CommandActions;

/// One command group of a ribbon tab: its commands as flat buttons in columns (large ones, image above the
/// title, one per column; small ones, image before the title, up to three per column) above the group's title,
/// or, collapsed, one large button that drops a menu of all of them. Widths are measured once, at construction;
/// the body decides when the group collapses. Menu items are the window's actions. Main thread only.
class RibbonGroupView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 94;

    /// Builds a run-time submenu (open with, move to...): a new menu the caller hands over, or none.
    using DynamicSubmenu = std::function<QMenu*(explorer::CommandID id)>;

    RibbonGroupView(const explorer::RibbonGroup& group, const CommandActions& actions, const CommandMenuKeys& keys,
                    QWidget* parent = nullptr);
    ~RibbonGroupView() override;

    const explorer::RibbonGroup& group() const { return m_group; }
    double expandedWidth() const { return m_expandedWidth; }
    double collapsedWidth() const { return m_collapsedWidth; }
    bool isCollapsed() const { return m_isCollapsed; }
    /// Shows the collapsed button alone, or the buttons and the title; the body's layout calls it.
    void setCollapsed(bool collapsed);

    void setDynamicSubmenu(DynamicSubmenu source) { m_dynamicSubmenu = std::move(source); }

    /// Restyles the favourite slot and writes each button's enabled and on/off state where it changed.
    void applyContext(const explorer::CommandContext& context);
    /// Rebuilds the menus with the new keys; equal keys change nothing. The buttons stay.
    void applyKeys(const CommandMenuKeys& keys);
    /// The button that shows `id` now: the collapsed button while collapsed, else the command's button or the
    /// head of the menu that holds it; none when the group does not hold it.
    ui::RibbonFlatButton* host(explorer::CommandID id) const;

    /// What the body, the ribbon and tests look at.
    ui::RibbonFlatButton* button(explorer::CommandID id) const { return m_buttons.value(id); }
    QMenu* menu(explorer::CommandID id) const { return m_menus.value(id); }
    QMenu* collapsedMenu() const { return m_collapsedMenu; }
    ui::RibbonFlatButton* collapsedButton() const { return m_collapsedButton; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QWidget* content() const { return m_content; }
    const std::optional<explorer::CommandContext>& context() const { return m_context; }
    int menuBuildCount() const { return m_menuBuildCount; }
    /// The last menu this group popped up (a head's, a dynamic head's or the collapsed group's).
    QMenu* lastPoppedMenu() const;

Q_SIGNALS:
    /// A pressed button's command.
    void commandChosen(explorer::CommandID id);
    /// An item of one of the group's menus was chosen; the item's action reports its command itself.
    void menuItemChosen();

private:
    void build();
    ui::RibbonFlatButton* makeButton(const explorer::CommandNode& node);
    void styleButton(ui::RibbonFlatButton* button, bool large) const;
    void styleFavoriteSlot(ui::RibbonFlatButton* button, explorer::CommandID as) const;
    QMenu* makeMenu(const QList<explorer::CommandNode>& nodes);
    void rebuildMenus();
    void fire(ui::RibbonFlatButton* button);
    void openMenu(ui::RibbonFlatButton* button, QMenu* menu);
    void openDynamicMenu(ui::RibbonFlatButton* button, explorer::CommandID id);
    void menuAboutToShow(QMenu* menu);
    void syncFavoriteSlot(QMenu* menu) const;
    explorer::CommandID favoriteCommand() const;

    const explorer::RibbonGroup m_group;
    const CommandActions& m_actions;
    CommandMenuKeys m_keys;
    QFont m_font;
    double m_expandedWidth = 0;
    double m_collapsedWidth = 0;
    bool m_isCollapsed = false;
    QWidget* m_content = nullptr;
    QLabel* m_titleLabel = nullptr;
    ui::RibbonFlatButton* m_collapsedButton = nullptr;
    QHash<explorer::CommandID, ui::RibbonFlatButton*> m_buttons;
    QHash<explorer::CommandID, QMenu*> m_menus;
    QMenu* m_collapsedMenu = nullptr;
    QPointer<QMenu> m_lastPopped;
    std::optional<explorer::CommandContext> m_context;
    DynamicSubmenu m_dynamicSubmenu;
    int m_menuBuildCount = 0;
};

}  // namespace qv::explorerapp
