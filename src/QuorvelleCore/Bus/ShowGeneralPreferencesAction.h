#pragma once

#include <functional>

namespace qv {

/// What a preferences window hands its panes to switch to the General section; by default nothing.
struct ShowGeneralPreferencesAction {
    std::function<void()> action;

    /// Main thread.
    void operator()() const
    {
        if (action)
            action();
    }
};

}  // namespace qv
