#include "QuorvelleUI/ThumbnailCell.h"

namespace qv::ui {

ThumbnailActionSet ThumbnailCell::availableActions() const
{
    return ThumbnailActions::available(isMinimized, isFullScreen, handle.hasAXElement(), greenMode, fillsUsableArea);
}

}  // namespace qv::ui
