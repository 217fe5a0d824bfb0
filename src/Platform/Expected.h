#pragma once

#include <expected>
#include <memory>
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
/// ("settings", "windowkit", ...), `code` is that area's own error number (64 bits: some domains' codes do not
/// fit 32), `message` is for logs only. `underlying` is the error that caused this one, when a layer wraps
/// another's; it is shared and immutable, so copies stay cheap and the three-member form still initialises.
struct SuiteError {
    QString domain;
    qint64 code = 0;
    QString message;
    std::shared_ptr<const SuiteError> underlying = {};

    /// True when the underlying error is this very object: the end of a chain that names itself.
    bool namesItself() const { return underlying.get() == this; }

    /// How far equality follows a chain: a cycle through several errors would otherwise never end.
    static constexpr int maxChainDepth = 4096;

    /// Equal by value along the chain: domain, code and message, then the underlying errors, where an error
    /// that names itself matches only another that does, and the walk stops there. Chains that agree for
    /// `maxChainDepth` links are taken as equal.
    friend bool operator==(const SuiteError& a, const SuiteError& b)
    {
        const SuiteError* x = &a;
        const SuiteError* y = &b;
        for (int depth = 0;; ++depth) {
            if (depth == maxChainDepth)
                return true;
            if (x == y)
                return true;
            if (x->domain != y->domain || x->code != y->code || x->message != y->message)
                return false;
            const bool xSelf = x->namesItself();
            const bool ySelf = y->namesItself();
            if (xSelf || ySelf)
                return xSelf == ySelf;
            if (!x->underlying || !y->underlying)
                return !x->underlying && !y->underlying;
            x = x->underlying.get();
            y = y->underlying.get();
        }
    }
};

}  // namespace qv
