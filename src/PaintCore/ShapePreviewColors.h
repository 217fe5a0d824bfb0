#pragma once

#include <optional>

#include "PaintCore/RGBA.h"

namespace qv::paint {

/// Colours of a shape preview: no border colour means no outline, no interior colour means no fill.
struct ShapePreviewColors {
    std::optional<RGBA> border;
    std::optional<RGBA> interior;

    bool operator==(const ShapePreviewColors&) const = default;
};

}  // namespace qv::paint
