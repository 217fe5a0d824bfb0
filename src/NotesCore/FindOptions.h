#pragma once

#include <QJsonObject>
#include <QString>

#include "QuorvelleCore/Foundation/Json.h"

namespace qv::notes {

/// One set of find options for the whole application, stored under `key`.
struct FindOptions {
    bool caseSensitive = false;
    bool wholeWord = false;
    bool wrapsAround = true;

    static QString key() { return QStringLiteral("notes.findOptions"); }

    QJsonObject toJson() const;
    /// All three members are required; a record missing one does not decode.
    static json::Decoded<FindOptions> fromJson(const QJsonValue& value);

    bool operator==(const FindOptions&) const = default;
};

}  // namespace qv::notes
