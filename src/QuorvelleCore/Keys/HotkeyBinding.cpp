#include "QuorvelleCore/Keys/HotkeyBinding.h"

namespace qv {

QString HotkeyBinding::displayName() const
{
    return modifiers.displayName() + qv::displayName(key);
}

QJsonObject HotkeyBinding::toJson() const
{
    return QJsonObject{{QStringLiteral("key"), json::encode(key)}, {QStringLiteral("modifiers"), modifiers.toJson()}};
}

json::Decoded<HotkeyBinding> HotkeyBinding::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    auto key = json::member<KeyCode>(o, u"key");
    if (!key)
        return Unexpected(key.error());
    auto modifiers = json::member<ModifierCombo>(o, u"modifiers");
    if (!modifiers)
        return Unexpected(modifiers.error());
    return HotkeyBinding{*key, *modifiers};
}

}  // namespace qv
