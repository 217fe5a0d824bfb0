#pragma once

#include <QFuture>

#include "WindowKit/ThumbnailProviding.h"

class QImage;
class QSizeF;

namespace qv::windowkit {

struct WindowHandle;

/// A window-thumbnail source that also hands out images.
class ThumbnailImageProviding : public ThumbnailProviding {
public:
    ~ThumbnailImageProviding() override;

    /// An image of the window that fits inside `maxSize` (logical pixels), its pixel size the fitted size times
    /// the pixel scale: premultiplied 32-bit ARGB, implicitly shared. A null image when none can be had (no window
    /// number, not in the table of the last refresh, not viewable, gone). Any thread. A request cancelled before it
    /// runs yields no result at all: only a caller that never cancels may read the result without checking.
    virtual QFuture<QImage> thumbnail(const WindowHandle& window, const QSizeF& maxSize) = 0;
};

}  // namespace qv::windowkit
