#include "PlatformX11/CompositorWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "PlatformX11/XcbConnection.h"

namespace qv::platform {

CompositingSensing::~CompositingSensing() = default;

CompositorWatch& CompositorWatch::shared()
{
    static QPointer<CompositorWatch> watch;
    if (!watch)
        watch = new CompositorWatch(QCoreApplication::instance());
    return *watch;
}

CompositorWatch::CompositorWatch(QObject* parent) : CompositingSensing(parent)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        m_compositing = true;
        return;
    }
    if (auto opened = XcbConnection::open())
        watch(std::move(*opened));
}

CompositorWatch::CompositorWatch(std::unique_ptr<XcbConnection> connection, QObject* parent)
    : CompositingSensing(parent)
{
    if (connection)
        watch(std::move(connection));
}

CompositorWatch::~CompositorWatch() = default;

void CompositorWatch::watch(std::unique_ptr<XcbConnection> connection)
{
    m_connection = std::move(connection);
    // One batch, answered within one bound if the server can; what misses it is taken when it comes.
    m_connection->prefetchExtension(&xcb_xfixes_id);
    static constexpr char name[] = "_NET_WM_CM_S0";
    m_connection->whenAnswered<xcb_intern_atom_reply_t>(xcb_intern_atom(m_connection->raw(), 0, sizeof name - 1, name),
                                                        [this](XcbPtr<xcb_intern_atom_reply_t> atom) {
                                                            if (atom)
                                                                m_selection = atom->atom;
                                                        });
    m_connection->syncLater([this] { selectChanges(); });
    m_connection->settle(XcbConnection::Deadline::fromNow());
}

void CompositorWatch::selectChanges()
{
    if (m_selection == XCB_ATOM_NONE)
        return;
    // The round trip brought XFixes' data in: asking no longer waits.
    const xcb_query_extension_reply_t* fixes =
        m_connection->extension(&xcb_xfixes_id, XcbConnection::Deadline::fromNow());
    if (!fixes) {
        readOwner();
        return;
    }
    // Selection events need the version announced first.
    m_connection->whenAnswered<xcb_xfixes_query_version_reply_t>(
        xcb_xfixes_query_version(m_connection->raw(), 2, 0),
        [this, firstEvent = fixes->first_event](XcbPtr<xcb_xfixes_query_version_reply_t> version) {
            if (version) {
                m_xfixesEvent = firstEvent;
                xcb_xfixes_select_selection_input(m_connection->raw(), m_connection->root(), m_selection,
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                                      | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                                      | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
                m_events = m_connection->addEventHandler([this](const xcb_generic_event_t& event) {
                    if ((event.response_type & 0x7f) != quint8(m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY))
                        return;
                    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
                    if (notify.selection == m_selection)
                        setCompositing(notify.owner != XCB_WINDOW_NONE);
                });
            }
            // Read after selecting, so no change in between goes unseen.
            readOwner();
        });
}

void CompositorWatch::readOwner()
{
    m_connection->whenAnswered<xcb_get_selection_owner_reply_t>(
        xcb_get_selection_owner(m_connection->raw(), m_selection),
        // Unknown counts as none: the opaque look is right on any display.
        [this](XcbPtr<xcb_get_selection_owner_reply_t> owner) {
            setCompositing(owner && owner->owner != XCB_WINDOW_NONE);
        });
}

void CompositorWatch::setCompositing(bool compositing)
{
    if (compositing == m_compositing)
        return;
    m_compositing = compositing;
    Q_EMIT compositingChanged(compositing);
}

}  // namespace qv::platform

#include "moc_CompositingSensing.cpp"
#include "moc_CompositorWatch.cpp"
