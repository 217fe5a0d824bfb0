#pragma once

#include <array>
#include <string_view>

#include "ExplorerCore/ClickModifier.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// The item check boxes: an item's box shows while boxes are on and the item is hovered or selected.
class CheckboxState final {
public:
    CheckboxState() = delete;

    static bool isVisible(bool enabled, bool hovered, bool selected) { return enabled && (hovered || selected); }
};

/// The state of the name header's box over the listing; a header without a box has no state at all.
enum class HeaderCheckboxState { none, mixed, all };

/// `none` when nothing is selected or listed, `all` when at least as many are selected as listed, else `mixed`.
HeaderCheckboxState headerCheckboxState(qint64 selected, qint64 total);
/// A click on the header selects everything unless everything is already selected.
inline bool clickSelectsAll(HeaderCheckboxState state)
{
    return state != HeaderCheckboxState::all;
}

/// When a plain click on the sole selected item's name starts renaming it.
class ClickToRename final {
public:
    ClickToRename() = delete;

    static bool shouldSchedule(bool wasSoleSelection, qint64 clickCount, bool hitName, bool opensOnSingleClick,
                               bool didDrag, ClickModifier modifier);
    /// Whether the press lies on the drawn name: its width clamped to the field (not a number counts as 0),
    /// starting at 0 or centred; both ends count.
    static bool hitsName(double offset, double fieldWidth, double textWidth, bool centered);
};

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::HeaderCheckboxState> {
    using T = qv::explorer::HeaderCheckboxState;
    static constexpr std::array<EnumEntry<T, std::string_view>, 3> entries{{
        {T::none, "none"},
        {T::mixed, "mixed"},
        {T::all, "all"},
    }};
};
