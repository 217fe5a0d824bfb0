#include "Agent/WindowPresenter.h"

#include <cstdlib>
#include <memory>

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include "QuorvelleCore/Foundation/Log.h"

namespace qv::agent {

namespace {

constexpr auto kAwaitedAnswerName = "qv.windowPresenter.awaitedAnswer";

void bringForward(QWidget& window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

template <class Reply>
using PresenterXcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

/// Whether _NET_ACTIVE_WINDOW on the root of `window`'s screen names the window while it is viewable: a window
/// taken off the screen behind the toolkit's back can still be named there, but holds no focus.
bool namedActiveAndViewable(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_intern_atom_cookie_t atomCookie = xcb_intern_atom(connection, 1, 18, "_NET_ACTIVE_WINDOW");
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(connection, window);
    const xcb_get_window_attributes_cookie_t attributesCookie = xcb_get_window_attributes(connection, window);
    const PresenterXcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection, atomCookie, nullptr),
                                                          &std::free);
    const PresenterXcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, treeCookie, nullptr),
                                                         &std::free);
    const PresenterXcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, attributesCookie, nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE || !tree || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    const PresenterXcbReply<xcb_get_property_reply_t> active(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, tree->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    if (!active || active->type != XCB_ATOM_WINDOW || active->format != 32
        || xcb_get_property_value_length(active.get()) < 4)
        return false;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get())) == window;
}

/// Awaits the window manager's answer to one presentation of its window; lives as the window's child and goes
/// once the answer is known.
class AwaitedActivation final : public QObject {
    Q_OBJECT

public:
    explicit AwaitedActivation(QWidget& window) : QObject(&window), m_window(&window)
    {
        setObjectName(QLatin1String(kAwaitedAnswerName));
        m_bound.setSingleShot(true);
        connect(&m_bound, &QTimer::timeout, this, [this] { decide(true); });
        window.installEventFilter(this);
    }

    /// Waits anew, with the latest watch; a later presentation's watch replaces an earlier one's.
    void restart(WindowPresenter::ActivationWatch watch)
    {
        m_watch = std::move(watch);
        m_bound.start(m_watch.bound);
    }

    /// A window already in front gets no focus-in: it is asked at once.
    void askNow() { decide(false); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::WindowActivate)
            decide(false);
        return false;
    }

private:
    bool isActive() const
    {
        return m_watch.isActive ? m_watch.isActive(*m_window) : WindowPresenter::isActiveWindow(*m_window);
    }

    /// With the answer in, or at the bound, where no answer is a refusal.
    void decide(bool boundPassed)
    {
        if (m_decided || !m_window)
            return;
        const bool active = isActive();
        if (!active && !boundPassed)
            return;
        m_decided = true;
        // The next presentation awaits an answer of its own.
        setObjectName(QString());
        m_bound.stop();
        m_window->removeEventFilter(this);
        // A window hidden meanwhile was not refused anything.
        if (!active && m_window->isVisible()) {
            qCInfo(lcShell).noquote() << QStringLiteral(
                                             "ativação recusada ao apresentar %1; janela posta à frente sem ativar")
                                             .arg(m_window->windowTitle());
        }
        if (m_watch.settled)
            m_watch.settled(active);
        deleteLater();
    }

    QPointer<QWidget> m_window;
    WindowPresenter::ActivationWatch m_watch;
    QTimer m_bound;
    bool m_decided = false;
};

}  // namespace

bool WindowPresenter::isActiveWindow(const QWidget& window)
{
    if (window.isActiveWindow())
        return true;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window.testAttribute(Qt::WA_WState_Created))
        return false;
    return namedActiveAndViewable(x11->connection(), xcb_window_t(window.winId()));
}

void WindowPresenter::present(QWidget& window, ActivationWatch watch)
{
    auto* awaited = window.findChild<AwaitedActivation*>(QLatin1String(kAwaitedAnswerName), Qt::FindDirectChildrenOnly);
    if (!awaited)
        awaited = new AwaitedActivation(window);
    awaited->restart(std::move(watch));
    bringForward(window);
    // The window manager may only take the request once the current event is handled.
    QTimer::singleShot(0, awaited, [target = QPointer(&window), awaited = QPointer(awaited)] {
        if (!target || !awaited)
            return;
        if (target->isVisible())
            bringForward(*target);
        awaited->askNow();
    });
}

}  // namespace qv::agent

#include "WindowPresenter.moc"
