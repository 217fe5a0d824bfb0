#pragma once

#include "PaintCore/ShapePreviewColors.h"

namespace qv::paint {

struct ToolContext;

/// What of a shape is painted: its outline, its interior, or both.
enum class ShapeFill { outline, interiorOnly, filledWithSecondary };

/// Colours for the primary button: outline in the primary colour, interior in the secondary one.
ShapePreviewColors colors(ShapeFill fill, const ToolContext& context);

}  // namespace qv::paint
