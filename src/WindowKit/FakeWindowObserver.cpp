#include "WindowKit/FakeWindowObserver.h"

#include "WindowKit/WindowEvent.h"

namespace qv::windowkit {

void FakeWindowObserver::start(Handler onEvent)
{
    m_handler = std::move(onEvent);
}

void FakeWindowObserver::stop()
{
    m_handler = nullptr;
}

void FakeWindowObserver::emitEvent(const WindowEvent& event)
{
    // A copy: the handler may stop this observer while it runs.
    if (const Handler handler = m_handler)
        handler(event);
}

bool FakeWindowObserver::hasHandler() const
{
    return bool(m_handler);
}

}  // namespace qv::windowkit
