#include "PaintCore/RibbonItem.h"

namespace qv::paint {

bool RibbonItem::isLarge() const
{
    using C = PaintCommand;
    switch (kind) {
    case Kind::button:
        return command == C::zoomIn || command == C::zoomOut || command == C::zoomNormal || command == C::fullScreen
               || command == C::zoomFit;
    case Kind::splitButton:
        return command == C::paste || command == C::selectRectangle;
    case Kind::gallery:
        return gallery == RibbonGallery::brushes;
    case Kind::sizePicker:
        return true;
    default:
        return false;
    }
}

}  // namespace qv::paint
