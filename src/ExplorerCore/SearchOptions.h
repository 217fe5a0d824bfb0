#pragma once

#include <QJsonValue>

#include "QuorvelleCore/Foundation/Json.h"

namespace qv::explorer {

/// What a folder search looks at besides names: {"matchesContent", "includesHidden", "includesSystem",
/// "includesArchives"}, all four required, all false by default.
struct SearchOptions {
    bool matchesContent = false;
    bool includesHidden = false;
    bool includesSystem = false;
    bool includesArchives = false;

    QJsonValue toJson() const;
    static json::Decoded<SearchOptions> fromJson(const QJsonValue& value);
    bool operator==(const SearchOptions&) const = default;
};

}  // namespace qv::explorer
