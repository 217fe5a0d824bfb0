#include "Snap/DragConfig.h"

namespace qv::snap {

DragConfig::DragConfig(double movementThreshold, double topEdgeBand, double dwell, double panelGrace,
                       double reopenRetreat, double idleJitter, PanelProximityConfig proximity)
    : movementThreshold(movementThreshold), topEdgeBand(topEdgeBand), dwell(dwell), panelGrace(panelGrace),
      idleJitter(idleJitter), reopenRetreat(reopenRetreat), proximity(proximity)
{
}

DragConfig DragConfig::moduleBase()
{
    return DragConfig(6, 8, 0.5, 2, 96, 3, PanelProximityConfig{40, 120, 0.5, 24, 0.5});
}

DragConfig DragConfig::with(double panelGrace, double topEdgeBand) const
{
    DragConfig copy = *this;
    copy.panelGrace = panelGrace;
    copy.topEdgeBand = topEdgeBand;
    return copy;
}

}  // namespace qv::snap
