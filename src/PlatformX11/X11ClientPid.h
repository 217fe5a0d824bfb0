#pragma once

#include <optional>

#include <QtGlobal>

#include <xcb/res.h>

namespace qv::platform {

/// The process id the X server recorded for a client (X-Resource's local client id), from the answer to a query
/// for it; none when the server did not know it or named no process a pid can be.
inline std::optional<qint32> localClientPid(const xcb_res_query_client_ids_reply_t& reply)
{
    for (auto it = xcb_res_query_client_ids_ids_iterator(&reply); it.rem > 0; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0
            || xcb_res_client_id_value_value_length(it.data) < 1)
            continue;
        if (const quint32 pid = *xcb_res_client_id_value_value(it.data); pid > 0 && pid <= 0x7fffffff)
            return qint32(pid);
    }
    return std::nullopt;
}

}  // namespace qv::platform
