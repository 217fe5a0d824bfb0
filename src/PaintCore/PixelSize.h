#pragma once

#include <QtGlobal>

namespace qv::paint {

/// A size in whole pixels: the size of a canvas, or a target size of a transform.
struct PixelSize {
    qint64 width = 0;
    qint64 height = 0;

    bool operator==(const PixelSize&) const = default;
};

} // namespace qv::paint
