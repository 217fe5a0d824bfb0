#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::platform {

/// A plain connection of its own for a thread that reads or watches a selection, with what every such thread learns
/// first: the screen's root, whether the server announces owner changes (XFixes, whose selection events come only
/// once version 2 was asked for) and whether it names a window's client (X-Resource). Extension data is taken from
/// xcb only after a round trip brought it in, since xcb waits for it without a bound; every wait ends by the deadline.
struct X11SelectionClient {
    /// The caller's to close; events read meanwhile wait in xcb's queue.
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    /// The first XFixes event; none when the server lacks XFixes.
    std::optional<quint8> fixesFirstEvent;
    bool hasRes = false;

    /// Connects to `displayName` (DISPLAY of the environment when empty); nothing is left open when it fails.
    [[nodiscard]] static Expected<X11SelectionClient, QString> connect(const QByteArray& displayName,
                                                                       std::chrono::steady_clock::time_point deadline);
};

}  // namespace qv::platform
