#pragma once

#include <array>
#include <string_view>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::paint {

/// The smoothing level of anti-aliased marks: how many sub-samples per pixel axis a stroke uses.
enum class AntialiasLevel { off, light, medium, strong };

/// Sub-samples per pixel axis: 1, 2, 3, 4.
int samples(AntialiasLevel level);
bool isOn(AntialiasLevel level);
/// "paint.antialias." followed by the raw value.
QString titleKey(AntialiasLevel level);

}  // namespace qv::paint

template <>
struct qv::EnumTraits<qv::paint::AntialiasLevel> {
    using L = qv::paint::AntialiasLevel;
    static constexpr std::array<EnumEntry<L, std::string_view>, 4> entries{{
        {L::off, "off"},
        {L::light, "light"},
        {L::medium, "medium"},
        {L::strong, "strong"},
    }};
};
