#include "ExplorerCore/TrashAccessStatus.h"

#include <QJsonObject>

namespace qv::explorer {

QJsonValue TrashAccessRecord::toJson() const
{
    return QJsonObject{{QStringLiteral("granted"), granted}, {QStringLiteral("checkedAt"), json::encode(checkedAt)}};
}

json::Decoded<TrashAccessRecord> TrashAccessRecord::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject object = value.toObject();
    auto granted = json::member<bool>(object, u"granted");
    if (!granted)
        return Unexpected(granted.error());
    auto checkedAt = json::member<WallClock::time_point>(object, u"checkedAt");
    if (!checkedAt)
        return Unexpected(checkedAt.error());
    return TrashAccessRecord{*granted, *checkedAt};
}

TrashAccessStatus statusOf(const std::optional<TrashAccessRecord>& record)
{
    if (!record)
        return TrashAccessStatus::unknown;
    return record->granted ? TrashAccessStatus::granted : TrashAccessStatus::denied;
}

std::optional<bool> probeGranted(TrashAccessStatus status)
{
    switch (status) {
    case TrashAccessStatus::granted:
        return true;
    case TrashAccessStatus::denied:
        return false;
    case TrashAccessStatus::unknown:
        break;
    }
    return std::nullopt;
}

}  // namespace qv::explorer
