#include "PlatformX11/XcbWaits.h"

#include <poll.h>

#include <cstdlib>

namespace qv::platform::xcbwaits {

bool waitForSocket(xcb_connection_t* connection, XcbConnection::Deadline deadline)
{
    const int left = deadline.remainingMilliseconds();
    if (left <= 0)
        return false;
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    ::poll(&descriptor, 1, left);
    return true;
}

Expected<void, XcbRequestError> checkedResult(xcb_connection_t* connection, xcb_void_cookie_t cookie, bool synced)
{
    if (!synced) {
        xcb_discard_reply(connection, cookie.sequence);
        return Unexpected(XcbRequestError{});
    }
    void* answer = nullptr;
    xcb_generic_error_t* error = nullptr;
    xcb_poll_for_reply(connection, cookie.sequence, &answer, &error);
    std::free(answer);
    const XcbPtr<xcb_generic_error_t> owned(error);
    if (owned)
        return Unexpected(XcbRequestError{owned->error_code});
    return {};
}

bool answeredAfter(const std::optional<unsigned int>& synced, unsigned int sequence)
{
    return synced && qint32(*synced - sequence) > 0;
}

}  // namespace qv::platform::xcbwaits

namespace qv::platform {

void XcbDueReplies::take(xcb_connection_t* connection)
{
    if (m_taking)
        return;  // a handler's own wait: the running loop below goes on
    m_taking = true;
    for (bool any = true; any && !xcb_connection_has_error(connection);) {
        any = false;
        for (std::size_t i = 0; i < m_due.size();) {
            void* answer = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (!xcb_poll_for_reply(connection, m_due[i].sequence, &answer, &error)) {
                ++i;
                continue;
            }
            std::free(error);
            const Handler handler = std::move(m_due[i].handler);
            m_due.erase(m_due.begin() + std::ptrdiff_t(i));
            handler(XcbPtr<void>(answer));
            any = true;
        }
    }
    m_taking = false;
}

}  // namespace qv::platform
