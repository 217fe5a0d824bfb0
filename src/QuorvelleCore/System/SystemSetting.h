#pragma once

#include <optional>

#include <QMap>
#include <QString>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/PropertyListValue.h"

namespace qv {

/// A change of another component's preferences that the suite applies while a feature runs and restores
/// later: the wanted value of each key in one foreign domain (a GSettings schema on Linux).
struct SystemSetting {
    QString id;
    QString domain;
    QMap<QString, PropertyListValue> keys;
    QString titleKey;
    /// Process to restart after writing or restoring, so that it reads the new values.
    std::optional<QString> restartProcess;

    /// The desktop's own edge tiling switched off (mutter's "edge-tiling"); restarts nothing.
    static const SystemSetting& nativeTiling();

    /// "restartProcess" is left out when absent.
    QJsonObject toJson() const;
    /// Missing (or null) members take their defaults; a member of the wrong type fails the whole value.
    static json::Decoded<SystemSetting> fromJson(const QJsonValue& json);

    bool operator==(const SystemSetting&) const = default;
};

size_t qHash(const SystemSetting& s, size_t seed = 0) noexcept;

}  // namespace qv
