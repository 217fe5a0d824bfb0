#pragma once

#include <array>
#include <string_view>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::notes {

/// The line break a document is written with; in memory every break is LF. Case order is public.
enum class LineEnding { lf, crlf, cr };

/// The characters written for each LF of the text: "\n", "\r\n" or "\r".
QString endingString(LineEnding ending);

}  // namespace qv::notes

template <>
struct qv::EnumTraits<qv::notes::LineEnding> {
    using E = qv::notes::LineEnding;
    static constexpr std::array<EnumEntry<E, std::string_view>, 3> entries{{
        {E::lf, "lf"},
        {E::crlf, "crlf"},
        {E::cr, "cr"},
    }};
};
