#pragma once

#include <limits>
#include <optional>

#include <QCborMap>
#include <QCborValue>

// Strict reads of one map entry: a value of another CBOR type, or an integer outside the field's range, reads as
// missing.
namespace qv::powerhelper::cbor {

inline std::optional<bool> boolAt(const QCborMap& map, const QString& key)
{
    const QCborValue v = map.value(key);
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

inline std::optional<qint64> int64At(const QCborMap& map, const QString& key)
{
    const QCborValue v = map.value(key);
    return v.isInteger() ? std::optional<qint64>(v.toInteger()) : std::nullopt;
}

inline std::optional<qint32> int32At(const QCborMap& map, const QString& key)
{
    const auto v = int64At(map, key);
    if (!v || *v < std::numeric_limits<qint32>::min() || *v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(*v);
}

inline std::optional<QString> textAt(const QCborMap& map, const QString& key)
{
    const QCborValue v = map.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

}  // namespace qv::powerhelper::cbor
