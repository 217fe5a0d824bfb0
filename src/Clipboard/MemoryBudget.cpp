#include "Clipboard/MemoryBudget.h"

#include <cmath>
#include <limits>

#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qv::clipboard {

qint64 MemoryBudget::effectiveBytes(quint64 physicalMemory) const
{
    double x = percentOfPhysical * double(physicalMemory);
    if (std::isnan(x))
        return absoluteFloorBytes;
    if (x > double(absoluteCapBytes))
        x = double(absoluteCapBytes);
    if (x <= double(absoluteFloorBytes))
        x = double(absoluteFloorBytes);
    // A cap near the top of the range converts to 2^63, which no 64-bit integer holds.
    if (x >= 0x1p63)
        return std::numeric_limits<qint64>::max();
    return qint64(x);
}

QJsonValue MemoryBudget::toJson() const
{
    return json::orderedObject({
        {QStringLiteral("percentOfPhysical"), percentOfPhysical},
        {QStringLiteral("absoluteCapBytes"), json::encode(absoluteCapBytes)},
        {QStringLiteral("absoluteFloorBytes"), json::encode(absoluteFloorBytes)},
    });
}

json::Decoded<MemoryBudget> MemoryBudget::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    auto percent = json::member<double>(o, u"percentOfPhysical");
    if (!percent)
        return Unexpected(percent.error());
    auto cap = json::member<qint64>(o, u"absoluteCapBytes");
    if (!cap)
        return Unexpected(cap.error());
    auto floor = json::member<qint64>(o, u"absoluteFloorBytes");
    if (!floor)
        return Unexpected(floor.error());
    return MemoryBudget{*percent, *cap, *floor};
}

}  // namespace qv::clipboard
