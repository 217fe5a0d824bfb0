#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "DockPreview/ClickCounter.h"
#include "DockPreview/InputEvent.h"
#include "QuorvelleCore/Foundation/Subscription.h"

namespace qv::platform {
class GlobalInputListener;
}

namespace qv::dockpreview {

/// Watches input everywhere without taking anything from anyone, through the suite's global input listener: left
/// presses and motion for the mask's types and, for key-down, Escape alone (the listener observes no other key).
/// Each event is stamped on the module's clock when the listener read it, handed over on the main thread in
/// order, and never changed, delayed or consumed; a run of motion arrives as its latest sample. Raw events carry
/// no click count, so presses are counted here from the double-click interval and distance.
///
/// The platform's "tap disabled" notifications have no counterpart here. Main thread only.
class ListenOnlyTap final {
public:
    using Handler = std::function<void(const InputEvent& event)>;

    /// Listening at once; none when the listener cannot run (no XInput 2.2), with nothing left installed.
    static std::unique_ptr<ListenOnlyTap> create(quint64 mask, Handler handler, platform::GlobalInputListener& listener,
                                                 ClickCounter::Settings clicks = ClickCounter::Settings::system());
    /// Over the process's shared listener.
    static std::unique_ptr<ListenOnlyTap> create(quint64 mask, Handler handler);

    ListenOnlyTap(const ListenOnlyTap&) = delete;
    ListenOnlyTap& operator=(const ListenOnlyTap&) = delete;
    /// Invalidates.
    ~ListenOnlyTap();

    /// Ends the subscriptions for good; later calls do nothing.
    void invalidate();
    bool isValid() const { return m_pointer.has_value() || m_escape.has_value(); }

private:
    ListenOnlyTap() = default;

    std::optional<qv::Subscription> m_pointer;
    std::optional<qv::Subscription> m_escape;
};

}  // namespace qv::dockpreview
