#pragma once

#include <cstdlib>
#include <optional>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "PlatformX11/XcbConnection.h"

// The bounded reply wait and request check both connection kinds share; each adds what its reading of events needs.
namespace qv::platform::xcbwaits {

enum class ReplyEnd { answered, broken, timedOut };

struct ReplyWait {
    ReplyEnd end;
    XcbPtr<void> reply;  // null after an X error too
};

/// Waits until the socket is readable or the deadline passes; false once it has passed.
bool waitForSocket(xcb_connection_t* connection, XcbConnection::Deadline deadline);

/// Polls for request `sequence` until `deadline`; `afterPoll` runs after every poll, which may have read events
/// off the socket. A request not answered in time is discarded, so its late reply never piles up.
template <class AfterPoll>
ReplyWait waitForReply(xcb_connection_t* connection, unsigned int sequence, XcbConnection::Deadline deadline,
                       AfterPoll&& afterPoll)
{
    xcb_flush(connection);
    for (;;) {
        void* answer = nullptr;
        xcb_generic_error_t* error = nullptr;
        int done = xcb_poll_for_reply(connection, sequence, &answer, &error);
        afterPoll();
        // Reading events may have taken the reply off the socket, which then would not wake the wait below: look
        // once more, with no read in between, before sleeping.
        if (!done && (done = xcb_poll_for_reply(connection, sequence, &answer, &error)))
            afterPoll();
        if (done) {
            std::free(error);
            return {ReplyEnd::answered, XcbPtr<void>(answer)};
        }
        if (xcb_connection_has_error(connection))
            return {ReplyEnd::broken, nullptr};
        if (!waitForSocket(connection, deadline)) {
            xcb_discard_reply(connection, sequence);
            return {ReplyEnd::timedOut, nullptr};
        }
    }
}

/// Whether checked request `cookie` was carried out. `synced` says whether a later request has been answered, which
/// means its error, if any, has been read too: asking for it no longer waits. One round trip answers for a batch.
[[nodiscard]] Expected<void, XcbRequestError> checkedResult(xcb_connection_t* connection, xcb_void_cookie_t cookie,
                                                            bool synced);

/// Whether `synced` (the last sequence a sync saw answered) comes after `sequence`, across wraps.
bool answeredAfter(const std::optional<unsigned int>& synced, unsigned int sequence);

}  // namespace qv::platform::xcbwaits
