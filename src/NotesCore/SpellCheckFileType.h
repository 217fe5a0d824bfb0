#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::notes {

/// The prose file types whose spelling the user can switch on one by one; `other` is every extension that
/// is neither excluded nor listed. Case order is what the agent's pane lists.
enum class SpellCheckFileType { txt, md, subtitles, lrc, lic, other };

}  // namespace qv::notes

template <>
struct qv::EnumTraits<qv::notes::SpellCheckFileType> {
    using E = qv::notes::SpellCheckFileType;
    static constexpr std::array<EnumEntry<E, std::string_view>, 6> entries{{
        {E::txt, "txt"},
        {E::md, "md"},
        {E::subtitles, "subtitles"},
        {E::lrc, "lrc"},
        {E::lic, "lic"},
        {E::other, "other"},
    }};
};
