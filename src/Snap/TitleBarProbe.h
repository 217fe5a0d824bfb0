#pragma once

#include "Snap/TitleBarProbing.h"

namespace qv::windowkit {
class WindowService;
}

namespace qv::snap {

/// The title-bar probe over the window service. X11 has no accessibility roles: the element under the point is the
/// window the service finds there (`windowAt`), with its outer frame, and every point inside it counts as a window
/// hit, so a button drawn inside the band counts too. The answer is therefore: the service is trusted, and the point
/// lies inside the outer frame within `TitleBarClassifier::band` of its top. The service's reply bound (0.25 s)
/// limits the wait.
class TitleBarProbe final : public TitleBarProbing {
public:
    /// `windows` must outlive the probe.
    explicit TitleBarProbe(windowkit::WindowService& windows);

    bool isTitleBar(const QPointF& point) override;

private:
    windowkit::WindowService& m_windows;
};

}  // namespace qv::snap
