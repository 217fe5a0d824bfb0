#include "PhonesCore/PhoneCapabilities.h"

namespace qv::phonescore {

json::Decoded<PhoneCapabilities> PhoneCapabilities::fromJson(const QJsonValue& value)
{
    const auto raw = json::decode<qint64>(value);
    if (!raw)
        return Unexpected(raw.error());
    return fromSignedRawValue(*raw);
}

}  // namespace qv::phonescore
