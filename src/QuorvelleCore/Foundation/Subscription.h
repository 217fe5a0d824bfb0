#pragma once

#include <functional>
#include <utility>

#include <QMetaObject>

namespace qv {

/// Ends an observation when destroyed or reset. Move-only.
class [[nodiscard]] Subscription final {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    explicit Subscription(QMetaObject::Connection connection)
        : m_cancel([c = std::move(connection)] { QObject::disconnect(c); })
    {
    }
    Subscription(Subscription&& other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (auto f = std::exchange(m_cancel, {}))
            f();
    }
    bool isActive() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
};

}  // namespace qv
