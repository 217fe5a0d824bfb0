#pragma once

class QWidget;

namespace qv::snap {

/// Restacks `lower` directly below `upper` when both are shown on X11; nothing elsewhere. A request on Qt's own
/// connection, which nothing waits on.
void stackDirectlyBelow(QWidget& lower, const QWidget& upper);

}  // namespace qv::snap
