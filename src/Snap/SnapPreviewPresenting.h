#pragma once

#include <QRectF>

namespace qv::snap {

/// The translucent frame that shows where a release would put the dragged window. Main thread.
class SnapPreviewPresenting {
public:
    SnapPreviewPresenting() = default;
    virtual ~SnapPreviewPresenting() = default;
    SnapPreviewPresenting(const SnapPreviewPresenting&) = delete;
    SnapPreviewPresenting& operator=(const SnapPreviewPresenting&) = delete;

    /// `frame` in top-left global coordinates; shows the preview or moves the one showing.
    virtual void showPreview(const QRectF& frame) = 0;
    virtual void hidePreview() = 0;
};

}  // namespace qv::snap
