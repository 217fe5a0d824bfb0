#pragma once

#include <array>
#include <string_view>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::paint {

/// The ribbon's tabs; `file` opens the File menu instead of a body. Coded as the raw value.
enum class RibbonTab { file, home, view };

/// "paint.ribbon.tab." followed by the raw value.
QString titleKey(RibbonTab tab);

}  // namespace qv::paint

template <>
struct qv::EnumTraits<qv::paint::RibbonTab> {
    using T = qv::paint::RibbonTab;
    static constexpr std::array<EnumEntry<T, std::string_view>, 3> entries{{
        {T::file, "file"},
        {T::home, "home"},
        {T::view, "view"},
    }};
};
