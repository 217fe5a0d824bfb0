#pragma once

#include <QJsonValue>

#include "QuorvelleCore/Foundation/Json.h"

namespace qv::switcher {

/// Which windows a switcher session lists. No defaults here: the settings record holds them.
struct EntryFilterOptions {
    bool includesHiddenApps;
    bool includesMinimized;

    /// {"includesHiddenApps", "includesMinimized"}, in this order.
    QJsonValue toJson() const;
    /// Both members are required Booleans; anything else fails the whole object.
    static json::Decoded<EntryFilterOptions> fromJson(const QJsonValue& value);

    bool operator==(const EntryFilterOptions&) const = default;
};

}  // namespace qv::switcher
