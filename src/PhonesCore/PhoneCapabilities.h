#pragma once

#include <bit>
#include <initializer_list>

#include <QHashFunctions>
#include <QJsonValue>
#include <QtGlobal>

#include "PhonesCore/PhoneKind.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/OptionSet.h"

namespace qv::phonescore {

/// What a phone lets the user do, one bit per operation. The whole 64-bit value is carried unchanged, bits
/// without a name included: it crosses to the phone file extension as a signed integer.
class PhoneCapabilities final : public OptionSet<PhoneCapabilities, quint64> {
public:
    using OptionSet::OptionSet;
    constexpr PhoneCapabilities() = default;
    constexpr PhoneCapabilities(std::initializer_list<PhoneCapabilities> members) : OptionSet(fold(members)) {}

    static const PhoneCapabilities list;
    static const PhoneCapabilities download;
    static const PhoneCapabilities upload;
    static const PhoneCapabilities delete_;
    static const PhoneCapabilities rename;
    static const PhoneCapabilities move;
    static const PhoneCapabilities createFolder;

    /// All seven (127).
    static const PhoneCapabilities android;
    /// Listing and reading (3).
    static const PhoneCapabilities iPhone;

    /// The most a phone of the family may ever do.
    static constexpr PhoneCapabilities of(PhoneKind kind) { return kind == PhoneKind::iPhone ? iPhone : android; }

    /// The raw value as the signed integer that crosses processes, bit for bit.
    constexpr qint64 signedRawValue() const { return std::bit_cast<qint64>(rawValue()); }
    static constexpr PhoneCapabilities fromSignedRawValue(qint64 raw)
    {
        return PhoneCapabilities(std::bit_cast<quint64>(raw));
    }

    QJsonValue toJson() const { return QJsonValue(signedRawValue()); }
    /// Any integer JSON holds exactly as a signed 64-bit value, kept unmasked; anything else fails.
    static json::Decoded<PhoneCapabilities> fromJson(const QJsonValue& value);
};

inline constexpr PhoneCapabilities PhoneCapabilities::list{quint64(1)};
inline constexpr PhoneCapabilities PhoneCapabilities::download{quint64(2)};
inline constexpr PhoneCapabilities PhoneCapabilities::upload{quint64(4)};
inline constexpr PhoneCapabilities PhoneCapabilities::delete_{quint64(8)};
inline constexpr PhoneCapabilities PhoneCapabilities::rename{quint64(16)};
inline constexpr PhoneCapabilities PhoneCapabilities::move{quint64(32)};
inline constexpr PhoneCapabilities PhoneCapabilities::createFolder{quint64(64)};
inline constexpr PhoneCapabilities PhoneCapabilities::android{quint64(0x7F)};
inline constexpr PhoneCapabilities PhoneCapabilities::iPhone{quint64(3)};

inline size_t qHash(const PhoneCapabilities& set, size_t seed = 0) noexcept
{
    return ::qHash(set.rawValue(), seed);
}

}  // namespace qv::phonescore
