#pragma once

#include <optional>

#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>

#include <xcb/res.h>
#include <xcb/xcb.h>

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

/// The atoms a claimed pid is read through.
struct ClaimedPidAtoms {
    xcb_atom_t pid = XCB_NONE;     // _NET_WM_PID
    xcb_atom_t leader = XCB_NONE;  // WM_CLIENT_LEADER
};

/// Where the server does not name a client's process (no X-Resource): the pid the client claims for itself in
/// _NET_WM_PID on `window`, or, when that window claims none, on its client leader (WM_CLIENT_LEADER) if the leader
/// is a window of the same client (its resource id's base: a client cannot speak for another's window). A claim
/// counts only beside a WM_CLIENT_MACHINE on the same window naming this machine, as its host name is: a pid of
/// another host, or of a window that does not say where it runs, names no process here. `get` waits for a property's
/// answer (null when none came); the questions of a window go out together.
template <class Get>
std::optional<qint32> claimedLocalPid(xcb_connection_t* c, xcb_window_t window, const ClaimedPidAtoms& atoms, Get&& get)
{
    if (window == XCB_NONE || atoms.pid == XCB_NONE || atoms.leader == XCB_NONE)
        return std::nullopt;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return std::nullopt;
    const xcb_window_t base = window & ~xcb_get_setup(c)->resource_id_mask;
    xcb_window_t asked = window;
    for (int step = 0; step < 2; ++step) {
        const auto pid = xcb_get_property(c, 0, asked, atoms.pid, XCB_ATOM_CARDINAL, 0, 1);
        const auto machine = xcb_get_property(c, 0, asked, XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
        const auto leader = xcb_get_property(c, 0, asked, atoms.leader, XCB_ATOM_WINDOW, 0, 1);
        xcb_flush(c);
        const auto pidReply = get(pid);
        const auto machineReply = get(machine);
        const auto leaderReply = get(leader);
        if (pidReply && pidReply->format == 32 && xcb_get_property_value_length(pidReply.get()) == 4) {
            const quint32 claimed = *static_cast<const quint32*>(xcb_get_property_value(pidReply.get()));
            const bool here = machineReply && machineReply->format == 8 && machineReply->bytes_after == 0
                              && QByteArray(static_cast<const char*>(xcb_get_property_value(machineReply.get())),
                                            xcb_get_property_value_length(machineReply.get()))
                                     == QByteArray(host);
            if (!here || claimed == 0 || claimed > 0x7fffffff)
                return std::nullopt;
            return qint32(claimed);
        }
        if (!leaderReply || leaderReply->format != 32 || xcb_get_property_value_length(leaderReply.get()) != 4)
            return std::nullopt;
        const xcb_window_t next = *static_cast<const xcb_window_t*>(xcb_get_property_value(leaderReply.get()));
        if (next == XCB_NONE || next == asked || (next & ~xcb_get_setup(c)->resource_id_mask) != base)
            return std::nullopt;
        asked = next;
    }
    return std::nullopt;
}

}  // namespace qv::platform
