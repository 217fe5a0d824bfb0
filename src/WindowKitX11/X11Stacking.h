#pragma once

#include <QtGlobal>

namespace qv::windowkit {

/// Restacks window `lower` directly below its sibling `upper` (both this application's, by their X window ids). A
/// request on Qt's own connection, which nothing waits on; nothing where the application does not run on X11.
void stackDirectlyBelow(quint32 lower, quint32 upper);

}  // namespace qv::windowkit
