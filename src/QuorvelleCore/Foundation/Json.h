#pragma once

#include <chrono>
#include <cmath>
#include <concepts>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <QVariant>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/Time.h"

// The suite's JSON codec. Records are compact JSON; dates are seconds since 2001-01-01; bytes are Base64.
// A type T is coded by qv::json::Codec<T>. Records provide `QJsonValue toJson() const` (or QJsonObject) and
// `static qv::json::Decoded<T> fromJson(const QJsonValue&)`; enums with an EnumTraits table are coded as
// their raw value.
namespace qv::json {

struct DecodeError {
    QString description;
    bool operator==(const DecodeError&) const = default;
};

template <class T>
using Decoded = Expected<T, DecodeError>;

/// "texto", "número", ... for error descriptions.
QString kindName(const QJsonValue& value);
DecodeError typeMismatch(const char* expected, const QJsonValue& found);
DecodeError missingKey(QStringView key);

template <class T, class = void>
struct Codec;

template <class T>
concept JsonRecord = requires(const T& t, const QJsonValue& v)
{
    {
        t.toJson()
        } -> std::convertible_to<QJsonValue>;
    {
        T::fromJson(v)
        } -> std::same_as<Decoded<T>>;
};

template <class T>
auto encode(const T& value)
{
    return Codec<T>::encode(value);
}

template <class T>
Decoded<T> decode(const QJsonValue& value)
{
    return Codec<T>::decode(value);
}

/// Compact serialisation of any JSON value, scalars included.
QByteArray toBytes(const QJsonValue& value);
/// Parses any JSON text, scalars included. Malformed text is an error, never a crash.
Decoded<QJsonValue> parse(const QByteArray& bytes);

template <class T>
QByteArray encodeBytes(const T& value)
{
    return toBytes(encode(value));
}

template <class T>
Decoded<T> decodeBytes(const QByteArray& bytes)
{
    auto parsed = parse(bytes);
    if (!parsed)
        return Unexpected(parsed.error());
    return decode<T>(*parsed);
}

/// Strict member read for records with required keys.
template <class T>
Decoded<T> member(const QJsonObject& object, QStringView key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return Unexpected(missingKey(key));
    auto v = decode<T>(*it);
    if (!v)
        return Unexpected(DecodeError{QStringLiteral("'%1': %2").arg(key, v.error().description)});
    return v;
}

// ---- scalars

template <>
struct Codec<bool> {
    static QJsonValue encode(bool v) { return v; }
    static Decoded<bool> decode(const QJsonValue& v)
    {
        if (!v.isBool())
            return Unexpected(typeMismatch("booleano", v));
        return v.toBool();
    }
};

template <>
struct Codec<QString> {
    static QJsonValue encode(const QString& v) { return v; }
    static Decoded<QString> decode(const QJsonValue& v)
    {
        if (!v.isString())
            return Unexpected(typeMismatch("texto", v));
        return v.toString();
    }
};

template <>
struct Codec<double> {
    static QJsonValue encode(double v) { return v; }
    static Decoded<double> decode(const QJsonValue& v)
    {
        if (!v.isDouble())
            return Unexpected(typeMismatch("número", v));
        return v.toDouble();
    }
};

struct EncodeError {
    QString description;
    bool operator==(const EncodeError&) const = default;
};

/// A JSON integer is a qint64 and otherwise a double, so every value of a signed type up to 64 bits and of an
/// unsigned one below 64 bits is held exactly; a 64-bit unsigned value above INT64_MAX only when a double holds it.
template <class I>
inline constexpr bool kJsonHoldsEveryValue = std::is_signed_v<I> ? sizeof(I) <= 8 : sizeof(I) < 8;

/// 2^digits, the exclusive upper bound of I (and minus it, the inclusive lower bound of a signed I), in double.
template <class I>
inline constexpr double kIntegerBound = double(I(1) << (std::numeric_limits<I>::digits - 1)) * 2.0;

/// An unsigned 64-bit value as JSON, or an error when JSON cannot hold it exactly.
Expected<QJsonValue, EncodeError> encodeWideUnsigned(quint64 value);

/// Integers: a JSON number with no fractional part inside the type's range. A type whose every value JSON holds
/// encodes to a QJsonValue; a 64-bit unsigned one to an Expected, since above INT64_MAX it may not fit.
template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static auto encode(I v)
    {
        if constexpr (kJsonHoldsEveryValue<I>)
            return QJsonValue(qint64(v));
        else
            return encodeWideUnsigned(quint64(v));
    }
    static Decoded<I> decode(const QJsonValue& v)
    {
        if (!v.isDouble())
            return Unexpected(typeMismatch("número inteiro", v));
        // A JSON integer that fits a qint64 is kept exact; any other number is a double.
        if (const QVariant raw = v.toVariant(); raw.typeId() == QMetaType::LongLong) {
            const qint64 exact = raw.toLongLong();
            if (!std::in_range<I>(exact))
                return Unexpected(DecodeError{QStringLiteral("número %1 fora do intervalo").arg(exact)});
            return static_cast<I>(exact);
        }
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::trunc(d) != d)
            return Unexpected(DecodeError{QStringLiteral("número %1 não é inteiro").arg(d)});
        // Exclusive power-of-two bounds before the cast: I's maximum rounds up to the bound in double.
        const double lower = std::is_signed_v<I> ? -kIntegerBound<I> : 0.0;
        if (!(d >= lower && d < kIntegerBound<I>))
            return Unexpected(DecodeError{QStringLiteral("número %1 fora do intervalo").arg(d, 0, 'g', 17)});
        return static_cast<I>(d);
    }
};

template <>
struct Codec<QByteArray> {
    static QJsonValue encode(const QByteArray& v) { return QString::fromLatin1(v.toBase64()); }
    static Decoded<QByteArray> decode(const QJsonValue& v)
    {
        if (!v.isString())
            return Unexpected(typeMismatch("Base64", v));
        auto r = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            return Unexpected(DecodeError{QStringLiteral("Base64 inválido")});
        return *r;
    }
};

template <>
struct Codec<QUuid> {
    static QJsonValue encode(const QUuid& v) { return v.toString(QUuid::WithoutBraces).toUpper(); }
    static Decoded<QUuid> decode(const QJsonValue& v)
    {
        if (!v.isString())
            return Unexpected(typeMismatch("UUID", v));
        const QUuid u = QUuid::fromString(v.toString());
        if (u.isNull() && v.toString() != QLatin1String("00000000-0000-0000-0000-000000000000"))
            return Unexpected(DecodeError{QStringLiteral("UUID inválido: %1").arg(v.toString())});
        return u;
    }
};

/// Wall-clock dates as seconds since 2001-01-01.
template <>
struct Codec<WallClock::time_point> {
    static QJsonValue encode(WallClock::time_point v) { return toReferenceSeconds(v); }
    static Decoded<WallClock::time_point> decode(const QJsonValue& v)
    {
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return Unexpected(typeMismatch("data", v));
        if (const auto t = fromReferenceSeconds(v.toDouble()))
            return *t;
        return Unexpected(DecodeError{QStringLiteral("data %1 fora do intervalo").arg(v.toDouble(), 0, 'g', 17)});
    }
};

template <TabledEnum E>
struct Codec<E> {
    static QJsonValue encode(E v)
    {
        if constexpr (std::is_integral_v<EnumRaw<E>>)
            return QJsonValue(qint64(rawValue(v)));
        else
            return rawString(v);
    }
    static Decoded<E> decode(const QJsonValue& v)
    {
        if constexpr (std::is_integral_v<EnumRaw<E>>) {
            auto raw = Codec<EnumRaw<E>>::decode(v);
            if (!raw)
                return Unexpected(raw.error());
            if (auto e = enumFromRaw<E>(*raw))
                return *e;
            return Unexpected(DecodeError{QStringLiteral("valor desconhecido %1").arg(qint64(*raw))});
        } else {
            if (!v.isString())
                return Unexpected(typeMismatch("texto", v));
            if (auto e = enumFromString<E>(v.toString()))
                return *e;
            return Unexpected(DecodeError{QStringLiteral("valor desconhecido '%1'").arg(v.toString())});
        }
    }
};

template <JsonRecord T>
struct Codec<T> {
    static QJsonValue encode(const T& v) { return QJsonValue(v.toJson()); }
    static Decoded<T> decode(const QJsonValue& v) { return T::fromJson(v); }
};

// ---- containers (strict: one bad element fails the whole value; lenient reads are below)

template <class T>
struct Codec<std::optional<T>> {
    static QJsonValue encode(const std::optional<T>& v)
    {
        return v ? Codec<T>::encode(*v) : QJsonValue(QJsonValue::Null);
    }
    static Decoded<std::optional<T>> decode(const QJsonValue& v)
    {
        if (v.isNull() || v.isUndefined())
            return std::optional<T>{};
        auto inner = Codec<T>::decode(v);
        if (!inner)
            return Unexpected(inner.error());
        return std::optional<T>(std::move(*inner));
    }
};

template <class Seq>
struct SequenceCodec {
    using T = typename Seq::value_type;
    static QJsonValue encode(const Seq& v)
    {
        QJsonArray a;
        for (const auto& e : v)
            a.append(Codec<T>::encode(e));
        return a;
    }
    static Decoded<Seq> decode(const QJsonValue& v)
    {
        if (!v.isArray())
            return Unexpected(typeMismatch("lista", v));
        Seq out;
        const QJsonArray a = v.toArray();
        int index = 0;
        for (const auto& e : a) {
            auto d = Codec<T>::decode(e);
            if (!d)
                return Unexpected(DecodeError{QStringLiteral("item %1: %2").arg(index).arg(d.error().description)});
            out.push_back(std::move(*d));
            ++index;
        }
        return out;
    }
};

template <class T>
struct Codec<QList<T>> : SequenceCodec<QList<T>> {
};
template <class T>
struct Codec<std::vector<T>> : SequenceCodec<std::vector<T>> {
};

template <class Map>
struct StringMapCodec {
    using T = typename Map::mapped_type;
    static QJsonValue encode(const Map& v)
    {
        QJsonObject o;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if constexpr (requires { it.key(); })
                o.insert(it.key(), Codec<T>::encode(it.value()));
            else
                o.insert(it->first, Codec<T>::encode(it->second));
        }
        return o;
    }
    static Decoded<Map> decode(const QJsonValue& v)
    {
        if (!v.isObject())
            return Unexpected(typeMismatch("dicionário", v));
        Map out;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            auto d = Codec<T>::decode(it.value());
            if (!d)
                return Unexpected(DecodeError{QStringLiteral("'%1': %2").arg(it.key(), d.error().description)});
            out.insert({it.key(), std::move(*d)});
        }
        return out;
    }
};

template <class T>
struct Codec<QMap<QString, T>> : StringMapCodec<QMap<QString, T>> {
    static Decoded<QMap<QString, T>> decode(const QJsonValue& v)
    {
        auto m = StringMapCodec<std::map<QString, T>>::decode(v);
        if (!m)
            return Unexpected(m.error());
        QMap<QString, T> out;
        for (auto& [k, value] : *m)
            out.insert(k, std::move(value));
        return out;
    }
};
template <class T>
struct Codec<std::map<QString, T>> : StringMapCodec<std::map<QString, T>> {
};

}  // namespace qv::json
