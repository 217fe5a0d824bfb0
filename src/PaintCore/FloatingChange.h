#pragma once

#include <optional>

#include "PaintCore/FloatingSelection.h"

namespace qv::paint {

/// A floating selection before and after an edit of it; an absent side means no floating selection there.
struct FloatingChange {
    std::optional<FloatingSelection> before;
    std::optional<FloatingSelection> after;

    bool operator==(const FloatingChange&) const = default;
};

}  // namespace qv::paint
