#pragma once

#include <functional>
#include <mutex>

namespace qv::handsetprovider {

/// Lets only the first answer through: a channel failure and a late reply may both answer one request. The handler
/// runs outside the lock.
template <class... Args>
class Once final {
public:
    explicit Once(std::function<void(Args...)> handler) : m_handler(std::move(handler)) {}

    void operator()(Args... args)
    {
        std::function<void(Args...)> handler;
        {
            const std::lock_guard lock(m_mutex);
            handler.swap(m_handler);
        }
        if (handler)
            handler(std::move(args)...);
    }

private:
    std::mutex m_mutex;
    std::function<void(Args...)> m_handler;
};

}  // namespace qv::handsetprovider
