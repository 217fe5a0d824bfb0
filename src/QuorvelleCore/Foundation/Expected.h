#pragma once

#include <expected>
#include <QString>

namespace qv {

template <class T, class E>
using Expected = std::expected<T, E>;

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

} // namespace qv
