#include "PaintCore/ShapeFill.h"

#include "PaintCore/ToolContext.h"

namespace qv::paint {

ShapePreviewColors colors(ShapeFill fill, const ToolContext& context)
{
    switch (fill) {
    case ShapeFill::outline:
        return {context.primary, std::nullopt};
    case ShapeFill::interiorOnly:
        return {std::nullopt, context.secondary};
    case ShapeFill::filledWithSecondary:
        return {context.primary, context.secondary};
    }
    return {};
}

}  // namespace qv::paint
