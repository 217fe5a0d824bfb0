#pragma once

#include <functional>

namespace qv::windowkit {

class WindowEvent;

/// A source of window events. Handlers are called on the main thread, once per event.
class WindowObserving {
public:
    using Handler = std::function<void(const WindowEvent&)>;

    WindowObserving() = default;
    virtual ~WindowObserving();
    WindowObserving(const WindowObserving&) = delete;
    WindowObserving& operator=(const WindowObserving&) = delete;

    /// Starts delivering to `onEvent`, replacing any earlier handler.
    virtual void start(Handler onEvent) = 0;
    /// Stops delivering and releases the handler. Harmless when stopped.
    virtual void stop() = 0;
};

}  // namespace qv::windowkit
