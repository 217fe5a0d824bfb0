#include "QuorvelleUI/OverlayPanel.h"

#include <algorithm>
#include <array>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>
#include <QScreen>

#include <xcb/xcb.h>

#include "PlatformX11/XcbConnection.h"
#include "QuorvelleUI/OverlayPlacement.h"
#include "QuorvelleUI/SpokenName.h"

namespace qv::ui {

namespace {

/// Every live panel, for ordering by level.
QList<OverlayPanel*>& livePanels()
{
    static QList<OverlayPanel*> panels;
    return panels;
}

QSizeF contentSize(const QWidget* view)
{
    // A view nobody sized still has Qt's default geometry, which is not a size anyone chose.
    if (!view || !view->testAttribute(Qt::WA_Resized))
        return QSizeF(0, 0);
    return view->size();
}

/// Gives a window not yet mapped the skip-taskbar and skip-pager states, for which Qt has no flag; Qt keeps them when
/// it adds its own states at the map.
void skipTaskbarAndPager(WId window)
{
    // One connection for every panel, gone with the application.
    static QPointer<platform::XcbConnection> connection;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    if (!connection || connection->hasError()) {
        delete connection.data();
        auto opened = platform::XcbConnection::open();
        if (!opened)
            return;
        connection = opened->release();
        connection->setParent(QCoreApplication::instance());
    }
    static constexpr std::array<const char*, 3> names{"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR",
                                                      "_NET_WM_STATE_SKIP_PAGER"};
    const QList<xcb_atom_t> atoms = connection->internAtoms(names, platform::XcbConnection::Deadline::fromNow());
    if (atoms.size() != 3 || atoms.contains(0))
        return;
    const xcb_atom_t states[] = {atoms[1], atoms[2]};
    xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, xcb_window_t(window), atoms[0], XCB_ATOM_ATOM, 32, 2,
                        states);
    // The server has it before Qt's own connection maps the window.
    connection->sync(platform::XcbConnection::Deadline::fromNow());
}

}  // namespace

OverlayPanel::OverlayPanel(int level) : m_level(level)
{
    setObjectName(QStringLiteral("overlayPanel"));
    // A panel that names itself replaces this.
    nameInSuiteLanguage(*this, QStringLiteral("overlay.panel"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    applyConfiguration();
    livePanels().append(this);
}

OverlayPanel::~OverlayPanel()
{
    livePanels().removeAll(this);
}

void OverlayPanel::setConfiguration(Configuration configuration)
{
    if (m_configuration == configuration)
        return;
    m_configuration = configuration;
    const bool shown = isVisible();
    if (shown)
        hide();
    applyConfiguration();
}

void OverlayPanel::applyConfiguration()
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (m_configuration == Configuration::overlay) {
        // Outside the window manager's care: never focused, on every desktop, above full-screen windows.
        flags |= Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
    }
    setWindowFlags(flags);
    setAttribute(Qt::WA_X11DoNotAcceptFocus, m_configuration == Configuration::overlay);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void OverlayPanel::setContentView(QWidget* view)
{
    if (m_content == view)
        return;
    if (m_content)
        delete m_content.data();
    m_content = view;
    if (view) {
        view->setParent(this);
        view->move(0, 0);
        view->show();
    }
}

void OverlayPanel::showOn(QScreen* screen)
{
    const QRectF visible = screen ? QRectF(screen->availableGeometry()) : QRectF();
    const QSizeF fitting = m_content ? QSizeF(m_content->sizeHint().expandedTo(QSize(0, 0))) : QSizeF(0, 0);
    const QRectF frame = OverlayPlacement::frame(contentSize(m_content), fitting, size(), visible);
    const QRect window(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height()));
    setGeometry(window);
    if (m_content)
        m_content->setGeometry(0, 0, window.width(), window.height());
    if (m_configuration == Configuration::managed && !isVisible())
        skipTaskbarAndPager(winId());
    show();
    raiseByLevel();
}

void OverlayPanel::dismiss()
{
    hide();
}

void OverlayPanel::raiseByLevel()
{
    raise();
    QList<OverlayPanel*> above;
    for (OverlayPanel* panel : std::as_const(livePanels()))
        if (panel != this && panel->isVisible() && panel->m_level > m_level)
            above.append(panel);
    std::stable_sort(above.begin(), above.end(), [](auto* a, auto* b) { return a->m_level < b->m_level; });
    for (OverlayPanel* panel : std::as_const(above))
        panel->raise();
}

}  // namespace qv::ui

#include "moc_OverlayPanel.cpp"
