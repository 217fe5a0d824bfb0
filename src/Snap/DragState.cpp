#include "Snap/DragState.h"

namespace qv::snap {

bool showsPanel(const DragState& state)
{
    return std::holds_alternative<dragstate::PanelOpen>(state)
           || std::holds_alternative<dragstate::HoveringPanel>(state)
           || std::holds_alternative<dragstate::PanelLatched>(state);
}

bool showsThumbnail(const DragState& state)
{
    const auto* hovering = std::get_if<dragstate::HoveringPanel>(&state);
    return hovering && hovering->thumbnail;
}

}  // namespace qv::snap
