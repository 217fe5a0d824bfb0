#pragma once

#include <QList>

#include "WindowKit/WindowGroupSnapshot.h"

namespace qv::windowkit {

/// Anything that keeps groups of windows (the snapping module's group manager). Called on the main thread.
class WindowGroupProviding {
public:
    WindowGroupProviding() = default;
    virtual ~WindowGroupProviding();
    WindowGroupProviding(const WindowGroupProviding&) = delete;
    WindowGroupProviding& operator=(const WindowGroupProviding&) = delete;

    /// The current groups in the provider's own order; read afresh every time.
    virtual QList<WindowGroupSnapshot> groupSnapshots() const = 0;
    /// Brings the windows of one of its groups back.
    virtual void restoreGroup(int id) = 0;
};

}  // namespace qv::windowkit
