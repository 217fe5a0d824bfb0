#pragma once

#include "WindowKit/ThumbnailProviding.h"

namespace qv::windowkit {

/// A provider that captures nothing: refreshes finish at once and capture is never authorised. Stands
/// in wherever no capture source exists.
class NullThumbnails final : public ThumbnailProviding {
public:
    QFuture<void> refreshShareableWindows() override;
    bool isAuthorized() const override;
};

}  // namespace qv::windowkit
