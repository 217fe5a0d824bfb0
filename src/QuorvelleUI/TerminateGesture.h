#pragma once

#include <optional>

#include "WindowKit/WindowHandle.h"

namespace qv::ui {

/// A second terminate press on the same window within `forceWindow` seconds becomes an offer to force-terminate
/// its application. Holds only the last unconfirmed press; one per module that offers `terminate`.
class TerminateGesture final {
public:
    enum class Decision { terminate, confirmForce };

    static constexpr double forceWindow = 5.0;

    /// One press of a terminate button at `time` (seconds on the caller's clock). The press confirms the stored
    /// one when it is for an equal handle (all three parts), not earlier, and at most `forceWindow` later (bound
    /// included); otherwise it replaces it.
    Decision registerPress(const windowkit::WindowHandle& handle, double time);

    friend bool operator==(const TerminateGesture&, const TerminateGesture&) = default;

private:
    struct Request {
        windowkit::WindowHandle handle;
        double at = 0;
        friend bool operator==(const Request&, const Request&) = default;
    };
    std::optional<Request> m_last;
};

}  // namespace qv::ui
