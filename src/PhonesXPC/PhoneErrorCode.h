#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::phonesxpc {

/// The codes of a phone failure as they cross between agent and extension; the position is the code, so cases are
/// only ever added at the end.
enum class PhoneErrorCode {
    disconnected,
    locked,
    busy,
    noSpace,
    invalidName,
    nameCollision,
    unsupported,
    notFound,
    unknown,
    fileTooLarge,
};

/// The error domain of these codes.
inline constexpr std::string_view kPhoneErrorCodeDomain = "app.quorvelle.phones";

qint64 rawCode(PhoneErrorCode code);
/// The case of a raw value; none outside 0 to 9, negative values included.
std::optional<PhoneErrorCode> phoneErrorCodeFromRaw(qint64 raw);
QString phoneErrorCodeDomain();

}  // namespace qv::phonesxpc

template <>
struct qv::EnumTraits<qv::phonesxpc::PhoneErrorCode> {
    using T = qv::phonesxpc::PhoneErrorCode;
    static constexpr std::array<EnumEntry<T, std::string_view>, 10> entries{{
        {T::disconnected, "disconnected"},
        {T::locked, "locked"},
        {T::busy, "busy"},
        {T::noSpace, "noSpace"},
        {T::invalidName, "invalidName"},
        {T::nameCollision, "nameCollision"},
        {T::unsupported, "unsupported"},
        {T::notFound, "notFound"},
        {T::unknown, "unknown"},
        {T::fileTooLarge, "fileTooLarge"},
    }};
};
