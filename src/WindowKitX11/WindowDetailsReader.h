#pragma once

#include <QList>

#include "WindowKitX11/WindowDetails.h"
#include "WindowKitX11/X11WindowConnection.h"

namespace qv::windowkit {

/// Reads `WindowDetails` for many windows at once: every request of the batch is sent before the first reply is
/// awaited, and all replies share one deadline, so a batch costs about one round trip whatever its size and
/// never blocks longer than the bound.
class WindowDetailsReader final {
public:
    enum Part : unsigned {
        Geometry = 1u << 0,     ///< attributes, geometry, root position, frame extents
        Ownership = 1u << 1,    ///< pids, window type, transient-for
        Naming = 1u << 2,       ///< WM_CLASS and desktop-file ids
        Description = 1u << 3,  ///< title, states, desktop, size hints, protocols, allowed actions
        Struts = 1u << 4,
        All = Geometry | Ownership | Naming | Description,
    };

    WindowDetailsReader() = delete;

    /// One entry per window, in the given order. A window with a reply still missing when the deadline passed is
    /// not `answered`; one the server answered with an error (it is gone) is.
    static QList<WindowDetails> read(X11WindowConnection& connection, const QList<quint32>& windows, unsigned parts,
                                     X11WindowConnection::Deadline deadline = X11WindowConnection::Deadline::fromNow());

    /// A 32-bit property of the root window (or another window) as a list of values; absent when it is not set or
    /// did not come in time.
    static std::optional<QList<quint32>>
    cardinals(X11WindowConnection& connection, quint32 window, quint32 property, quint32 maxValues,
              X11WindowConnection::Deadline deadline = X11WindowConnection::Deadline::fromNow());
    /// The same property of many windows in one batch, in the given order: every request is sent before the first
    /// reply is awaited.
    static QList<std::optional<QList<quint32>>>
    cardinals(X11WindowConnection& connection, const QList<quint32>& windows, quint32 property, quint32 maxValues,
              X11WindowConnection::Deadline deadline = X11WindowConnection::Deadline::fromNow());
};

}  // namespace qv::windowkit
