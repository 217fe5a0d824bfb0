#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QJsonValue>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::explorer {

/// Whether the explorer may read the user's trash.
enum class TrashAccessStatus { unknown, granted, denied };

/// The stored result of a probe, the record "explorer.trash.access": {"granted": bool, "checkedAt": seconds
/// since 2001-01-01}, both required. `checkedAt` is when the status last changed; no reader consults it.
struct TrashAccessRecord {
    bool granted = false;
    WallClock::time_point checkedAt;

    QJsonValue toJson() const;
    static json::Decoded<TrashAccessRecord> fromJson(const QJsonValue& value);

    bool operator==(const TrashAccessRecord&) const = default;
};

/// `unknown` without a record, else granted or denied as it says.
TrashAccessStatus statusOf(const std::optional<TrashAccessRecord>& record);
/// What the agent's onboarding takes: true, false, or none for `unknown`.
std::optional<bool> probeGranted(TrashAccessStatus status);

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::TrashAccessStatus> {
    using T = qv::explorer::TrashAccessStatus;
    static constexpr std::array<EnumEntry<T, std::string_view>, 3> entries{{
        {T::unknown, "unknown"},
        {T::granted, "granted"},
        {T::denied, "denied"},
    }};
};
