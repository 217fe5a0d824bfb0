#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

#include "ExplorerApp/CommandSurfaceView.h"
#include "ExplorerApp/RecentsToolbarItem.h"
#include "ExplorerApp/RibbonGroupView.h"
#include "ExplorerCore/RibbonTab.h"

class QFrame;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QWindow;

namespace qv::explorerapp {

class CommandActions;
class RibbonBodyView;
class RibbonStripButton;

/// The tabbed command surface: a strip (the File button, one button per tab, the collapse button) above the
/// selected tab's body of command groups. Collapsed, only the strip shows, and a click on a tab shows its body
/// in a popup under it (a peek); a second click on that tab closes the peek. Collapsing is a command like any
/// other: the ribbon reports `collapseRibbon` and changes its height only when a context with the flipped
/// setting arrives. Bodies are made at construction and on a language change; contexts and keys only restyle
/// and rebuild menus. Menu items are the window's actions. Main thread only.
class RibbonView final : public CommandSurfaceView {
    Q_OBJECT

public:
    static constexpr int kCollapsedHeight = 26;
    static constexpr int kExpandedHeight = 120;
    /// A second press on a peeked tab within this time of the press that closed its peek leaves it closed.
    static constexpr quint64 kReclickMilliseconds = 1000;

    using RecentFolder = RecentsToolbarItem::Entry;
    /// What the ribbon asks its window, at the moment it needs the answer.
    struct WindowSources {
        /// The folders under the File menu's recents item, in their order.
        std::function<QList<RecentFolder>()> recentFolders;
        /// A run-time submenu (open with, move to...), which the ribbon owns once handed over.
        RibbonGroupView::DynamicSubmenu dynamicSubmenu;
    };

    RibbonView(const CommandActions& actions, bool collapsed, QWidget* parent = nullptr);
    ~RibbonView() override;

    /// Handed on to every body at once.
    void setWindowSources(WindowSources sources);

    explorer::CommandSurface kind() const override { return explorer::CommandSurface::ribbon; }
    int surfaceHeight() const override { return m_isCollapsed ? kCollapsedHeight : kExpandedHeight; }
    /// The strip's width or the narrowest body's with every group collapsed, whichever is wider; hidden tabs'
    /// bodies count.
    int minimumSurfaceWidth() const override;
    void applyContext(const explorer::CommandContext& context) override;
    void applyKeys(const CommandMenuKeys& keys) override;
    void applyLanguage() override;
    std::optional<Anchor> anchor(explorer::CommandID id) const override;

    QSize sizeHint() const override;

    /// What tests look at.
    bool isCollapsed() const { return m_isCollapsed; }
    explorer::RibbonTabID selectedTab() const { return m_selectedTab; }
    const QSet<explorer::RibbonTabID>& hiddenTabs() const { return m_hiddenTabs; }
    const QList<explorer::RibbonTab>& tabs() const { return m_tabs; }
    const std::optional<explorer::CommandContext>& context() const { return m_context; }
    const CommandMenuKeys& keys() const { return m_keys; }
    RibbonStripButton* fileButton() const { return m_fileButton; }
    RibbonStripButton* tabButton(explorer::RibbonTabID tab) const { return m_tabButtons.value(tab); }
    RibbonStripButton* collapseButton() const { return m_collapseButton; }
    const QHash<explorer::RibbonTabID, double>& stripWidths() const { return m_stripWidths; }
    double stripWidth() const;
    RibbonBodyView* body(explorer::RibbonTabID tab) const { return m_bodies.value(tab); }
    QMenu* fileMenu() const;
    QMenu* recentsMenu() const;
    /// The open peek, its body and its tab; none while no peek is open.
    QFrame* peek() const;
    RibbonBodyView* peekBody() const { return m_peek ? m_peekBody : nullptr; }
    std::optional<explorer::RibbonTabID> peekTab() const { return m_peekTab; }
    /// The tab whose peek a press on its own button closed.
    std::optional<explorer::RibbonTabID> dismissedTab() const { return m_dismissedTab; }
    int rebuildCount() const { return m_rebuildCount; }

Q_SIGNALS:
    /// A folder picked under the File menu's recents item.
    void openFolder(const QString& folder);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void applyTitles();
    void rebuild();
    void relayout();
    void applyTabSelection();
    void applyCollapseButton();
    void applyTabVisibility(const explorer::CommandContext& context);
    void forEachGroup(const std::function<void(RibbonGroupView*)>& visit, bool withPeek) const;
    RibbonBodyView* makeBody(const QList<explorer::RibbonGroup>& groups, QWidget* parent);
    void dispatch(explorer::CommandID id);
    void selectTab(explorer::RibbonTabID tab);
    void toggleCollapse();

    // The File menu (RibbonView+Menus.cpp).
    QMenu* makeFileMenu(const QList<explorer::CommandNode>& nodes);
    void openFileMenu();
    void menuAboutToShow(QMenu* menu);
    void fillRecents();

    // The peek (RibbonView+Peek.cpp).
    void peek(explorer::RibbonTabID tab, RibbonStripButton* button);
    void closePeek();
    void peekClosedItself();
    bool pressOnPeek(const QMouseEvent& press);
    bool keyOnPeek(QKeyEvent& key);
    bool consumeDismissal(explorer::RibbonTabID tab, std::optional<quint64> now);
    bool releaseThroughPeek(const QMouseEvent& release);

    const CommandActions& m_actions;
    WindowSources m_sources;
    bool m_isCollapsed = false;
    explorer::RibbonTabID m_selectedTab = explorer::RibbonTabID::home;
    QSet<explorer::RibbonTabID> m_hiddenTabs{explorer::RibbonTabID::drive};
    QList<explorer::RibbonTab> m_tabs;
    std::optional<explorer::CommandContext> m_context;
    CommandMenuKeys m_keys;
    RibbonStripButton* m_fileButton = nullptr;
    QHash<explorer::RibbonTabID, RibbonStripButton*> m_tabButtons;
    RibbonStripButton* m_collapseButton = nullptr;
    QHash<explorer::RibbonTabID, double> m_stripWidths;
    QPointer<QMenu> m_fileMenu;
    QPointer<QMenu> m_recentsMenu;
    QHash<explorer::RibbonTabID, RibbonBodyView*> m_bodies;
    QPointer<QFrame> m_peek;
    RibbonBodyView* m_peekBody = nullptr;
    std::optional<explorer::RibbonTabID> m_peekTab;
    std::optional<explorer::RibbonTabID> m_dismissedTab;
    quint64 m_dismissedAt = 0;
    /// The tab whose button a press that closed the peek landed on, and the ribbon's window, watched for its
    /// release: Qt neither replays that press nor hands its release to a widget.
    std::optional<explorer::RibbonTabID> m_pressedThroughPeek;
    QPointer<QWindow> m_releaseWatch;
    /// The time stamp of the mouse release that is clicking a tab button now; none for a click without one.
    std::optional<quint64> m_tabRelease;
    QFont m_font;
    int m_rebuildCount = 0;
};

}  // namespace qv::explorerapp
