#include "QuorvelleCore/System/SystemSetting.h"

namespace qv {
namespace {

/// The member decoded, its default when missing or null, an error when of the wrong type.
template <class T>
json::Decoded<T> optionalMember(const QJsonObject& object, QStringView key, T fallback)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull())
        return fallback;
    return json::member<T>(object, key);
}

}  // namespace

const SystemSetting& SystemSetting::nativeTiling()
{
    static const SystemSetting setting{
        QStringLiteral("nativeTiling"),
        QStringLiteral("org.gnome.mutter"),
        {{QStringLiteral("edge-tiling"), PropertyListValue{false}}},
        QStringLiteral("setting.nativeTiling"),
        std::nullopt,
    };
    return setting;
}

QJsonObject SystemSetting::toJson() const
{
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("domain"), domain},
        {QStringLiteral("keys"), json::encode(keys)},
        {QStringLiteral("titleKey"), titleKey},
    };
    if (restartProcess)
        o.insert(QStringLiteral("restartProcess"), *restartProcess);
    return o;
}

json::Decoded<SystemSetting> SystemSetting::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return Unexpected(json::typeMismatch("dicionário", json));
    const QJsonObject o = json.toObject();
    auto id = optionalMember<QString>(o, u"id", {});
    if (!id)
        return Unexpected(id.error());
    auto domain = optionalMember<QString>(o, u"domain", {});
    if (!domain)
        return Unexpected(domain.error());
    auto keys = optionalMember<QMap<QString, PropertyListValue>>(o, u"keys", {});
    if (!keys)
        return Unexpected(keys.error());
    auto titleKey = optionalMember<QString>(o, u"titleKey", {});
    if (!titleKey)
        return Unexpected(titleKey.error());
    auto restart = optionalMember<std::optional<QString>>(o, u"restartProcess", std::nullopt);
    if (!restart)
        return Unexpected(restart.error());
    return SystemSetting{std::move(*id), std::move(*domain), std::move(*keys), std::move(*titleKey),
                         std::move(*restart)};
}

size_t qHash(const SystemSetting& s, size_t seed) noexcept
{
    size_t keys = 0;
    for (auto it = s.keys.begin(); it != s.keys.end(); ++it)
        keys = qHashMulti(keys, it.key(), it.value());
    return qHashMulti(seed, s.id, s.domain, keys, s.titleKey, s.restartProcess.value_or(QString()),
                      s.restartProcess.has_value());
}

}  // namespace qv
