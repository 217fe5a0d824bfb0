#pragma once

#include <array>
#include <string_view>

#include <QJsonValue>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Json.h"

namespace qv::explorer {

/// What a listing sorts by; the raw values are also the sort keys of the list's columns.
enum class SortField { name, modified, created, kind, size };

/// The sort order stored in the explorer's settings and folder templates: {"field", "ascending"}, both required,
/// the field one of the five raw values exactly. The records that embed it decide what a failure means.
struct ListingSortOrder {
    SortField field = SortField::name;
    bool ascending = true;

    QJsonValue toJson() const;
    static json::Decoded<ListingSortOrder> fromJson(const QJsonValue& value);
    bool operator==(const ListingSortOrder&) const = default;
};

/// Which items a listing shows: {"showsHidden", "showsSystem"}, both required.
struct ListingFilter {
    bool showsHidden = false;
    bool showsSystem = false;

    QJsonValue toJson() const;
    static json::Decoded<ListingFilter> fromJson(const QJsonValue& value);
    bool operator==(const ListingFilter&) const = default;
};

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::SortField> {
    using T = qv::explorer::SortField;
    static constexpr std::array<EnumEntry<T, std::string_view>, 5> entries{{
        {T::name, "name"},
        {T::modified, "modified"},
        {T::created, "created"},
        {T::kind, "kind"},
        {T::size, "size"},
    }};
};
