#pragma once

#include "WindowKit/WindowObserving.h"

namespace qv::windowkit {

/// In-memory event source: whoever owns it hands events to the stored handler. Never built by the agent.
class FakeWindowObserver final : public WindowObserving {
public:
    FakeWindowObserver() = default;

    void start(Handler onEvent) override;
    void stop() override;

    /// Hands one event to the handler; nothing while stopped.
    void emitEvent(const WindowEvent& event);

    bool hasHandler() const;

private:
    Handler m_handler;
};

}  // namespace qv::windowkit
