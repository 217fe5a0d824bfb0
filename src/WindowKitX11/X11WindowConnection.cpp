#include "WindowKitX11/X11WindowConnection.h"

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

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
    result->startReading();
    return result;
}

X11WindowConnection::X11WindowConnection(xcb_connection_t* connection, const xcb_screen_t* screen)
    : XcbConnection(connection, screen), m_rootSize(screen->width_in_pixels, screen->height_in_pixels)
{
}

bool X11WindowConnection::setUp()
{
    // Everything is asked in one batch and answered within one bound.
    prefetchExtension(&xcb_randr_id);
    prefetchExtension(&xcb_res_id);
    const Deadline deadline = Deadline::fromNow();
    const QList<xcb_atom_t> atoms = internAtoms(kX11AtomNames, deadline);
    for (std::size_t i = 0; i < kX11AtomCount; ++i)
        m_atoms[i] = atoms[qsizetype(i)];
    if (sync(deadline)) {
        // The round trip brought the extensions' answers in: asking no longer waits.
        const xcb_query_extension_reply_t* randr = extension(&xcb_randr_id, deadline);
        const xcb_query_extension_reply_t* res = extension(&xcb_res_id, deadline);
        std::optional<xcb_randr_query_version_cookie_t> randrVersion;
        if (randr)
            randrVersion = xcb_randr_query_version(raw(), 1, 5);
        std::optional<xcb_res_query_version_cookie_t> resVersion;
        if (res)
            resVersion = xcb_res_query_version(raw(), 1, 2);
        const Deadline versions = Deadline::fromNow();
        if (randrVersion) {
            if (auto version = reply<xcb_randr_query_version_reply_t>(*randrVersion, versions)) {
                m_randrEventBase = randr->first_event;
                m_hasMonitors = version->major_version > 1 || version->minor_version >= 5;
            }
        }
        if (resVersion) {
            if (auto version = reply<xcb_res_query_version_reply_t>(*resVersion, versions))
                m_hasClientIds = version->server_major > 1 || version->server_minor >= 2;
        }
    }
    if (hasError())
        return false;

    const uint32_t rootMask =
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(raw(), root(), XCB_CW_EVENT_MASK, &rootMask);
    if (m_randrEventBase)
        xcb_randr_select_input(raw(), root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE
                                   | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    return true;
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
