#pragma once

#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include "QuorvelleCore/Foundation/Json.h"

namespace qv {

/// A phone the agent serves as a file domain, as the explorer shows it.
struct ConnectedPhone {
    struct Storage {
        QString name;
        std::optional<quint64> capacity;  ///< bytes, when the phone reported it
        std::optional<quint64> free;      ///< bytes, when the phone reported it

        bool operator==(const Storage&) const = default;
        QJsonObject toJson() const;
        static json::Decoded<Storage> fromJson(const QJsonValue& value);
    };

    QString id;  ///< the serial number its file domain is registered under
    QString name;
    QUrl url;  ///< where its file domain is mounted
    bool isReadOnly = false;
    QList<Storage> storages;

    bool operator==(const ConnectedPhone&) const = default;
    QJsonObject toJson() const;
    /// "id", "name" and a valid "url" are required; "isReadOnly" and "storages" may be missing or null.
    static json::Decoded<ConnectedPhone> fromJson(const QJsonValue& value);
};

}  // namespace qv
