#pragma once

#include <array>
#include <string_view>

#include <QHashFunctions>
#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::phonescore {

/// The family a phone belongs to. Made from its raw string by exact, case-sensitive match only; coded as that
/// string.
enum class PhoneKind { android, iPhone };

}  // namespace qv::phonescore

template <>
struct qv::EnumTraits<qv::phonescore::PhoneKind> {
    using T = qv::phonescore::PhoneKind;
    static constexpr std::array<EnumEntry<T, std::string_view>, 2> entries{{
        {T::android, "android"},
        {T::iPhone, "iPhone"},
    }};
};

namespace qv::phonescore {

/// The hash of the raw string.
inline size_t qHash(PhoneKind kind, size_t seed = 0) noexcept
{
    return ::qHash(rawString(kind), seed);
}

}  // namespace qv::phonescore
