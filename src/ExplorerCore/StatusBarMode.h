#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "ExplorerCore/ViewMode.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// The status bar's two view buttons: the table and the grid.
enum class StatusBarMode { details, grid };

/// The button that shows as pressed for a view mode; none for the list, which neither button stands for.
std::optional<StatusBarMode> statusBarModeFor(ViewMode mode);
/// The view mode a button switches to.
ViewMode viewMode(StatusBarMode mode);

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::StatusBarMode> {
    using T = qv::explorer::StatusBarMode;
    static constexpr std::array<EnumEntry<T, std::string_view>, 2> entries{{
        {T::details, "details"},
        {T::grid, "grid"},
    }};
};
