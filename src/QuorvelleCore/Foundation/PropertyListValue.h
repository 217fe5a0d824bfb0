#pragma once

#include <variant>

#include <QString>

#include "QuorvelleCore/Foundation/Json.h"

namespace qv {

/// One scalar value of another component's preferences, or its absence (which also stands for any
/// value that is not a scalar). JSON: one member named after the case holding {"_0": payload}, e.g.
/// {"bool":{"_0":false}}, {"int":{"_0":3}}, {"absent":{}}.
struct PropertyListValue {
    struct Absent {
        bool operator==(const Absent&) const = default;
    };
    /// Cases in order: bool, int, double, string, absent.
    std::variant<bool, qint64, double, QString, Absent> value = Absent{};

    bool isAbsent() const { return std::holds_alternative<Absent>(value); }

    QJsonObject toJson() const;
    /// Exactly one of the five case names must be present (others are ignored); its payload must have
    /// the case's JSON type.
    static json::Decoded<PropertyListValue> fromJson(const QJsonValue& json);

    bool operator==(const PropertyListValue&) const = default;
};

size_t qHash(const PropertyListValue& v, size_t seed = 0) noexcept;

}  // namespace qv
