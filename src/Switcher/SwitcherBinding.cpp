#include "Switcher/SwitcherBinding.h"

#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qv::switcher {

QJsonValue SwitcherBinding::toJson() const
{
    return json::orderedObject({{QStringLiteral("base"), json::orderedObject({
                                                             {QStringLiteral("key"), json::encode(base.key)},
                                                             {QStringLiteral("modifiers"), base.modifiers.toJson()},
                                                         })},
                                {QStringLiteral("reverse"), reverse},
                                {QStringLiteral("mode"), rawString(mode)}});
}

json::Decoded<SwitcherBinding> SwitcherBinding::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    auto base = json::member<HotkeyBinding>(o, u"base");
    if (!base)
        return Unexpected(base.error());
    auto reverse = json::member<bool>(o, u"reverse");
    if (!reverse)
        return Unexpected(reverse.error());
    auto modeName = json::member<QString>(o, u"mode");
    if (!modeName)
        return Unexpected(modeName.error());
    const auto mode = enumFromString<SwitcherMode>(*modeName);
    if (!mode)
        return Unexpected(json::DecodeError{QStringLiteral("modo desconhecido")});
    return SwitcherBinding{*base, *reverse, *mode};
}

}  // namespace qv::switcher
