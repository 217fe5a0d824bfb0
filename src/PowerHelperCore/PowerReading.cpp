#include "PowerHelperCore/PowerReading.h"

#include <cmath>

namespace qv::powerhelper {

namespace {

std::optional<qint64> integerOf(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(v);
    }
    default:
        return std::nullopt;
    }
}

std::optional<qint64> internalPercent(const QList<QVariantMap>& sources)
{
    for (const QVariantMap& description : sources) {
        const QVariant type = description.value(QStringLiteral("Type"));
        if (type.metaType().id() != QMetaType::QString || type.toString() != QLatin1String("InternalBattery"))
            continue;
        const auto current = integerOf(description.value(QStringLiteral("Current Capacity")));
        const auto max = integerOf(description.value(QStringLiteral("Max Capacity")));
        if (!current || !max || *max <= 0)
            continue;
        const double percent = std::round(double(*current) * 100.0 / double(*max));
        // A value no 64-bit integer holds cannot be a level; such a description counts as unreadable.
        if (!(percent > -9.0e18 && percent < 9.0e18))
            continue;
        return qint64(percent);
    }
    return std::nullopt;
}

}  // namespace

PowerReading PowerReading::fromProvidingType(const std::optional<QString>& providingType,
                                             const QList<QVariantMap>& sources)
{
    if (providingType == QLatin1String("AC Power"))
        return {PowerSource::ac, std::nullopt};
    if (providingType == QLatin1String("Battery Power"))
        return {PowerSource::internalBattery, internalPercent(sources)};
    if (providingType == QLatin1String("UPS Power"))
        return {PowerSource::ups, std::nullopt};
    return {PowerSource::unknown, std::nullopt};
}

}  // namespace qv::powerhelper
