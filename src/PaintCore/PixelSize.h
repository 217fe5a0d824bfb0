#pragma once

#include <QtGlobal>

namespace qv::paint {

/// A size in whole pixels: the size of a canvas, or a target size of a transform.
struct PixelSize {
    qint64 width = 0;
    qint64 height = 0;

    /// The suite's image limits: every image holds at most maxArea pixels; new images, handle resizing and
    /// the transforms also keep each side within 1 ... maxSide.
    static constexpr qint64 maxArea = 100'000'000;
    static constexpr qint64 maxSide = 20'000;

    bool operator==(const PixelSize&) const = default;
};

}  // namespace qv::paint
