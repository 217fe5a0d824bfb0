#pragma once

#include <vector>

#include <QString>

#include "PaintCore/PixelRect.h"
#include "PaintCore/RGBA.h"

namespace qv::paint {

/// The saved pixels of one canvas rectangle, as they were before a change.
struct UndoPatch {
    /// Inside the canvas and not empty.
    PixelRect rect;
    /// rect.width × rect.height pixels, row by row.
    std::vector<RGBA> before;
    /// The label of the record call that saved them.
    QString label;

    bool operator==(const UndoPatch&) const = default;
};

}  // namespace qv::paint
