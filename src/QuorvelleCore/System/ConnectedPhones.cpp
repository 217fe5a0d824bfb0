#include "QuorvelleCore/System/ConnectedPhones.h"

namespace qv {

QJsonObject ConnectedPhones::toJson() const
{
    return QJsonObject{{QStringLiteral("phones"), json::encode(phones)}};
}

json::Decoded<ConnectedPhones> ConnectedPhones::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("telefones", value));
    auto phones = json::member<QList<ConnectedPhone>>(value.toObject(), u"phones");
    if (!phones)
        return Unexpected(phones.error());
    return ConnectedPhones{std::move(*phones)};
}

bool ConnectedPhones::differsOnlyInSpace(const ConnectedPhones& other) const
{
    if (phones.size() != other.phones.size())
        return false;
    for (qsizetype i = 0; i < phones.size(); ++i) {
        const auto& a = phones[i];
        const auto& b = other.phones[i];
        if (a.id != b.id || a.name != b.name || a.url != b.url || a.isReadOnly != b.isReadOnly)
            return false;
    }
    return true;
}

}  // namespace qv
