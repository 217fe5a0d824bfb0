#include "QuorvelleCore/Keys/ShortcutPolicy.h"

namespace qv {

bool ShortcutPolicy::grantsCommandTwin(const QString& key, ModifierCombo extra) const
{
    if (extra.united(ModifierCombo::command) == extra.united(primary))
        return false;  // already its own command form
    if (twins == TwinRule::commandEverywhere)
        return true;
    if (!extra.isEmpty())
        return false;
    return twinUniversalKeys().contains(key);
}

QJsonObject ShortcutPolicy::toJson() const
{
    return QJsonObject{{QStringLiteral("primary"), primary.toJson()}, {QStringLiteral("twins"), json::encode(twins)}};
}

json::Decoded<ShortcutPolicy> ShortcutPolicy::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    ShortcutPolicy policy;
    const QJsonValue primary = o.value(u"primary");
    if (!primary.isUndefined() && !primary.isNull()) {
        auto m = ModifierCombo::fromJson(primary);
        if (!m)
            return Unexpected(json::DecodeError{QStringLiteral("'primary': %1").arg(m.error().description)});
        policy.primary = *m;
    }
    if (auto twins = json::decode<TwinRule>(o.value(u"twins")))
        policy.twins = *twins;
    return policy;
}

}  // namespace qv
