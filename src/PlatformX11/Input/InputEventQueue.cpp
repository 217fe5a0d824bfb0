#include "PlatformX11/Input/InputEventQueue.h"

namespace qv::platform {

namespace {

bool isMotion(const InputItem& item)
{
    const auto* event = std::get_if<GlobalPointerEvent>(&item);
    return event && event->kind == GlobalPointerEvent::Kind::motion;
}

}  // namespace

bool InputEventQueue::push(const InputItem& item)
{
    const std::lock_guard lock(m_mutex);
    const bool wasEmpty = m_items.empty();
    if (isMotion(item) && !wasEmpty && isMotion(m_items.back()))
        m_items.back() = item;
    else
        m_items.push_back(item);
    return wasEmpty;
}

std::deque<InputItem> InputEventQueue::take()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_items, {});
}

}  // namespace qv::platform
