#pragma once

#include <QJsonObject>
#include <QList>

#include "QuorvelleCore/System/ConnectedPhone.h"

namespace qv {

/// The phones the agent serves, in registration order; published under "phones.connected" in the
/// shared suite domain for the explorer.
struct ConnectedPhones {
    static inline const QString key = QStringLiteral("phones.connected");

    QList<ConnectedPhone> phones;

    bool operator==(const ConnectedPhones&) const = default;
    QJsonObject toJson() const;
    static json::Decoded<ConnectedPhones> fromJson(const QJsonValue& value);

    /// The same phones in the same order (id, name, url, read-only), storage units aside: only free space
    /// or storage units changed.
    bool differsOnlyInSpace(const ConnectedPhones& other) const;
};

}  // namespace qv
