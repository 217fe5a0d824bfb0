#include "QuorvelleCoreUI/TabbedWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "QuorvelleCoreUI/TabbedWindowDelegate.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCoreUI/WindowFrames.h"

namespace qv {

namespace {

QPointer<TabbedWindow>& keyWindowSlot()
{
    static QPointer<TabbedWindow> key;
    return key;
}

}  // namespace

TabbedWindow::TabbedWindow(const QString& tabbingIdentifier) : m_tabbingIdentifier(tabbingIdentifier)
{
    setLayout(new QVBoxLayout);
    layout()->setContentsMargins(0, 0, 0, 0);
    auto* group = new WindowTabGroup(tabbingIdentifier);
    group->insert(this, 0);
}

TabbedWindow::~TabbedWindow()
{
    if (m_group)
        m_group->take(this);
}

void TabbedWindow::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    if (m_group)
        m_group->pageChanged(this);
    Q_EMIT titleChanged();
}

void TabbedWindow::setRepresentedFile(const std::optional<QString>& path)
{
    m_representedFile = path;
    if (m_group)
        m_group->pageChanged(this);
}

void TabbedWindow::setDocumentEdited(bool edited)
{
    if (m_edited == edited)
        return;
    m_edited = edited;
    if (m_group)
        m_group->pageChanged(this);
    Q_EMIT documentEditedChanged();
}

void TabbedWindow::setAccessoryView(QWidget* view)
{
    if (m_accessory == view)
        return;
    if (m_accessory)
        m_accessory->deleteLater();
    m_accessory = view;
    if (m_group)
        m_group->pageChanged(this);
    Q_EMIT accessoryChanged();
}

WindowTabGroup* TabbedWindow::tabGroup() const
{
    return m_group;
}

QList<TabbedWindow*> TabbedWindow::tabbedWindows() const
{
    return m_group ? m_group->windows() : QList<TabbedWindow*>{const_cast<TabbedWindow*>(this)};
}

void TabbedWindow::addTabbedWindow(TabbedWindow* window, Ordering ordering)
{
    if (!window || window == this || !m_group)
        return;
    const qsizetype index = m_group->indexOf(this) + (ordering == Ordering::above ? 1 : 0);
    const bool wasShown = window->m_group && window->m_group->isVisible();
    m_group->insert(window, index);
    if (wasShown || m_group->isVisible())
        m_group->show();
}

void TabbedWindow::moveTabToNewWindow()
{
    if (!m_group || m_group->windows().size() < 2)
        return;
    const QRect old = m_group->geometry();
    auto* group = new WindowTabGroup(m_tabbingIdentifier);
    group->insert(this, 0);
    group->setGeometry(old.translated(30, 30));
    group->show();
}

QRect TabbedWindow::frame() const
{
    return m_group ? m_group->geometry() : QRect();
}

void TabbedWindow::setFrame(const QRect& frame)
{
    if (m_group)
        m_group->setGeometry(frame);
}

void TabbedWindow::center()
{
    if (!m_group)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = m_group->geometry();
    frame.moveCenter(screen->availableGeometry().center());
    m_group->setGeometry(frame);
}

QPoint TabbedWindow::cascadeTopLeft(QPoint from)
{
    if (!m_group)
        return from;
    QPoint origin = from.isNull() ? m_group->geometry().topLeft() : from + QPoint(24, 24);
    m_group->move(origin);
    return origin;
}

void TabbedWindow::setFrameAutosaveName(const QString& name)
{
    m_frameAutosaveName = name;
    if (m_group && !name.isEmpty() && m_group->isVisible())
        saveFrame(name, m_group->geometry());
}

void TabbedWindow::setFrameStore(std::shared_ptr<KeyValueStore> store)
{
    WindowFrames::setStore(std::move(store));
}

std::optional<QRect> TabbedWindow::savedFrame(const QString& name)
{
    return WindowFrames::saved(name);
}

void TabbedWindow::saveFrame(const QString& name, const QRect& frame)
{
    WindowFrames::save(name, frame);
}

void TabbedWindow::orderFront()
{
    if (!m_group)
        return;
    m_group->setSelectedWindow(this);
    m_group->show();
    m_group->raise();
    m_group->noteOrderedFront();
}

void TabbedWindow::makeKeyAndOrderFront()
{
    orderFront();
    if (m_group)
        m_group->activateWindow();
    becomeKey();
}

void TabbedWindow::becomeKey()
{
    QPointer<TabbedWindow> previous = keyWindowSlot();
    if (previous == this)
        return;
    keyWindowSlot() = this;
    if (previous && previous->m_delegate)
        previous->m_delegate->windowDidResignKey(previous);
    if (m_delegate)
        m_delegate->windowDidBecomeKey(this);
}

bool TabbedWindow::isKeyWindow() const
{
    return keyWindowSlot() == this;
}

bool TabbedWindow::isOnScreen() const
{
    return m_group && m_group->isVisible() && m_group->selectedWindow() == this;
}

bool TabbedWindow::isMiniaturized() const
{
    return m_group && m_group->isMinimized();
}

TabbedWindow* TabbedWindow::keyWindow()
{
    return keyWindowSlot();
}

QList<TabbedWindow*> TabbedWindow::orderedWindows()
{
    QList<TabbedWindow*> windows;
    for (WindowTabGroup* group : WindowTabGroup::orderedGroups()) {
        TabbedWindow* selected = group->selectedWindow();
        if (selected)
            windows.append(selected);
        for (TabbedWindow* window : group->windows())
            if (window != selected)
                windows.append(window);
    }
    return windows;
}

void TabbedWindow::performClose()
{
    performClose(CloseGesture::tab);
}

void TabbedWindow::performClose(CloseGesture gesture)
{
    if (m_closing)
        return;
    m_closeGesture = gesture;
    const bool shouldClose = !m_delegate || m_delegate->windowShouldClose(this);
    m_closeGesture = CloseGesture::tab;
    if (!shouldClose)
        return;
    closeWindow();
}

void TabbedWindow::closeWindow()
{
    if (m_closing)
        return;
    m_closing = true;
    if (m_delegate)
        m_delegate->windowWillClose(this);
    if (keyWindowSlot() == this)
        keyWindowSlot() = nullptr;
    if (m_group)
        m_group->take(this);
    hide();
    deleteLater();
}

void TabbedWindow::setContentWidget(QWidget* content)
{
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

}  // namespace qv

#include "moc_TabbedWindow.cpp"
