#include "QuorvelleCoreUI/WindowTabGroup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHash>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowFrames.h"

namespace qv {

namespace {
QList<WindowTabGroup*>& liveGroups()
{
    static QList<WindowTabGroup*> groups;
    return groups;
}
// Front first; the window system gives no portable stacking order, so the groups keep their own.
QList<WindowTabGroup*>& stackingOrder()
{
    static QList<WindowTabGroup*> groups;
    return groups;
}
QHash<QString, WindowTabGroup::Naming>& namings()
{
    static QHash<QString, WindowTabGroup::Naming> table;
    return table;
}
}  // namespace

void WindowTabGroup::setNaming(const QString& identifier, Naming naming)
{
    namings().insert(identifier, std::move(naming));
}

WindowTabGroup::Naming WindowTabGroup::naming(const QString& identifier)
{
    static const Naming editor{QStringLiteral("notes"), QStringLiteral("notes.menu.window"),
                               QStringLiteral("notes.window.title"), QStringLiteral("notes.tab.moveToNewWindow"),
                               QStringLiteral("notes.tab.mergeAllWindows")};
    return namings().value(identifier, editor);
}

WindowTabGroup::WindowTabGroup(const QString& identifier) : QWidget(nullptr), m_identifier(identifier)
{
    const Naming names = naming(identifier);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(names.objectPrefix + QStringLiteral("TabGroup"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(names.objectPrefix + QStringLiteral("TabBar"));
    m_tabBar->setAccessibleName(L::string(names.tabBarKey));
    m_tabBar->setMovable(true);
    m_tabBar->setTabsClosable(true);
    m_tabBar->setExpanding(false);
    m_tabBar->setDocumentMode(true);
    m_tabBar->setElideMode(Qt::ElideMiddle);
    m_tabBar->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tabBar->setAutoHide(names.tabBarFromTwoTabs);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(names.objectPrefix + QStringLiteral("TabPages"));
    m_stack->setAccessibleName(L::string(names.pagesKey));
    layout->addWidget(m_tabBar);
    layout->addWidget(m_stack, 1);
    // A page that changes its minimum asks its stack for a new layout.
    m_stack->installEventFilter(this);
    resize(760, 560);
    connect(m_tabBar, &QTabBar::tabMoved, this, &WindowTabGroup::tabMoved);
    connect(m_tabBar, &QTabBar::currentChanged, this, &WindowTabGroup::currentChanged);
    connect(m_tabBar, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (index >= 0 && index < m_windows.size())
            m_windows[index]->performClose();
    });
    connect(m_tabBar, &QTabBar::customContextMenuRequested, this, &WindowTabGroup::tabContextMenu);
    liveGroups().append(this);
    stackingOrder().append(this);
}

WindowTabGroup::~WindowTabGroup()
{
    liveGroups().removeAll(this);
    stackingOrder().removeAll(this);
    for (TabbedWindow* window : std::as_const(m_windows))
        window->setGroup(nullptr);
}

QList<TabbedWindow*> WindowTabGroup::windows() const
{
    return m_windows;
}

TabbedWindow* WindowTabGroup::selectedWindow() const
{
    const int index = m_tabBar->currentIndex();
    return index >= 0 && index < m_windows.size() ? m_windows[index] : nullptr;
}

void WindowTabGroup::setSelectedWindow(TabbedWindow* window)
{
    const qsizetype index = m_windows.indexOf(window);
    if (index >= 0)
        m_tabBar->setCurrentIndex(int(index));
}

bool WindowTabGroup::isTabBarVisible() const
{
    return !m_tabBar->isHidden();
}

void WindowTabGroup::toggleTabBar()
{
    m_tabBar->setHidden(!m_tabBar->isHidden());
}

void WindowTabGroup::insert(TabbedWindow* window, qsizetype index)
{
    if (!window)
        return;
    if (WindowTabGroup* old = window->tabGroup(); old && old != this)
        old->take(window);
    else if (old == this)
        return;
    index = std::clamp<qsizetype>(index, 0, m_windows.size());
    m_updatingTabs = true;
    m_windows.insert(index, window);
    window->setGroup(this);
    m_stack->addWidget(window);
    m_tabBar->insertTab(int(index), window->title());
    m_updatingTabs = false;
    rebuildTab(index);
    setSelectedWindow(window);
    showPage(window);
    pageChanged(window);
    announceMembers();
}

void WindowTabGroup::showPage(TabbedWindow* window)
{
    m_stack->setCurrentWidget(window);
    fitShownPageMinimum();
    if (QWidget* first = window->initialFirstResponder())
        first->setFocus(Qt::OtherFocusReason);
}

bool WindowTabGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_stack && event->type() == QEvent::LayoutRequest)
        fitShownPageMinimum();
    return QWidget::eventFilter(watched, event);
}

void WindowTabGroup::fitShownPageMinimum()
{
    // A page without a minimum of its own leaves the stack's computed one.
    const QWidget* shown = m_stack->currentWidget();
    const QSize minimum = shown ? shown->minimumSize() : QSize(0, 0);
    if (m_stack->minimumSize() != minimum)
        m_stack->setMinimumSize(minimum);
}

void WindowTabGroup::announceMembers()
{
    for (TabbedWindow* window : QList<TabbedWindow*>(m_windows))
        Q_EMIT window->tabGroupChanged();
}

void WindowTabGroup::take(TabbedWindow* window)
{
    const qsizetype index = m_windows.indexOf(window);
    if (index < 0)
        return;
    const bool wasKey = window->isKeyWindow();
    m_updatingTabs = true;
    if (QWidget* accessory = m_tabBar->tabButton(int(index), QTabBar::LeftSide)) {
        m_tabBar->setTabButton(int(index), QTabBar::LeftSide, nullptr);
        accessory->setParent(nullptr);
        accessory->hide();
    }
    m_windows.removeAt(index);
    m_tabBar->removeTab(int(index));
    m_stack->removeWidget(window);
    window->setParent(nullptr);
    window->setGroup(nullptr);
    m_updatingTabs = false;
    Q_EMIT window->tabGroupChanged();
    if (m_windows.isEmpty()) {
        hide();
        deleteLater();
        return;
    }
    announceMembers();
    currentChanged(m_tabBar->currentIndex());
    if (wasKey && isActiveWindow())
        if (TabbedWindow* selected = selectedWindow())
            selected->becomeKey();
}

QList<WindowTabGroup*> WindowTabGroup::orderedGroups()
{
    return stackingOrder();
}

void WindowTabGroup::noteOrderedFront()
{
    stackingOrder().removeAll(this);
    stackingOrder().prepend(this);
}

void WindowTabGroup::mergeAllWindows()
{
    for (WindowTabGroup* other : QList<WindowTabGroup*>(liveGroups())) {
        if (other == this || other->m_identifier != m_identifier)
            continue;
        for (TabbedWindow* window : other->windows())
            insert(window, m_windows.size());
    }
}

void WindowTabGroup::pageChanged(TabbedWindow* window)
{
    const qsizetype index = m_windows.indexOf(window);
    if (index < 0)
        return;
    m_tabBar->setTabText(int(index), window->title() + (window->isDocumentEdited() ? QStringLiteral(" •") : QString()));
    m_tabBar->setTabToolTip(int(index), window->representedFile().value_or(window->title()));
    rebuildTab(index);
    if (window == selectedWindow()) {
        setWindowTitle(window->title() + QStringLiteral("[*]"));
        setWindowFilePath(window->representedFile().value_or(QString()));
        setWindowModified(window->isDocumentEdited());
    }
}

void WindowTabGroup::rebuildTab(qsizetype index)
{
    TabbedWindow* window = m_windows[index];
    QWidget* wanted = window->accessoryView();
    QWidget* current = m_tabBar->tabButton(int(index), QTabBar::LeftSide);
    if (current != wanted) {
        m_tabBar->setTabButton(int(index), QTabBar::LeftSide, wanted);
        if (wanted)
            wanted->show();
    }
    // The accessory's own close button stands in for the tab bar's.
    const bool ownClose = wanted && wanted->property("qvOwnsCloseButton").toBool();
    if (QWidget* native = m_tabBar->tabButton(int(index), QTabBar::RightSide))
        native->setVisible(!ownClose);
}

void WindowTabGroup::tabMoved(int from, int to)
{
    if (from < 0 || from >= m_windows.size() || to < 0 || to >= m_windows.size())
        return;
    m_windows.move(from, to);
}

void WindowTabGroup::currentChanged(int index)
{
    if (m_updatingTabs || index < 0 || index >= m_windows.size())
        return;
    TabbedWindow* window = m_windows[index];
    showPage(window);
    pageChanged(window);
    if (isActiveWindow() || (TabbedWindow::keyWindow() && TabbedWindow::keyWindow()->tabGroup() == this))
        window->becomeKey();
}

void WindowTabGroup::tabContextMenu(const QPoint& position)
{
    const int index = m_tabBar->tabAt(position);
    QMenu menu(this);
    const Naming names = naming(m_identifier);
    if (index >= 0 && m_windows.size() > 1) {
        TabbedWindow* window = m_windows[index];
        menu.addAction(L::string(names.moveToNewWindowKey), window, [window] { window->moveTabToNewWindow(); });
    }
    menu.addAction(L::string(names.mergeAllWindowsKey), this, [this] { mergeAllWindows(); });
    menu.exec(m_tabBar->mapToGlobal(position));
}

void WindowTabGroup::closeEvent(QCloseEvent* event)
{
    for (TabbedWindow* window : QList<TabbedWindow*>(m_windows))
        window->performClose(TabbedWindow::CloseGesture::window);
    if (!m_windows.isEmpty())
        event->ignore();
}

void WindowTabGroup::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        const Naming names = naming(m_identifier);
        m_tabBar->setAccessibleName(L::string(names.tabBarKey));
        m_stack->setAccessibleName(L::string(names.pagesKey));
    }
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        noteOrderedFront();
        if (TabbedWindow* selected = selectedWindow())
            selected->becomeKey();
    }
}

void WindowTabGroup::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    saveFrameIfOwned();
}

void WindowTabGroup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    saveFrameIfOwned();
}

void WindowTabGroup::saveFrameIfOwned()
{
    if (!isVisible())
        return;
    for (TabbedWindow* window : std::as_const(m_windows))
        if (!window->frameAutosaveName().isEmpty())
            WindowFrames::save(window->frameAutosaveName(), geometry());
}

}  // namespace qv

#include "moc_WindowTabGroup.cpp"
