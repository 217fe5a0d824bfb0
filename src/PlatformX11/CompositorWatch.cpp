#include "PlatformX11/CompositorWatch.h"

#include <array>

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
    auto opened = XcbConnection::open();
    if (!opened)
        return;
    m_connection = std::move(*opened);
    const auto deadline = XcbConnection::Deadline::fromNow();
    m_connection->prefetchExtension(&xcb_xfixes_id);
    static constexpr std::array<const char*, 1> names{"_NET_WM_CM_S0"};
    m_selection = m_connection->internAtoms(names, deadline).value(0);
    if (m_selection == XCB_ATOM_NONE)
        return;
    const xcb_query_extension_reply_t* fixes = m_connection->extension(&xcb_xfixes_id, deadline);
    // Selection events need the version announced first.
    if (fixes && fixes->present
        && m_connection->reply<xcb_xfixes_query_version_reply_t>(xcb_xfixes_query_version(m_connection->raw(), 2, 0),
                                                                 deadline)) {
        m_xfixesEvent = fixes->first_event;
        xcb_xfixes_select_selection_input(m_connection->raw(), m_connection->root(), m_selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        m_events = m_connection->addEventHandler([this](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) != quint8(m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY))
                return;
            const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
            if (notify.selection != m_selection)
                return;
            const bool compositing = notify.owner != XCB_WINDOW_NONE;
            if (compositing == m_compositing)
                return;
            m_compositing = compositing;
            Q_EMIT compositingChanged(compositing);
        });
    }
    // Read after selecting, so no change in between goes unseen.
    readOwner();
}

CompositorWatch::~CompositorWatch() = default;

void CompositorWatch::readOwner()
{
    const auto owner = m_connection->reply<xcb_get_selection_owner_reply_t>(
        xcb_get_selection_owner(m_connection->raw(), m_selection), XcbConnection::Deadline::fromNow());
    // Unknown counts as none: the opaque look is right on any display.
    m_compositing = owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace qv::platform

#include "moc_CompositingSensing.cpp"
#include "moc_CompositorWatch.cpp"
