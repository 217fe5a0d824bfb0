#include "WindowKitX11/X11WindowConnection.h"

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstring>

namespace qv::windowkit {

std::unique_ptr<X11WindowConnection> X11WindowConnection::open(const QByteArray& displayName)
{
    const auto [connection, screenNumber] = connectRaw(displayName);
    return adopt(connection, screenNumber);
}

std::unique_ptr<X11WindowConnection> X11WindowConnection::adopt(xcb_connection_t* connection, int screenNumber)
{
    const auto screen = screenOf(connection, screenNumber);
    if (!screen)
        return nullptr;
    std::unique_ptr<X11WindowConnection> result(new X11WindowConnection(connection, *screen));
    if (!result->setUp())
        return nullptr;
    result->m_opened = true;
    result->startReading();
    return result;
}

X11WindowConnection::X11WindowConnection(xcb_connection_t* connection, const xcb_screen_t* screen)
    : XcbConnection(connection, screen), m_rootSize(screen->width_in_pixels, screen->height_in_pixels)
{
}

bool X11WindowConnection::setUp()
{
    // Everything is asked in one batch, answered within one bound if the server can; an answer that misses it is
    // taken when it comes.
    prefetchExtension(&xcb_randr_id);
    prefetchExtension(&xcb_res_id);
    for (std::size_t i = 0; i < kX11AtomCount; ++i) {
        const char* name = kX11AtomNames[i];
        ++m_due;
        whenAnswered<xcb_intern_atom_reply_t>(xcb_intern_atom(raw(), 0, static_cast<uint16_t>(std::strlen(name)), name),
                                              [this, i](platform::XcbPtr<xcb_intern_atom_reply_t> answer) {
                                                  if (answer)
                                                      m_atoms[i] = answer->atom;
                                                  answered();
                                              });
    }
    ++m_due;
    syncLater([this] {
        askVersions();
        answered();
    });

    const uint32_t rootMask =
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(raw(), root(), XCB_CW_EVENT_MASK, &rootMask);
    settle(Deadline::fromNow());
    return !hasError();
}

void X11WindowConnection::askVersions()
{
    // The round trip brought the extensions' answers in: asking no longer waits.
    const Deadline now = Deadline::fromNow();
    if (const xcb_query_extension_reply_t* randr = extension(&xcb_randr_id, now)) {
        ++m_due;
        whenAnswered<xcb_randr_query_version_reply_t>(
            xcb_randr_query_version(raw(), 1, 5),
            [this, firstEvent = randr->first_event](platform::XcbPtr<xcb_randr_query_version_reply_t> version) {
                if (version) {
                    m_randrEventBase = firstEvent;
                    m_hasMonitors = version->major_version > 1 || version->minor_version >= 5;
                    xcb_randr_select_input(raw(), root(),
                                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE
                                               | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
                    flush();
                }
                answered();
            });
    }
    if (extension(&xcb_res_id, now)) {
        ++m_due;
        whenAnswered<xcb_res_query_version_reply_t>(
            xcb_res_query_version(raw(), 1, 2), [this](platform::XcbPtr<xcb_res_query_version_reply_t> version) {
                if (version)
                    m_hasClientIds = version->server_major > 1 || version->server_minor >= 2;
                answered();
            });
    }
}

void X11WindowConnection::answered()
{
    if (--m_due > 0)
        return;
    if (!m_opened) {
        m_complete = true;
        return;
    }
    // Announced from the main loop, never in the middle of a call that hands out events; complete only once
    // announced, so that whoever sees it complete knows its users have caught up.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_complete = true;
            Q_EMIT completed();
        },
        Qt::QueuedConnection);
}

void X11WindowConnection::eventRead(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
        return;
    const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
    if (configure.window == root())
        m_rootSize = QSize(configure.width, configure.height);
}

}  // namespace qv::windowkit

#include "moc_X11WindowConnection.cpp"
