#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "QuorvelleCore/Foundation/PropertyListValue.h"

namespace qv::platform {

/// Other desktop components' preferences through GSettings. A schema is always looked up first: without
/// the schema, or without the key in it, nothing is read or written. Main thread only (GSettings
/// delivers its own notifications there).
struct GSettingsAccess {
    /// The schema exists, has the key and the key can be written.
    static bool isWritable(const QString& schema, const QString& key);
    /// The user's own value of a scalar key (booleans, integers, doubles, strings); absent when the user
    /// never set one (the schema default applies), and for keys of other types.
    static PropertyListValue userValue(const QString& schema, const QString& key);
    /// Sets a scalar of the key's own type, or resets the key to its default for `absent`. False when the
    /// schema, the key or the type does not fit, or GSettings refused.
    static bool setUserValue(const QString& schema, const QString& key, const PropertyListValue& value);
    /// The effective value of a string-list key; none when the schema, the key or its type is missing.
    static std::optional<QStringList> stringList(const QString& schema, const QString& key);
    static bool setStringList(const QString& schema, const QString& key, const QStringList& value);
};

}  // namespace qv::platform
