#pragma once

#include <variant>

#include <QtGlobal>

namespace qv::snap {

/// What keeps a custom layout from being built.
namespace editor_error {
/// Fewer than 1 or more than the editor's most columns or rows.
struct GridTooLarge {
    bool operator==(const GridTooLarge&) const = default;
};
/// Nothing painted.
struct Empty {
    bool operator==(const Empty&) const = default;
};
/// That many cells (at least 1) lie in no rectangle.
struct UncoveredCells {
    qint64 count = 0;
    bool operator==(const UncoveredCells&) const = default;
};
}  // namespace editor_error

using EditorError = std::variant<editor_error::GridTooLarge, editor_error::Empty, editor_error::UncoveredCells>;

}  // namespace qv::snap
