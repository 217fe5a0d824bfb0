#pragma once

#include <array>
#include <string_view>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::ui {

/// What the maximize action does: the window service's `maximize` (its own full-screen desktop) or its `fill`
/// (the usable area). Stored by raw value in module settings records.
enum class GreenButtonMode { newSpace, fillScreen };

/// Localization key of the mode's name.
QString labelKey(GreenButtonMode mode);

}  // namespace qv::ui

template <>
struct qv::EnumTraits<qv::ui::GreenButtonMode> {
    static constexpr std::array<EnumEntry<qv::ui::GreenButtonMode, std::string_view>, 2> entries{{
        {qv::ui::GreenButtonMode::newSpace, "newSpace"},
        {qv::ui::GreenButtonMode::fillScreen, "fillScreen"},
    }};
};
