#pragma once

#include <expected>
#include <utility>

#include <QString>

namespace qv {

/// std::expected that may not be dropped: a caller handles the error, returns it, or logs it. Discarding one
/// warns, so no failed write goes unseen before a change is announced.
template <class T, class E>
class [[nodiscard]] Expected : public std::expected<T, E> {
public:
    using std::expected<T, E>::expected;
    Expected() = default;
    Expected(const std::expected<T, E>& other) : std::expected<T, E>(other) {}
    Expected(std::expected<T, E>&& other) : std::expected<T, E>(std::move(other)) {}

    // Compared as std::expected. Its own operator, which takes any right-hand type, would otherwise meet
    // itself when both sides are one of these.
    template <class U>
    friend bool operator==(const Expected& a, const U& b)
    {
        return static_cast<const std::expected<T, E>&>(a) == b;
    }
    template <class T2, class E2>
    friend bool operator==(const Expected& a, const Expected<T2, E2>& b)
    {
        return static_cast<const std::expected<T, E>&>(a) == static_cast<const std::expected<T2, E2>&>(b);
    }
};

template <class E>
using Unexpected = std::unexpected<E>;

/// An error from any layer when the caller only needs to show or log it. `domain` names the area
/// ("settings", "windowkit", ...), `code` is that area's own error number, `message` is for logs only.
struct SuiteError {
    QString domain;
    int code = 0;
    QString message;

    bool operator==(const SuiteError&) const = default;
};

}  // namespace qv
