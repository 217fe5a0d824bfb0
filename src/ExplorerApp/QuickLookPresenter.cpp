#include "ExplorerApp/QuickLookPresenter.h"

#include <QScreen>
#include <QWindow>

#include "ExplorerApp/PreviewPanel.h"
#include "ExplorerCore/DiskFileSystem.h"

namespace qv::explorerapp {

QuickLookPresenter& QuickLookPresenter::shared()
{
    static QuickLookPresenter* presenter = new QuickLookPresenter(std::make_shared<explorer::DiskFileSystem>());
    return *presenter;
}

QuickLookPresenter::QuickLookPresenter(std::shared_ptr<const explorer::FileSystemService> fs, QObject* parent)
    : QObject(parent), m_fs(std::move(fs))
{
}

PreviewPanel* QuickLookPresenter::panel() const
{
    return m_panel;
}

QuickLookPresenter::~QuickLookPresenter()
{
    // The panel's hiding while it is deleted must not call back into a presenter that is going.
    if (PreviewPanel* panel = m_panel.data()) {
        panel->disconnect(this);
        delete panel;
    }
}

PreviewPanel* QuickLookPresenter::ensurePanel()
{
    if (!m_panel) {
        m_panel = new PreviewPanel(m_fs);
        connect(m_panel, &PreviewPanel::closeRequested, this, &QuickLookPresenter::close);
        connect(m_panel, &PreviewPanel::hidden, this, &QuickLookPresenter::endControl);
    }
    return m_panel;
}

bool QuickLookPresenter::present(const QStringList& items, QWidget* window)
{
    if (items.isEmpty() || !window)
        return false;
    QWidget* host = window->window();
    PreviewPanel* panel = ensurePanel();
    if (!panel)
        return false;
    QWidget* focused = host->focusWidget();
    // Presenting again from the same window while the panel is up keeps the first widget to give the focus to.
    if (!(m_controlling && m_hostWindow == host && focused == m_previousFocus) || !m_previousFocus)
        m_previousFocus = focused;
    m_hostWindow = host;
    m_items = items;
    m_controlling = true;
    panel->setItems(items);
    if (!panel->isVisible()) {
        panel->winId();
        if (QWindow* handle = panel->windowHandle())
            handle->setTransientParent(host->windowHandle());
        // Left to the window manager, a panel of no position of its own lands in a corner of the screen. Its frame
        // is taken to be like the host's until the window manager has framed it; the position asked for is the
        // inside's (a frame position before the first showing would be taken as the inside's too).
        const QScreen* screen = host->screen();
        const QSize frame = host->frameGeometry().size() - host->geometry().size();
        const QPoint inset = host->geometry().topLeft() - host->frameGeometry().topLeft();
        const QPoint at =
            placement(host->frameGeometry(), panel->size() + frame, screen ? screen->availableGeometry() : QRect());
        panel->setGeometry(QRect(at + inset, panel->size()));
    }
    panel->show();
    panel->raise();
    panel->setFocus(Qt::ActiveWindowFocusReason);
    panel->activateWindow();
    return true;
}

QPoint QuickLookPresenter::placement(const QRect& hostFrame, const QSize& panelFrame, const QRect& available)
{
    QRect panel(QPoint(), panelFrame);
    panel.moveCenter(hostFrame.center());
    if (available.isEmpty())
        return panel.topLeft();
    // On the host's screen: the right and bottom edges first, so that a panel larger than the screen keeps its top
    // left corner, and with it its title bar, in view.
    if (panel.right() > available.right())
        panel.moveRight(available.right());
    if (panel.bottom() > available.bottom())
        panel.moveBottom(available.bottom());
    if (panel.left() < available.left())
        panel.moveLeft(available.left());
    if (panel.top() < available.top())
        panel.moveTop(available.top());
    return panel.topLeft();
}

void QuickLookPresenter::close()
{
    if (m_panel && m_panel->isVisible())
        m_panel->hide();
    else
        endControl();
}

bool QuickLookPresenter::isPresenting() const
{
    return m_controlling;
}

void QuickLookPresenter::endControl()
{
    if (!m_controlling)
        return;
    m_controlling = false;
    m_items.clear();
    if (m_panel)
        m_panel->setItems({});
    if (QWidget* host = m_hostWindow.data()) {
        QWidget* focused = host->focusWidget();
        host->activateWindow();
        // Another widget the user focused meanwhile keeps the focus; otherwise it goes back where it was.
        if (!focused || focused == m_previousFocus) {
            if (QWidget* previous = m_previousFocus.data())
                previous->setFocus(Qt::OtherFocusReason);
            else
                host->setFocus(Qt::OtherFocusReason);
        }
    }
    m_previousFocus.clear();
    m_hostWindow.clear();
    Q_EMIT ended();
}

void QuickLookPresenter::applyLanguage()
{
    if (m_panel)
        m_panel->applyLanguage();
}

}  // namespace qv::explorerapp

#include "moc_QuickLookPresenter.cpp"
