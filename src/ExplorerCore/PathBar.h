#pragma once

#include <optional>

#include <QString>

namespace qv::explorer {

/// The path bar's reading of typed text.
class PathBar final {
public:
    PathBar() = delete;

    /// The path the text names: "~" and "~/..." from home, "/..." from the root, anything else from `relativeTo`;
    /// "." and ".." removed, no trailing "/". None for blank text. Existence is not checked.
    static std::optional<QString> resolve(const QString& text, const QString& relativeTo, const QString& home);
};

}  // namespace qv::explorer
