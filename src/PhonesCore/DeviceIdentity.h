#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include "PhonesCore/PhoneKind.h"
#include "QuorvelleCore/Foundation/Json.h"

namespace qv::phonescore {

/// One connected phone. The serial is what tells phones apart everywhere else.
struct DeviceIdentity {
    QString serial;
    QString name;
    PhoneKind kind = PhoneKind::android;

    bool operator==(const DeviceIdentity&) const = default;

    /// {"serial", "name", "kind"}, the kind as its raw string.
    QJsonObject toJson() const;
    /// All three keys are needed; a kind other than the two raw strings fails.
    static json::Decoded<DeviceIdentity> fromJson(const QJsonValue& value);
};

/// Serial, then name, then the kind's raw string.
inline size_t qHash(const DeviceIdentity& identity, size_t seed = 0) noexcept
{
    return qHashMulti(seed, identity.serial, identity.name, rawString(identity.kind));
}

}  // namespace qv::phonescore
