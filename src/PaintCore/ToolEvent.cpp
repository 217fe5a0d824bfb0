#include "PaintCore/ToolEvent.h"

namespace qv::paint {

qint64 ToolEvent::x() const
{
    return std::visit([](const auto& e) { return e.x; }, value);
}

qint64 ToolEvent::y() const
{
    return std::visit([](const auto& e) { return e.y; }, value);
}

}  // namespace qv::paint
