#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <type_traits>

#include <QJsonValue>
#include <QString>

namespace qv {

/// One row of an enum table: the case and its stored raw value.
template <class E, class Raw>
struct EnumEntry {
    E value;
    Raw raw;
};

/// Specialise for each enum with raw values:
///   template <> struct EnumTraits<TwinRule> {
///       static constexpr std::array<EnumEntry<TwinRule, std::string_view>, 2> entries{{...}};
///   };
/// The table lists every case once, in declaration order; `allCases` follows it.
/// Raw values are integers or std::string_view (string raw values are ASCII).
template <class E>
struct EnumTraits;

template <class E>
using EnumRaw = std::remove_cvref_t<decltype(EnumTraits<E>::entries[0].raw)>;

template <class E>
concept TabledEnum = std::is_enum_v<E> && requires
{
    EnumTraits<E>::entries;
};

template <TabledEnum E>
constexpr EnumRaw<E> rawValue(E value)
{
    for (const auto& e : EnumTraits<E>::entries)
        if (e.value == value)
            return e.raw;
    return EnumTraits<E>::entries[0].raw;  // unreachable for a complete table
}

template <TabledEnum E>
constexpr std::optional<E> enumFromRaw(const EnumRaw<E>& raw)
{
    for (const auto& e : EnumTraits<E>::entries)
        if (e.raw == raw)
            return e.value;
    return std::nullopt;
}

/// Cases in declaration order.
template <TabledEnum E>
auto allCases()
{
    std::array<E, EnumTraits<E>::entries.size()> out{};
    std::transform(EnumTraits<E>::entries.begin(), EnumTraits<E>::entries.end(), out.begin(),
                   [](const auto& e) { return e.value; });
    return out;
}

/// Raw value as text: the string itself, or the number in decimal.
template <TabledEnum E>
QString rawString(E value)
{
    const auto raw = rawValue(value);
    if constexpr (std::is_integral_v<EnumRaw<E>>)
        return QString::number(raw);
    else
        return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
}

template <TabledEnum E>
std::optional<E> enumFromString(QStringView text)
{
    if constexpr (std::is_integral_v<EnumRaw<E>>) {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return enumFromRaw<E>(static_cast<EnumRaw<E>>(n));
    } else {
        for (const auto& e : EnumTraits<E>::entries)
            if (text == QLatin1StringView(e.raw.data(), qsizetype(e.raw.size())))
                return e.value;
        return std::nullopt;
    }
}

}  // namespace qv
