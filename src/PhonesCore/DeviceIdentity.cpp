#include "PhonesCore/DeviceIdentity.h"

namespace qv::phonescore {

QJsonObject DeviceIdentity::toJson() const
{
    return QJsonObject{{QStringLiteral("serial"), serial},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("kind"), json::encode(kind)}};
}

json::Decoded<DeviceIdentity> DeviceIdentity::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject object = value.toObject();
    auto serial = json::member<QString>(object, u"serial");
    if (!serial)
        return Unexpected(serial.error());
    auto name = json::member<QString>(object, u"name");
    if (!name)
        return Unexpected(name.error());
    const auto kind = json::member<PhoneKind>(object, u"kind");
    if (!kind)
        return Unexpected(kind.error());
    return DeviceIdentity{std::move(*serial), std::move(*name), *kind};
}

}  // namespace qv::phonescore
