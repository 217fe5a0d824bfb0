#include "PlatformX11/X11SelectionClient.h"

#include <xcb/res.h>
#include <xcb/xfixes.h>

#include "PlatformX11/XcbWaits.h"

namespace qv::platform {

namespace {

// Events read while waiting stay queued for the thread's own loop.
template <class Reply, class Cookie>
XcbPtr<Reply> reply(xcb_connection_t* connection, Cookie cookie, std::chrono::steady_clock::time_point deadline)
{
    auto wait = xcbwaits::waitForReply(connection, cookie.sequence, XcbConnection::Deadline(deadline), [] {});
    return XcbPtr<Reply>(static_cast<Reply*>(wait.reply.release()));
}

}  // namespace

Expected<X11SelectionClient, QString> X11SelectionClient::connect(const QByteArray& displayName,
                                                                  std::chrono::steady_clock::time_point deadline)
{
    const auto [connection, screenNumber] = XcbConnection::connectRaw(displayName);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return Unexpected(QStringLiteral("no connection to the X server"));
    }
    const auto screen = XcbConnection::screenOf(connection, screenNumber);
    if (!screen)
        return Unexpected(QStringLiteral("no such screen"));
    X11SelectionClient client;
    client.connection = connection;
    client.root = (*screen)->root;
    const auto failed = [connection] {
        xcb_disconnect(connection);
        return Unexpected(QStringLiteral("the X server did not answer"));
    };
    xcb_prefetch_extension_data(connection, &xcb_xfixes_id);
    xcb_prefetch_extension_data(connection, &xcb_res_id);
    if (!reply<xcb_get_input_focus_reply_t>(connection, xcb_get_input_focus(connection), deadline))
        return failed();
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (fixes && fixes->present) {
        if (!reply<xcb_xfixes_query_version_reply_t>(connection, xcb_xfixes_query_version(connection, 2, 0), deadline))
            return failed();
        client.fixesFirstEvent = fixes->first_event;
    }
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(connection, &xcb_res_id);
    client.hasRes = res && res->present;
    return client;
}

}  // namespace qv::platform
