#include "QuorvelleCore/Settings/PreferencesChanged.h"

#include <QJsonArray>

#include "QuorvelleCore/Bus/SignedChannel.h"

namespace qv {

bool PreferencesChanged::post(const QStringList& keys, const QString& name, const SignedChannel& signer)
{
    return signer.post(name, QJsonObject{{keysKey, QJsonArray::fromStringList(keys)}});
}

QStringList PreferencesChanged::keys(const std::optional<QJsonObject>& userInfo)
{
    if (!userInfo)
        return {};
    const QJsonValue value = userInfo->value(keysKey);
    if (!value.isArray())
        return {};
    QStringList out;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return {};
        if (const QString key = element.toString(); !key.isEmpty())
            out.append(key);
    }
    return out;
}

}  // namespace qv
