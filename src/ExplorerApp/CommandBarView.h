#pragma once

#include <optional>

#include <QFont>
#include <QHash>
#include <QList>
#include <QSet>

#include "ExplorerApp/CommandSurfaceView.h"
#include "ExplorerCore/CommandBarFit.h"
#include "ExplorerCore/CommandBarMetrics.h"
#include "ExplorerCore/CommandNode.h"

class QFrame;
class QMenu;

namespace qv::ui {
class RibbonFlatButton;
}  // namespace qv::ui

namespace qv::explorerapp {

class CommandActions;

/// The compact command surface: one row, 38 high, of flat buttons for the catalogue's command-bar assembly (a
/// button per top-level command, a menu head per top-level submenu, thin separators). Too narrow a row first
/// drops the labels of the command buttons (their titles become tooltips), then moves nodes from its end into
/// the menu of the "more" head; `new` and `more` always stay. Widths are measured at construction and on a
/// language change only; a resize that keeps the fit places nothing. Menu items are the window's actions.
class CommandBarView final : public CommandSurfaceView {
    Q_OBJECT

public:
    static constexpr int kHeight = 38;

    explicit CommandBarView(const CommandActions& actions, QWidget* parent = nullptr);
    ~CommandBarView() override;

    explorer::CommandSurface kind() const override { return explorer::CommandSurface::commandBar; }
    int surfaceHeight() const override { return kHeight; }
    int minimumSurfaceWidth() const override;
    void applyContext(const explorer::CommandContext& context) override;
    void applyKeys(const CommandMenuKeys& keys) override;
    void applyLanguage() override;
    std::optional<Anchor> anchor(explorer::CommandID id) const override;

    QSize sizeHint() const override;

    /// What tests and qvctl look at.
    const std::optional<explorer::CommandBarFit>& fit() const { return m_fit; }
    const explorer::CommandBarMetrics& metrics() const { return m_metrics; }
    ui::RibbonFlatButton* button(explorer::CommandID id) const { return m_buttons.value(id); }
    QMenu* menu(explorer::CommandID id) const { return m_menus.value(id); }
    const QList<QFrame*>& separators() const { return m_separators; }
    /// Placements and menu builds so far.
    int placeCount() const { return m_placeCount; }
    int menuBuildCount() const { return m_menuBuildCount; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    ui::RibbonFlatButton* makeButton(explorer::CommandID id, bool isHead);
    QMenu* makeMenu(const QList<explorer::CommandNode>& nodes);
    void applyTitles();
    void measure();
    void relayout();
    void place(const explorer::CommandBarFit& fit);
    void rebuildMenus();
    void openMenu(explorer::CommandID id);
    void menuAboutToShow(QMenu* menu);

    const CommandActions& m_actions;
    const QList<explorer::CommandNode> m_nodes;
    QSet<explorer::CommandID> m_operations;
    QSet<explorer::CommandID> m_heads;
    QHash<explorer::CommandID, ui::RibbonFlatButton*> m_buttons;
    QList<QFrame*> m_separators;
    QHash<explorer::CommandID, QMenu*> m_menus;
    explorer::CommandBarMetrics m_metrics;
    std::optional<explorer::CommandBarFit> m_fit;
    std::optional<explorer::CommandContext> m_context;
    CommandMenuKeys m_keys;
    QFont m_font;
    int m_placeCount = 0;
    int m_menuBuildCount = 0;
};

}  // namespace qv::explorerapp
