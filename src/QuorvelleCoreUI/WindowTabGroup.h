#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace qv {

class TabbedWindow;

/// The top-level window of one tab group: a tab bar over the selected tab's page. It holds its pages in
/// tab order and goes away with its last one.
class WindowTabGroup final : public QWidget {
    Q_OBJECT
public:
    /// What a program calls its groups' parts: object names begin with `objectPrefix`, the rest are strings keys.
    /// `tabBarFromTwoTabs` hides the tab bar of a group with one tab (the editor's groups always show theirs).
    struct Naming {
        QString objectPrefix;
        QString tabBarKey;
        QString pagesKey;
        QString moveToNewWindowKey;
        QString mergeAllWindowsKey;
        bool tabBarFromTwoTabs = false;
    };
    /// The names of the groups of one tabbing identifier, from the next group on; the editor's names otherwise.
    static void setNaming(const QString& identifier, Naming naming);
    static Naming naming(const QString& identifier);

    explicit WindowTabGroup(const QString& identifier);
    ~WindowTabGroup() override;

    QString identifier() const { return m_identifier; }
    QList<TabbedWindow*> windows() const;
    TabbedWindow* selectedWindow() const;
    void setSelectedWindow(TabbedWindow* window);
    qsizetype indexOf(const TabbedWindow* window) const { return m_windows.indexOf(window); }

    bool isTabBarVisible() const;
    void toggleTabBar();

    /// Puts a page in at `index` (clamped); it leaves its old group first.
    void insert(TabbedWindow* window, qsizetype index);
    /// Takes a page out; the group deletes itself later when that was its last page.
    void take(TabbedWindow* window);
    /// Moves every page of every other group with the same identifier into this one.
    void mergeAllWindows();

    /// The live groups front to back: a group moves to the front when it is raised or activated.
    static QList<WindowTabGroup*> orderedGroups();
    /// Puts this group at the front of `orderedGroups`.
    void noteOrderedFront();

    /// Refreshes the title bar and the tab of one page.
    void pageChanged(TabbedWindow* window);

    QTabBar* tabBar() const { return m_tabBar; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildTab(qsizetype index);
    /// Shows the page and gives its first responder the focus, which the page hidden last may have held.
    void showPage(TabbedWindow* window);
    void tabMoved(int from, int to);
    void currentChanged(int index);
    void tabContextMenu(const QPoint& position);
    void saveFrameIfOwned();
    void announceMembers();
    /// The group's minimum is the shown page's, not the largest of all its pages'.
    void fitShownPageMinimum();

    QString m_identifier;
    QList<TabbedWindow*> m_windows;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_stack = nullptr;
    bool m_updatingTabs = false;
};

}  // namespace qv
