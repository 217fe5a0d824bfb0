#pragma once

#include <QHash>
#include <QtGlobal>

namespace qv::windowkit {

/// Stand-in for finding windows that an application leaves out of the list it gives of its windows. On X11 there
/// is nothing to find: the window manager lists every window it manages in _NET_CLIENT_LIST, and each of those is
/// its own element, so no window ever lacks one. A probe therefore finds nothing, is complete at once, and logs
/// nothing.
class BruteForceWindowDiscovery final {
public:
    struct Probe {
        /// Window numbers found, each with its element (on X11 the window itself).
        QHash<quint32, quint32> found;
        /// Every identifier was tried.
        bool complete = true;
    };

    BruteForceWindowDiscovery() = delete;

    /// Whether elements can be made from remote tokens: never on X11.
    static constexpr bool supportsRemoteTokens = false;

    static Probe windowsByBruteForce(qint32 pid);
};

}  // namespace qv::windowkit
