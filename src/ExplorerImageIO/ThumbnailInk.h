#pragma once

class QImage;

namespace qv::explorer {

/// Whether a document's thumbnail is too nearly empty to show: a page of white or of nothing tells less than the
/// document's icon.
class ThumbnailInk final {
public:
    ThumbnailInk() = delete;

    /// Ink pixels below this share of the opaque ones make an image blank.
    static constexpr double minimumInkFraction = 0.01;

    /// Drawn into premultiplied RGBA at 8 bits: a pixel is opaque when its alpha is above 0, and ink when its
    /// darkest channel, unpremultiplied, is below 200. Blank when nothing is opaque or ink / opaque is below
    /// `minimumInkFraction`; an image without pixels, or one that cannot be drawn, is not blank.
    static bool isBlank(const QImage& image);
};

}  // namespace qv::explorer
