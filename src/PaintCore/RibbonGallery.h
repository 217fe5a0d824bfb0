#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::paint {

/// The two galleries of the ribbon's home tab.
enum class RibbonGallery { shapes, brushes };

}  // namespace qv::paint

template <>
struct qv::EnumTraits<qv::paint::RibbonGallery> {
    using G = qv::paint::RibbonGallery;
    static constexpr std::array<EnumEntry<G, std::string_view>, 2> entries{{
        {G::shapes, "shapes"},
        {G::brushes, "brushes"},
    }};
};
