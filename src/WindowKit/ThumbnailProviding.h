#pragma once

#include <QFuture>

namespace qv::windowkit {

/// The part of the window-thumbnail source that needs nothing beyond QtCore: keeping its table of
/// capturable windows current and reporting the capture permission. The image request itself lives
/// with the capture code, in a target that may use QtGui, as an interface derived from this one.
class ThumbnailProviding {
public:
    ThumbnailProviding() = default;
    virtual ~ThumbnailProviding();
    ThumbnailProviding(const ThumbnailProviding&) = delete;
    ThumbnailProviding& operator=(const ThumbnailProviding&) = delete;

    /// Reloads what the provider knows of capturable windows. Reports nothing and never fails; callers
    /// may drop the future.
    virtual QFuture<void> refreshShareableWindows() = 0;
    /// Whether screen capture is permitted. Any thread, without waiting on the provider's work.
    virtual bool isAuthorized() const = 0;
};

}  // namespace qv::windowkit
